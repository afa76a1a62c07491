#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "lib/meter_noncausal/mTracker.h"
#include "lib/meter_noncausal/tests/SyntheticAudio.h"

using meterTracker::mTracker;

namespace {

// Reaches the tracker's steps and members.
class TrackerProbe : public mTracker
{
public:
    using mTracker::mTracker;
    using mTracker::blockPeriodicity;
    using mTracker::bandAccentSignals;
    using mTracker::beats;
    using mTracker::bars;
    using mTracker::tatums;
    using mTracker::nextFrame;
    using mTracker::params;
    using mTracker::resonators;
    using mTracker::nChannels;
    using mTracker::sizeBlockTables;
    using mTracker::estimatePeriods;
    using mTracker::periodStep;
    using mTracker::choosePeriods;
    using mTracker::periodCandidates;
    using mTracker::periodObservation;
    using mTracker::pulseParams;
    using mTracker::direction;
    using mTracker::estimatePhases;
    using mTracker::activeChannels;
    using ChannelInput = mTracker::ChannelInput;
};

struct Meter
{
    bool analysed = false;
    std::vector<double> tatums, beats, bars;
    std::vector<std::vector<double>> bands;
};

Meter analyse(unsigned fs, const std::vector<double>& samples)
{
    mTracker tracker(fs);
    tracker.addSamples(samples.data(), static_cast<unsigned>(samples.size()));
    Meter m;
    m.analysed = tracker.analyse();
    tracker.getMeter(m.tatums, m.beats, m.bars);
    tracker.getOnsets(m.bands);
    return m;
}

void expectFinite(const Meter& m)
{
    for (const auto* list : {&m.tatums, &m.beats, &m.bars}) {
        ASSERT_FALSE(list->empty());
        for (double t : *list)
            ASSERT_TRUE(std::isfinite(t));
    }
    for (const auto& band : m.bands)
        for (double v : band)
            ASSERT_TRUE(std::isfinite(v));
}

const std::vector<double> single = {0.0};

} // namespace

TEST(Tracker, FreshTrackerHasNoPulsesAndEmptyBands)
{
    TrackerProbe tracker(44100);
    std::vector<double> tatums, beats, bars;
    tracker.getMeter(tatums, beats, bars);
    EXPECT_EQ(tatums, single);
    EXPECT_EQ(beats, single);
    EXPECT_EQ(bars, single);
    std::vector<std::vector<double>> bands;
    tracker.getOnsets(bands);
    ASSERT_EQ(bands.size(), 37u);
    for (const auto& band : bands)
        EXPECT_TRUE(band.empty());
    EXPECT_EQ(tracker.nChannels, 4u);
    ASSERT_EQ(tracker.resonators.size(), 4u);
    for (const auto& bank : tracker.resonators)
        EXPECT_EQ(bank->size(), 689u);
}

TEST(Tracker, GetMeterHandsOutTatumsBeatsBarsInThatOrder)
{
    TrackerProbe tracker(44100);
    tracker.tatums = {1.0};
    tracker.beats = {2.0};
    tracker.bars = {3.0};
    std::vector<double> a, b, c;
    tracker.getMeter(a, b, c);
    EXPECT_EQ(a, std::vector<double>{1.0});
    EXPECT_EQ(b, std::vector<double>{2.0});
    EXPECT_EQ(c, std::vector<double>{3.0});
}

