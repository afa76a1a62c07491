#pragma once
// The min/max summary behind the waveform view, as a function of samples.
//
// Level 0 holds the smallest and largest sample of every whole block of 8
// samples, counted from time 0; each level above holds one entry per two
// entries of the level below (blocks of 16, 32, ... samples). A query over a
// range of level-0 entries takes the largest aligned blocks that fit inside
// it, so it gives exactly the extremes a walk over level 0 gives, in
// O(log n) steps: a one-hour recording fully in view costs a few dozen
// entries per pixel column instead of tens of thousands.
//
// Memory: two 16-bit values per 8 samples on level 0 and as much again for
// all upper levels together, i.e. one byte per sample (the samples themselves
// take two).

#include <cstddef>
#include <cstdint>
#include <vector>

// Smallest and largest sample value on the 16-bit scale.
struct MinMax {
    int min;
    int max;
};

// The fold's starting value, which stands for "no samples" and draws as
// silence.
constexpr MinMax emptyMinMax{32767, -32768};

// A run of samples that lies on the time axis from sample position on.
struct SampleRun {
    std::uint32_t position;         // first sample's index on the 44100 Hz axis
    const std::int16_t* samples;
    std::uint32_t count;
};

class WaveformSummary {
public:
    static constexpr int blockSize = 8;

    // Summarises the samples of runs that lie before sample position
    // length; blocks are whole blocks of [0, extent), extent being the end of
    // the latest run, at most length. Samples after the last whole block are
    // not summarised; blocks no run reaches keep emptyMinMax. Runs may
    // overlap (their extremes combine).
    void build(const std::vector<SampleRun>& runs, std::uint32_t length);
    void clear();

    // Number of level-0 entries (whole blocks).
    std::size_t size() const { return levels.empty() ? 0 : levels[0].size(); }
    bool empty() const { return size() == 0; }
    MinMax entry(std::size_t k) const;

    // Extremes over level-0 entries [k0, k1), k1 clipped to size(), starting
    // from emptyMinMax (so an empty range gives emptyMinMax).
    MinMax range(std::size_t k0, std::size_t k1) const;

    // Levels held, level 0 included.
    std::size_t levelCount() const { return levels.size(); }

private:
    struct Entry {
        std::int16_t min;
        std::int16_t max;
    };
    std::vector<std::vector<Entry>> levels;
};
