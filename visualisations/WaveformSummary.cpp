/*
 * Summarises 16-bit sample runs as a min/max pyramid. Level 0 holds one entry per whole block, and
 * each higher level pairs up the entries of the level below. range answers a query over level-0
 * entries by reading the largest aligned blocks that fit. build must run before entry or range
 * return data, and clear empties the pyramid.
 */
#include "visualisations/WaveformSummary.h"

#include <algorithm>

void WaveformSummary::clear()
{
    levels.clear();
}

void WaveformSummary::build(const std::vector<SampleRun>& runs, std::uint32_t length)
{
    levels.clear();
    std::uint64_t extent = 0;
    for (const SampleRun& run : runs)
        if (run.samples)
            extent = std::max<std::uint64_t>(extent, std::uint64_t(run.position) + run.count);
    // The extent is the furthest end of any run with samples, capped at length. The division then
    // drops a trailing partial block.
    extent = std::min<std::uint64_t>(extent, length);
    const std::size_t blocks = static_cast<std::size_t>(extent / blockSize);
    if (blocks == 0)
        return;

    // Every entry starts at emptyMinMax, so overlapping runs merge into the same entries, and
    // blocks that no run reaches keep that value.
    levels.emplace_back(blocks, Entry{std::int16_t(emptyMinMax.min), std::int16_t(emptyMinMax.max)});
    std::vector<Entry>& base = levels[0];
    const std::uint64_t limit = std::uint64_t(blocks) * blockSize;
    for (const SampleRun& run : runs) {
        if (!run.samples)
            continue;
        std::uint64_t p = run.position;
        const std::uint64_t end = std::min<std::uint64_t>(p + run.count, limit);
        const std::int16_t* sample = run.samples;
        while (p < end) {
            Entry& entry = base[static_cast<std::size_t>(p / blockSize)];
            if (p % blockSize == 0 && end - p >= blockSize) {
                // A whole block: eight samples in a fixed loop the compiler
                // unrolls (the usual case, and most of the summary's time).
                std::int16_t lo = entry.min;
                std::int16_t hi = entry.max;
                for (int i = 0; i < blockSize; ++i) {
                    lo = std::min(lo, sample[i]);
                    hi = std::max(hi, sample[i]);
                }
                entry.min = lo;
                entry.max = hi;
                p += blockSize;
                sample += blockSize;
                continue;
            }
            // For a run that starts mid-block or ends early, only the samples up to the next block
            // boundary or the run's end are read; then the loop tries the whole-block path again.
            const std::uint64_t blockEnd = std::min<std::uint64_t>((p / blockSize + 1) * blockSize, end);
            std::int16_t lo = entry.min;
            std::int16_t hi = entry.max;
            for (; p < blockEnd; ++p, ++sample) {
                lo = std::min(lo, *sample);
                hi = std::max(hi, *sample);
            }
            entry.min = lo;
            entry.max = hi;
        }
    }

    while (levels.back().size() >= 2) {
        const std::vector<Entry>& below = levels.back();
        // An odd last entry has no pair and is left out: 5 base entries give levels of 5, 2 and 1,
        // so base entry 4 appears only in level 0.
        std::vector<Entry> above(below.size() / 2);
        for (std::size_t j = 0; j < above.size(); ++j) {
            const Entry& a = below[2 * j];
            const Entry& b = below[2 * j + 1];
            above[j] = Entry{std::min(a.min, b.min), std::max(a.max, b.max)};
        }
        levels.push_back(std::move(above));
    }
}

MinMax WaveformSummary::entry(std::size_t k) const
{
    // at throws std::out_of_range for k past level 0, and also before any build.
    const Entry& e = levels.at(0).at(k);
    return MinMax{e.min, e.max};
}

MinMax WaveformSummary::range(std::size_t k0, std::size_t k1) const
{
    MinMax result = emptyMinMax;
    const std::size_t end = std::min(k1, size());
    std::size_t a = k0;
    std::size_t level = 0;
    const std::size_t top = levels.size();
    while (a < end) {
        // Climb while a starts a block of the next level that fits; descend
        // while the current level's block does not fit. The blocks taken
        // tile [k0, end) exactly, so the result equals a walk over level 0.
        while (level + 1 < top && (a & ((std::size_t(2) << level) - 1)) == 0 &&
               a + (std::size_t(2) << level) <= end)
            ++level;
        while (level > 0 && ((a & ((std::size_t(1) << level) - 1)) != 0 || a + (std::size_t(1) << level) > end))
            --level;
        // For example, k0 3 and end 12 read entry 3 at level 0, then the level-2 blocks [4, 8) and
        // [8, 12): three reads instead of nine.
        const Entry& e = levels[level][a >> level];
        result.min = std::min<int>(result.min, e.min);
        result.max = std::max<int>(result.max, e.max);
        a += std::size_t(1) << level;
    }
    // An empty or inverted range returns emptyMinMax unchanged.
    return result;
}