TEST(Tracker, PulseBuilderFillsGapsAndSkipsCloseAnchors)
{
    struct Case
    {
        const char* what;
        std::vector<double> periods, times, pulses;
    };
    const Case cases[] = {
        {"filled gaps", {0.5, 0.5, 0.5}, {0.30, 1.28, 2.31}, {0.30, 0.80, 1.28, 1.78, 2.31}},
        {"close anchor skipped", {0.5, 0.5, 0.5}, {1.0, 1.2, 2.0}, {1.0, 2.0}},
        {"one block", {0.5}, {0.7}, {0.7}},
        {"gap of 1.5 periods", {0.5, 0.5}, {1.0, 1.75}, {1.0, 1.75}},
        {"no blocks", {}, {}, {0.0}},
        {"zero period: anchors only", {0.0, 0.5}, {1.0, 3.0}, {1.0, 3.0}},
        {"negative period: anchors only", {-0.5, 0.5}, {1.0, 3.0}, {1.0, 3.0}},
        {"earlier anchor skipped", {0.5, 0.5, 0.5}, {2.0, 1.0, 3.0}, {2.0, 3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> pulses;
        mTracker::regularisePulses(c.periods, c.times, pulses);
        ASSERT_EQ(pulses.size(), c.pulses.size());
        for (std::size_t i = 0; i < pulses.size(); ++i)
            EXPECT_NEAR(pulses[i], c.pulses[i], 1e-12);
    }
}

TEST(Tracker, UnsupportedRatesAreRefused)
{
    testing::internal::CaptureStdout();
    for (unsigned fs : {0u, 1u, 48000u, 96000u})
        EXPECT_THROW(mTracker tracker(fs), std::logic_error) << fs;
    mTracker tracker(44100);
    EXPECT_THROW(tracker.setSampleRate(11025), std::logic_error);
    testing::internal::GetCapturedStdout();
}

TEST(Tracker, SetSampleRateRebuildsTheBanks)
{
    TrackerProbe tracker(44100);
    tracker.setSampleRate(32000);
    EXPECT_EQ(tracker.params.nResonators, 500u);
    for (const auto& bank : tracker.resonators)
        EXPECT_EQ(bank->size(), 500u);
}

TEST(Tracker, TooShortForOneBlockAnalysesNothing)
{
    // 1.00 s gives 170 accent frames, fewer than the 172 of a block; 1.05 s
    // gives 178.
    const testaudio::ClickTrack shortTrack = testaudio::clickTrack(44100, 1.0, 0.5, 2);
    const Meter none = analyse(44100, shortTrack.samples);
    EXPECT_FALSE(none.analysed);
    EXPECT_EQ(none.beats, single);
    EXPECT_EQ(none.bars, single);
    EXPECT_EQ(none.tatums, single);

    const testaudio::ClickTrack oneBlock = testaudio::clickTrack(44100, 1.05, 0.5, 2);
    const Meter one = analyse(44100, oneBlock.samples);
    EXPECT_TRUE(one.analysed);
    expectFinite(one);
    EXPECT_EQ(one.bands[0].size(), 178u);

    EXPECT_FALSE(analyse(44100, {}).analysed);
    EXPECT_FALSE(analyse(44100, std::vector<double>(1000, 0.5)).analysed);
}

TEST(Tracker, AnalysisKeepsEveryBandFrameAndDiscardsTheAnalysedOnes)
{
    // 2.5 blocks of frames: two blocks are analysed, every frame is kept in
    // the band signals.
    const unsigned frames = 430; // 2.5 * 172
    const std::size_t samples = 1024 + (frames / 2 - 1) * 512;
    const testaudio::ClickTrack track = testaudio::clickTrack(44100, samples / 44100.0 + 1e-6, 0.4, 3);
    TrackerProbe tracker(44100);
    tracker.addSamples(track.samples.data(), static_cast<unsigned>(samples));
    ASSERT_TRUE(tracker.analyse());
    EXPECT_EQ(tracker.nextFrame, 2u * 172);
    std::vector<std::vector<double>> bands;
    tracker.getOnsets(bands);
    for (unsigned c = 0; c < 36; ++c)
        EXPECT_EQ(bands[c].size(), frames) << c;
    EXPECT_TRUE(bands[36].empty());
    // Nothing new: a second call changes nothing.
    EXPECT_FALSE(tracker.analyse());

    // Reset: no pulses, the band signals stay.
    tracker.reset();
    std::vector<double> tatums, beats, bars;
    tracker.getMeter(tatums, beats, bars);
    EXPECT_EQ(beats, single);
    std::vector<std::vector<double>> kept;
    tracker.getOnsets(kept);
    EXPECT_EQ(kept, bands);
}

TEST(Tracker, AddSamplesCopiesTheCallersBuffer)
{
    const testaudio::ClickTrack track = testaudio::clickTrack(44100, 4.0, 0.5, 4);
    std::vector<double> buffer = track.samples;
    mTracker tracker(44100);
    tracker.addSamples(buffer.data(), static_cast<unsigned>(buffer.size()));
    std::fill(buffer.begin(), buffer.end(), 0.0);
    ASSERT_TRUE(tracker.analyse());
    Meter m;
    tracker.getMeter(m.tatums, m.beats, m.bars);
    EXPECT_EQ(m.beats, analyse(44100, track.samples).beats);
}

TEST(Tracker, BlockPeriodicityPeaksAtTheTrainPeriodAndItsMultiple)
{
    TrackerProbe tracker(44100);
    // An impulse train of period 40 frames, mean removed, on all channels.
    std::vector<double> train(172 * 6, -1.0 / 40);
    for (std::size_t i = 0; i < train.size(); i += 40)
        train[i] += 1.0;
    std::vector<double> s, w;
    for (unsigned b = 0; b < 6; ++b) {
        std::vector<const double*> inputs(4, train.data() + b * 172);
        tracker.blockPeriodicity(b * 172 + 171, inputs, s, w);
    }
    ASSERT_EQ(s.size(), 689u);
    auto isPeak = [&](unsigned u) { return s[u] > s[u - 1] && s[u] > s[u + 1]; };
    EXPECT_TRUE(isPeak(39)); // delay 40
    EXPECT_TRUE(isPeak(79)); // delay 80
    for (unsigned u = 0; u < 100; ++u) {
        if (u != 39 && u != 79) {
            EXPECT_LT(s[u], s[39]) << u;
        }
    }
}

TEST(Tracker, SilentChannelsGiveNoPeriodicityRatherThanNaN)
{
    TrackerProbe tracker(44100);
    const std::vector<double> zeros(172, 0.0);
    std::vector<double> s, w;
    tracker.blockPeriodicity(171, std::vector<const double*>(4, zeros.data()), s, w);
    for (double v : s)
        ASSERT_EQ(v, 0.0);
}

TEST(Tracker, PeriodSearchPicksTheTrainPeriodAndRelatedLevels)
{
    TrackerProbe tracker(44100);
    const double fr = tracker.params.frameRate;
    // Periodicity peaking at multiples of 86 frames (0.4992 s), weaker at
    // longer lags.
    std::vector<double> s(689, 0.0), w(689, 0.0);
    for (unsigned k = 1; 86 * k + 1 < 689; ++k)
        for (int d = -2; d <= 2; ++d)
            s.at(86 * k - 1 + d) = (1.0 - 0.05 * k) / (1 + d * d);
    const unsigned blocks = 3;
    tracker.sizeBlockTables(blocks);
    for (unsigned b = 0; b < blocks; ++b) {
        tracker.estimatePeriods(b, 0, s, w);
        tracker.estimatePeriods(b, 1, s, w);
        tracker.periodStep(b);
    }
    tracker.choosePeriods();
    for (unsigned b = 0; b < blocks; ++b) {
        const double beat = tracker.pulseParams[b][0].real();
        const double bar = tracker.pulseParams[b][1].real();
        const double tatum = tracker.pulseParams[b][2].real();
        EXPECT_DOUBLE_EQ(beat, 86 / fr);
        const double beatsPerBar = bar / beat;
        EXPECT_NEAR(beatsPerBar, std::round(beatsPerBar), 1e-9);
        EXPECT_GE(std::round(beatsPerBar), 2);
        // Tatum periods are FFT bins N / (j fr): a divisor of the beat only
        // to within the bin spacing.
        const double tatumsPerBeat = beat / tatum;
        EXPECT_NEAR(tatumsPerBeat, std::round(tatumsPerBeat), 0.05);
    }
}

TEST(Tracker, PeriodSearchWithoutAnyMaximumStaysFinite)
{
    // Flat periodicity has no local maximum: each level gets the period
    // nearest its prior median, never a zero period.
    TrackerProbe tracker(44100);
    const double fr = tracker.params.frameRate;
    const std::vector<double> flat(689, 0.0);
    tracker.sizeBlockTables(2);
    for (unsigned b = 0; b < 2; ++b) {
        tracker.estimatePeriods(b, 0, flat, flat);
        tracker.estimatePeriods(b, 1, flat, flat);
        tracker.periodStep(b);
    }
    tracker.choosePeriods();
    for (unsigned b = 0; b < 2; ++b) {
        EXPECT_DOUBLE_EQ(tracker.pulseParams[b][0].real(), 95 / fr);  // 0.55 s * fr = 94.7
        EXPECT_DOUBLE_EQ(tracker.pulseParams[b][1].real(), 362 / fr); // 2.1 s * fr = 361.8
        EXPECT_NEAR(tracker.pulseParams[b][2].real(), 0.18, 0.003);   // nearest bin 1024 / (33 fr)
        for (const auto& candidate : tracker.periodObservation[b])
            for (double score : candidate)
                EXPECT_TRUE(std::isfinite(score));
    }
}

TEST(Tracker, PhasesPointAtTheFramesOfTheCombPeaks)
{
    // Two blocks of 172 frames, an impulse every 86 frames from frame 10 on
    // channel 0; beat period 86 frames, bar period 344 frames.
    const unsigned L = 172, nB = 2, F = 344;
    struct Case
    {
        const char* what;
        unsigned direction;
        bool impulses;
        double beat0, beat1; // expected beat phase frames g: times (g + 1.5) / fr
    };
    // Forward combs end at the block's end: the candidate frames lie in its
    // last period (86..171, 258..343). Backward combs run from the end down to
    // the block's start: row k is frame b L + k. Without any maximum the one
    // candidate is the middle of the period, ceil(86 / 2) = 43 rows in.
    const Case cases[] = {{"forward", 0, true, 96, 268},
                          {"backward", 1, true, 10, 182},
                          {"no maximum, forward", 0, false, 86 + 43, 258 + 43}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackerProbe tracker(44100);
        const double fr = tracker.params.frameRate;
        TrackerProbe::ChannelInput input;
        input.channels.assign(4, std::vector<double>(F, 0.0));
        if (c.impulses)
            for (unsigned f = 10; f < F; f += 86)
                input.channels[0][f] = 1.0;
        for (const auto& channel : input.channels)
            input.reversed.emplace_back(channel.rbegin(), channel.rend());
        tracker.activeChannels = 4;
        tracker.sizeBlockTables(nB);
        for (unsigned b = 0; b < nB; ++b) {
            tracker.pulseParams[b][0] = {86 / fr, 0.0};
            tracker.pulseParams[b][1] = {344 / fr, 0.0};
            tracker.pulseParams[b][2] = {43 / fr, 0.0};
            for (unsigned l = 0; l < 3; ++l)
                tracker.direction[b][l] = c.direction;
        }
        tracker.estimatePhases(input, F, L, nB);
        EXPECT_NEAR(tracker.pulseParams[0][0].imag(), (c.beat0 + 1.5) / fr, 1e-12);
        EXPECT_NEAR(tracker.pulseParams[1][0].imag(), (c.beat1 + 1.5) / fr, 1e-12);
        for (unsigned b = 0; b < nB; ++b) {
            EXPECT_EQ(tracker.pulseParams[b][2].imag(), tracker.pulseParams[b][0].imag());
            EXPECT_TRUE(std::isfinite(tracker.pulseParams[b][1].imag()));
        }
    }
}

TEST(Tracker, ClickTrackGivesBeatsOnClicksAndBarsOnDownbeats)
{
    const unsigned fs = 44100;
    const double fr = 172.265625;
    const testaudio::ClickTrack track = testaudio::clickTrack(fs, 16.0, 0.5, 4);
    const Meter m = analyse(fs, track.samples);
    ASSERT_TRUE(m.analysed);
    expectFinite(m);

    // A click's accent peaks 5 frames before it (accent frames are indexed
    // by the start of their 4-frame analysis window, and a rise belongs to
    // the frame before it); phase times add 1.5 frames to the comb's peak
    // position. Pulses therefore lead the clicks by a few frames: allow 6.
    const double tolerance = 6 / fr;
    ASSERT_GE(m.beats.size(), 28u);
    for (double t : m.beats)
        EXPECT_LT(testaudio::distanceToNearest(t, track.clicks), tolerance) << t;
    for (double t : m.bars)
        EXPECT_LT(testaudio::distanceToNearest(t, track.downbeats), tolerance) << t;
    // Bars four beats apart, beats two tatums apart; tatum periods are FFT
    // bins N / (j fr), not exact divisors, hence the looser bound.
    for (std::size_t i = 1; i < m.bars.size(); ++i)
        EXPECT_NEAR(m.bars[i] - m.bars[i - 1], 2.0, 2 / fr);
    for (std::size_t i = 1; i < m.beats.size(); ++i)
        EXPECT_NEAR(m.beats[i] - m.beats[i - 1], 0.5, 2 / fr);
    for (std::size_t i = 1; i < m.tatums.size(); ++i)
        EXPECT_NEAR(m.tatums[i] - m.tatums[i - 1], 0.25, 4 / fr);
    // Beats share the tatums' phase, so every beat has a tatum beside it.
    for (double t : m.beats)
        EXPECT_LT(testaudio::distanceToNearest(t, m.tatums), 4 / fr) << t;

    // The same samples give the same numbers.
    const Meter again = analyse(fs, track.samples);
    EXPECT_EQ(again.beats, m.beats);
    EXPECT_EQ(again.bars, m.bars);
    EXPECT_EQ(again.tatums, m.tatums);
    EXPECT_EQ(again.bands, m.bands);
}

TEST(Tracker, TempoChangeIsFollowed)
{
    const unsigned fs = 44100;
    const double fr = 172.265625;
    const testaudio::ClickTrack track = testaudio::clickTrack(fs, 30.0, 0.5, 4, 15.0, 0.4);
    const Meter m = analyse(fs, track.samples);
    ASSERT_TRUE(m.analysed);
    // Away from the change (and the first seconds, which the resonators need
    // to settle), beats fall on clicks at the local tempo.
    for (double t : m.beats) {
        if ((t > 3 && t < 13) || t > 19) {
            EXPECT_LT(testaudio::distanceToNearest(t, track.clicks), 6 / fr) << t;
        }
    }
    auto meanInterval = [&](double from, double to) {
        double first = -1, last = -1;
        unsigned n = 0;
        for (double t : m.beats)
            if (t >= from && t <= to) {
                if (first < 0)
                    first = t;
                last = t;
                ++n;
            }
        return (last - first) / (n - 1);
    };
    EXPECT_NEAR(meanInterval(4, 13), 0.5, 0.01);
    EXPECT_NEAR(meanInterval(20, 29), 0.4, 0.01);
}

TEST(Tracker, LowerRatesRunTheChannelsTheyHave)
{
    // 22050 and 16000 Hz give 18 bands (2 channels), 8000 Hz 9 bands (1).
    struct Case
    {
        unsigned fs;
        double frameRate;
        std::size_t bands;
    };
    for (const Case& c : {Case{22050, 172.265625, 18}, Case{16000, 125, 18}, Case{8000, 125, 9},
                          Case{32000, 125, 36}}) {
        SCOPED_TRACE(c.fs);
        const testaudio::ClickTrack track = testaudio::clickTrack(c.fs, 12.0, 0.5, 4);
        const Meter m = analyse(c.fs, track.samples);
        ASSERT_TRUE(m.analysed);
        expectFinite(m);
        for (std::size_t band = 0; band < 37; ++band)
            EXPECT_EQ(m.bands[band].empty(), band >= c.bands) << band;
        unsigned onClicks = 0;
        for (double t : m.beats)
            onClicks += testaudio::distanceToNearest(t, track.clicks) < 6 / c.frameRate;
        // Most beats on clicks: the first block or two may still settle.
        EXPECT_GE(onClicks, m.beats.size() * 8 / 10);
        EXPECT_GE(m.beats.size(), 18u);
    }
}

TEST(Tracker, BadInputGivesFiniteResults)
{
    const unsigned fs = 44100;
    struct Case
    {
        const char* what;
        std::vector<double> samples;
    };
    std::vector<double> click(5 * fs, 0.0);
    testaudio::addClick(click, fs, 2.0, true);
    const Case cases[] = {
        {"silence", std::vector<double>(4 * fs, 0.0)},
        {"constant", std::vector<double>(4 * fs, 0.3)},
        {"single click", click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Meter m = analyse(fs, c.samples);
        EXPECT_TRUE(m.analysed);
        expectFinite(m);
        // Pulses ascend within each list (the builder never goes back).
        for (const auto* list : {&m.tatums, &m.beats, &m.bars})
            for (std::size_t i = 1; i < list->size(); ++i)
                EXPECT_GT((*list)[i], (*list)[i - 1]);
        // Silence is analysed as seeded noise: the same every time.
        const Meter again = analyse(fs, c.samples);
        EXPECT_EQ(again.beats, m.beats);
        EXPECT_EQ(again.bands, m.bands);
    }
}

TEST(Tracker, CancelledAnalysisReportsNothingAndAnUnraisedFlagChangesNothing)
{
    const testaudio::ClickTrack track = testaudio::clickTrack(44100, 8.0, 0.5, 4);
    std::atomic<bool> cancel(false);

    mTracker watched(44100);
    watched.setCancelFlag(&cancel);
    watched.addSamples(track.samples.data(), static_cast<unsigned>(track.samples.size()));
    ASSERT_TRUE(watched.analyse());
    Meter m;
    watched.getMeter(m.tatums, m.beats, m.bars);
    EXPECT_EQ(m.beats, analyse(44100, track.samples).beats);

    cancel = true;
    mTracker cancelled(44100);
    cancelled.setCancelFlag(&cancel);
    cancelled.addSamples(track.samples.data(), static_cast<unsigned>(track.samples.size()));
    EXPECT_FALSE(cancelled.analyse());
    std::vector<double> tatums, beats, bars;
    cancelled.getMeter(tatums, beats, bars);
    EXPECT_EQ(beats, single);

    // Raised from another thread while a longer analysis runs.
    const testaudio::ClickTrack longer = testaudio::clickTrack(44100, 120.0, 0.5, 4);
    std::atomic<bool> stop(false);
    mTracker running(44100);
    running.setCancelFlag(&stop);
    running.addSamples(longer.samples.data(), static_cast<unsigned>(longer.samples.size()));
    std::thread canceller([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
    });
    const bool finished = running.analyse();
    canceller.join();
    // Only a machine fast enough to finish within 20 ms would see true.
    if (!finished) {
        running.getMeter(tatums, beats, bars);
        EXPECT_EQ(beats, single);
    }
    SUCCEED();
}
