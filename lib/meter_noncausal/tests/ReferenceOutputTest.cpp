// The tracker's output pinned bit for bit: tatum, beat and bar times and the
// band-accent signals of a table of signals, recorded from the plain build
// before any optimisation. A faster analysis must reproduce them exactly; the
// fingerprints below change only with a deliberate change of the analysis.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lib/meter_noncausal/mTracker.h"
#include "lib/meter_noncausal/tests/Fingerprint.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"

namespace {

using testaudio::Fingerprint;

// Counts and fingerprints of one analysis; two results are equal only when all eight fields are.
struct Output
{
    std::size_t tatums, beats, bars, frames;
    std::uint64_t tatumHash, beatHash, barHash, bandHash;
    bool operator==(const Output& o) const
    {
        return tatums == o.tatums && beats == o.beats && bars == o.bars && frames == o.frames &&
               tatumHash == o.tatumHash && beatHash == o.beatHash && barHash == o.barHash &&
               bandHash == o.bandHash;
    }
};

std::string describe(const Output& o)
{
    char text[256];
    // Writes the result in the brace form of a Case's expected entry, with each hash as a 16-digit
    // hexadecimal literal.
    std::snprintf(text, sizeof text, "{%zu, %zu, %zu, %zu, 0x%016llxull, 0x%016llxull, 0x%016llxull, 0x%016llxull}",
                  o.tatums, o.beats, o.bars, o.frames, static_cast<unsigned long long>(o.tatumHash),
                  static_cast<unsigned long long>(o.beatHash), static_cast<unsigned long long>(o.barHash),
                  static_cast<unsigned long long>(o.bandHash));
    return text;
}

// Feeds the samples in `portions` calls of addSamples, analyses and
// fingerprints what the tracker hands out.
Output analyse(unsigned fs, const std::vector<double>& x, unsigned portions)
{
    meterTracker::mTracker tracker(fs);
    std::size_t fed = 0;
    for (unsigned p = 1; p <= portions; ++p) {
        // Boundaries x.size()·p/portions end at x.size(), so each sample is fed exactly once. For
        // example, 10 samples in 3 portions give 3, 6 and 10.
        const std::size_t upTo = x.size() * p / portions;
        tracker.addSamples(x.data() + fed, static_cast<unsigned>(upTo - fed));
        fed = upTo;
    }
    tracker.analyse();
    std::vector<double> tatums, beats, bars;
    tracker.getMeter(tatums, beats, bars);
    std::vector<std::vector<double>> bands;
    tracker.getOnsets(bands);
    // The frame count is the length of the first band signal; at() throws if there are no bands.
    Output o{tatums.size(), beats.size(), bars.size(), bands.at(0).size(), 0, 0, 0, 0};
    // Tatums, beats and bars each get their own fingerprint, and all bands are folded into one in
    // band order.
    Fingerprint t, b, r, a;
    t.add(tatums);
    b.add(beats);
    r.add(bars);
    for (const auto& band : bands)
        a.add(band);
    o.tatumHash = t.hash;
    o.beatHash = b.hash;
    o.barHash = r.hash;
    o.bandHash = a.hash;
    return o;
}

struct Case
{
    const char* what;
    unsigned fs;
    // Built anew for each case's sampling rate.
    std::function<std::vector<double>(unsigned)> signal;
    unsigned portions;
    Output expected;
};

} // namespace

TEST(ReferenceOutput, TimesAndBandAccentsAreBitIdenticalToTheRecordedOnes)
{
    auto clicksWithTempoChange = [](unsigned fs) {
        return testaudio::clickTrack(fs, 30.0, 0.5, 4, 15.0, 0.4).samples;
    };
    auto band = [](unsigned fs) { return testaudio::bandMixture(fs, 20.0); };
    // Eight seconds of zeros at the case's rate.
    auto silence = [](unsigned fs) { return std::vector<double>(static_cast<std::size_t>(8.0 * fs), 0.0); };
    // The three-portion case expects exactly the output of the single-portion one, so splitting
    // the input must not change anything.
    const Case cases[] = {
        {"clicks with a tempo change, 44.1 kHz", 44100, clicksWithTempoChange, 1,
         {132, 67, 17, 5164, 0x88bc1b52b9d63eeaull, 0x4dfc3dfeb1861704ull, 0xb3892b6eff3663d2ull, 0x25b7e61afb2f9b07ull}},
        {"clicks with a tempo change, 22.05 kHz", 22050, clicksWithTempoChange, 1,
         {132, 67, 17, 5164, 0x88bc1b52b9d63eeaull, 0x4dfc3dfeb1861704ull, 0xe052d018c3592aa3ull, 0xe8bf241bfd533086ull}},
        {"clicks with a tempo change, 8 kHz", 8000, clicksWithTempoChange, 1,
         {129, 65, 16, 3748, 0xe537f8bfdb6f9ba8ull, 0x07008e94ea1edd72ull, 0xb3df99d0c4b5100eull, 0xb89c787028699f83ull}},
        {"band, 44.1 kHz", 44100, band, 1,
         {75, 38, 10, 3442, 0x5f5a88e0c84cf3cfull, 0xfd0a8baea18b97eeull, 0xb07d55528d9bdec7ull, 0x499dd487bd9cda58ull}},
        {"band, 44.1 kHz, added in three portions", 44100, band, 3,
         {75, 38, 10, 3442, 0x5f5a88e0c84cf3cfull, 0xfd0a8baea18b97eeull, 0xb07d55528d9bdec7ull, 0x499dd487bd9cda58ull}},
        {"band, 32 kHz", 32000, band, 1,
         {71, 36, 9, 2498, 0x8d0aec454f6fe693ull, 0x86a607e295f81393ull, 0xb3d14dd7f590a2a3ull, 0x623ee58aa38933b6ull}},
        {"band, 22.05 kHz", 22050, band, 1,
         {75, 38, 10, 3442, 0x4511416329bd405cull, 0xf6de8e0244b2bb16ull, 0xb07d55528d9bdec7ull, 0xde7eac399181f1a6ull}},
        {"band, 16 kHz", 16000, band, 1,
         {71, 36, 9, 2498, 0xfe57df9654930072ull, 0xb0964c4274911f91ull, 0xb3d14dd7f590a2a3ull, 0x8e35472c3a9855c3ull}},
        {"band, 8 kHz", 8000, band, 1,
         {71, 36, 9, 2498, 0xfe57df9654930072ull, 0xb0964c4274911f91ull, 0xb3d14dd7f590a2a3ull, 0xf8fa0f33eafed179ull}},
        {"silence, 44.1 kHz", 44100, silence, 1,
         {13, 14, 5, 1376, 0x015035490804861aull, 0x8d915c3f5ae25ec9ull, 0xb8fc5a31ef00b5ccull, 0x50f7c64f34ba1673ull}},
        {"silence, 8 kHz", 8000, silence, 1,
         {42, 12, 4, 998, 0x27cecc8e0a83cd64ull, 0x63fdf08a5a86ad81ull, 0x2c87eb8e6821240aull, 0x397bdbc42742dfb9ull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Output actual = analyse(c.fs, c.signal(c.fs), c.portions);
        // On a mismatch the actual result is printed in the form of an expected entry.
        EXPECT_TRUE(actual == c.expected) << "actual " << describe(actual);
    }
}
