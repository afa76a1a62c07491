// Measures on the JACK server what a transcriber hears at a loop's wrap, at
// the rates 0.5, 0.8, 1, 1.25 and 1.5, and prints the table:
// - periods lost per wrap: the server's xruns (a client not finished in its
//   period, whose output is lost) in the stretch around each wrap where the
//   block that wraps runs and is heard, and over the whole loop;
// - the dip and the bump at the wrap: the lowest and the highest level of
//   128 samples (2.9 ms) around each wrap of a steady tone that runs on in
//   phase across it, against the tone's median level;
// - in a second run of the loop, the onset at the loop start: the level of
//   a short burst that lies at the loop start (on the other channel),
//   heard after each wrap, against the same burst played straight later in
//   the same pass (over the 70 ms that hold all the stretcher makes of it);
//   and the tone's dip at the burst after the wrap and at its straight copy
//   (the stretcher passes an onset's frames through unprocessed, which
//   leaves a hole in the tone where they meet its vocoded frames);
// - the burst at a seek's target: the level of a 1.5 ms burst that a seek
//   lands on, over eight seeks, against the same burst played straight (the
//   median of three copies, on which the stretcher's frames fall
//   differently);
// - clicks at the joins, on a cosine of 220 Hz that meets every join away
//   from zero: the largest step from one sample to the next around each
//   join, against the tone's largest in steady play; the energy above 2 kHz
//   in windows of 1024 samples around it, against the window's whole (the
//   splatter of a click), with steady play's beside it; and the lowest and
//   highest level of 128 samples around each wrap. The wraps are those of
//   loops of 150 of its periods and a fraction more (0 in phase, a quarter,
//   a half: opposite, and 0.37), the seeks those that land on the burst, at
//   the tone's peak, from wherever it was, and eight more a further eighth
//   of a period on each;
// - the loop-end error: how much of the loop's end each pass leaves out
//   (negative: plays past it), from the spacing of a click that each pass
//   plays once, in project time.
// Its numbers depend on the machine's load and on the server's period, so it
// is disabled in the normal runs; run it with
//   playback_tests --gtest_also_run_disabled_tests --gtest_filter='LoopWrap*'
// while a JACK server runs (start one with the period to measure:
// jackd --no-realtime -d dummy -r 44100 -p 256). KORBELT_TIMING_RATES=0.8,1
// measures the rates given; KORBELT_LOOP_WRAPS sets the wraps per run (8).
// It asserts nothing about the numbers. It uses only the sequencer's public
// transport, so the same file measures older versions of the engine too.

#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/Sequencer.h"
#include "playback/tests/StretchSignals.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace audiotest;

namespace {

constexpr int fs = 44100;
// The loop: 9 s to a whole number of the tone's periods (100 samples of 441
// Hz) later, so that the tone runs on in phase across the wrap and a dip is a
// hole, not two phases cancelling. A click at 9.25 s, once per pass.
constexpr std::int64_t loopStartSample = 9 * fs;
constexpr std::int64_t loopEndSample = loopStartSample + 68300;   // 1.549 s
constexpr std::int64_t clickSample = loopStartSample + fs / 4;
constexpr double clickAfterStart = 0.25;
// A burst of 1.5 ms at the loop start, and its straight copy 0.75 s on,
// quiet enough (a peak of 0.02 out) to stay below the clicks' threshold.
constexpr std::int64_t burstLength = 64;
constexpr double burstCopyAfterStart = 0.75;
// Bursts like it, but loud, played straight at 3, 3.3 and 3.6 s, and the
// one the seeks land on.
constexpr double straightClicks[] = {3.0, 3.3, 3.6};
constexpr double seekClick = 4.5;
constexpr int seeks = 8;
// The cosine for the joins' clicks: 4.5 s is 990 of its periods.
constexpr double joinHz = 220.0;
constexpr double joinPeriod = fs / joinHz;
constexpr int phasePeriods = 150;   // loops of about 0.68 s
constexpr double phaseFractions[] = {0.0, 0.25, 0.5, 0.37};
constexpr int phaseWraps = 4;

// A burst of 1.5 ms (64 samples of 2500 Hz) of this peak, at sample at.
std::int16_t burstAt(std::int64_t f, std::int64_t at, double peak)
{
    if (f < at || f >= at + burstLength)
        return 0;
    return static_cast<std::int16_t>(peak * std::sin(2 * M_PI * 2500.0 * static_cast<double>(f - at) / fs));
}

// Records both channels of what it is connected to, every frame, on the
// server's frame clock, and the frame of every xrun the server reports.
class Recorder {
public:
    static constexpr std::size_t capacity = static_cast<std::size_t>(fs) * 90;

    Recorder() : left(capacity), right(capacity)
    {
        for (int attempt = 0; attempt < 50 && !client; ++attempt) {
            jack_status_t status{};
            client = jack_client_open("korbelt-loopwrap", JackNoStartServer, &status);
            if (!client && (status & JackServerFailed))
                return;
            if (!client)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (!client)
            return;
        inLeft = jack_port_register(client, "in_l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inRight = jack_port_register(client, "in_r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &Recorder::process, this);
        jack_set_xrun_callback(client, &Recorder::xrun, this);
        jack_activate(client);
    }
    ~Recorder()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }

    bool ok() const { return client && inLeft && inRight; }
    std::uint32_t period() const { return jack_get_buffer_size(client); }
    std::uint32_t now() const { return jack_frame_time(client); }

    // The first two output ports whose names match, to our inputs.
    bool connect(const std::string& pattern)
    {
        const char** ports = jack_get_ports(client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        bool done = ports && ports[0] && ports[1];
        if (done) {
            const int a = jack_connect(client, ports[0], jack_port_name(inLeft));
            const int b = jack_connect(client, ports[1], jack_port_name(inRight));
            done = (a == 0 || a == EEXIST) && (b == 0 || b == EEXIST);
        }
        if (ports)
            jack_free(ports);
        return done;
    }

    void start()
    {
        count.store(0);
        xrunCount.store(0);
        recording.store(true);
    }
    void stop() { recording.store(false); }

    std::size_t frames() const { return count.load(); }
    std::uint32_t firstFrame() const { return first; }
    const std::vector<float>& leftChannel() const { return left; }
    const std::vector<float>& rightChannel() const { return right; }
    int xruns() const { return xrunCount.load(); }
    std::uint32_t xrunFrame(int i) const { return xrunFrames[i]; }

private:
    static int process(jack_nframes_t n, void* self) { return static_cast<Recorder*>(self)->run(n); }
    static int xrun(void* self)
    {
        auto* r = static_cast<Recorder*>(self);
        const int i = r->xrunCount.load();
        if (r->recording.load() && i < 1024) {
            r->xrunFrames[i] = jack_frame_time(r->client);
            r->xrunCount.store(i + 1);
        }
        return 0;
    }

    int run(jack_nframes_t n)
    {
        if (!recording.load())
            return 0;
        const auto* l = static_cast<const float*>(jack_port_get_buffer(inLeft, n));
        const auto* r = static_cast<const float*>(jack_port_get_buffer(inRight, n));
        std::size_t at = count.load();
        if (at == 0)
            first = jack_last_frame_time(client);
        // Frames the server skipped (a period it went on without us) are
        // left silent, so that the record stays on the frame clock.
        const std::size_t expected = static_cast<std::uint32_t>(jack_last_frame_time(client) - first);
        if (expected > at && expected < capacity)
            at = expected;
        for (jack_nframes_t i = 0; i < n && at < capacity; ++i, ++at) {
            left[at] = l[i];
            right[at] = r[i];
        }
        count.store(at);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* inLeft = nullptr;
    jack_port_t* inRight = nullptr;
    std::vector<float> left, right;
    std::atomic<std::size_t> count{0};
    std::atomic<bool> recording{false};
    std::uint32_t first = 0;
    std::atomic<int> xrunCount{0};
    std::uint32_t xrunFrames[1024] = {};
};

void turnEventLoop()
{
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(1);
}

bool runUntil(const std::function<bool()>& condition, long timeoutMs = 120000)
{
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs)
            return false;
        turnEventLoop();
    }
    return true;
}

double level(const std::vector<float>& x, std::size_t from, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t k = from; k < from + n; ++k)
        sum += static_cast<double>(x[k]) * x[k];
    return std::sqrt(sum / static_cast<double>(n));
}

// Sum of squares from 15 ms before to 55 ms after: all the stretcher makes
// of an onset there (its frames are 23 ms long), give or take its timing.
double burstEnergy(const std::vector<float>& x, std::size_t at)
{
    const std::size_t before = static_cast<std::size_t>(0.015 * fs);
    if (at < before || at + static_cast<std::size_t>(0.055 * fs) > x.size())
        return std::nan("");
    double sum = 0.0;
    for (std::size_t k = at - before; k < at + static_cast<std::size_t>(0.055 * fs); ++k)
        sum += static_cast<double>(x[k]) * x[k];
    return sum;
}

double decibelsOf(double energy, double reference)
{
    return 10.0 * std::log10(std::max(energy, 1e-12) / reference);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Cell {
    int wraps = 0;
    int xrunsNearWraps = 0;
    int xrunsInLoop = 0;
    int wrapsWithXrun = 0;
    // Xruns away from the wraps, and the seconds they were counted over: the
    // machine's own rate, against which the wraps' count is read.
    int xrunsElsewhere = 0;
    int xrunsNearWrapsThisRun = 0;
    double secondsElsewhere = 0.0;
    double windowSeconds = 0.0;   // of one wrap's stretch
    std::vector<double> dips;        // dB, one per wrap
    std::vector<double> bumps;       // dB, one per wrap
    std::vector<double> onsets;      // dB against the straight copy, one per wrap
    std::vector<double> onsetDips;   // dB, the tone's at the burst after each wrap
    std::vector<double> copyDips;    // dB, the tone's at the burst's straight copy
    std::vector<double> seekClicks;  // dB against the straight bursts, one per seek
    std::vector<double> endErrors;   // ms of project time, one per pass
    int passesWithXrun = 0;
    // The cosine in steady play: its largest step, its level over 128
    // samples, and its energy above 2 kHz (dB of the whole).
    double steadyStep = std::nan("");
    double steadyLevel = std::nan("");
    double steadySplatter = std::nan("");
};

// Clicks at the joins of one kind: one value per join.
struct JoinCell {
    std::vector<double> steps;       // largest step against steady play's
    std::vector<double> splatters;   // dB, above 2 kHz
    std::vector<double> dips, bumps; // dB, against steady play's level
};

// The largest step from one sample to the next in x over [from, to).
double largestStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    return stretchtest::largestStep(x.data(), from, std::min(to, x.size()));
}

// The energy above 2 kHz in the 1024 samples of x from `from` on (Hann
// window), in dB of the window's whole energy.
double splatter(const std::vector<float>& x, std::size_t from)
{
    constexpr int n = 1024;
    if (from + n > x.size())
        return std::nan("");
    static std::vector<double> cosines, sines;
    if (cosines.empty())
        for (int i = 0; i < n; ++i) {
            cosines.push_back(std::cos(2 * M_PI * i / n));
            sines.push_back(std::sin(2 * M_PI * i / n));
        }
    std::vector<double> w(n);
    for (int i = 0; i < n; ++i)
        w[i] = (0.5 - 0.5 * cosines[i]) * x[from + static_cast<std::size_t>(i)];
    double high = 0.0, all = 0.0;
    const int lowest = static_cast<int>(std::ceil(2000.0 * n / fs));
    for (int k = 0; k <= n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i) {
            const int turn = (k * i) % n;
            re += w[i] * cosines[turn];
            im -= w[i] * sines[turn];
        }
        const double power = re * re + im * im;
        all += power;
        if (k >= lowest)
            high += power;
    }
    return 10.0 * std::log10(std::max(high, 1e-30) / std::max(all, 1e-30));
}

// The most splatter of windows centred from 20 ms before to 20 ms after a
// place, 2.5 ms apart: the place of a join is known to a few ms.
double splatterAround(const std::vector<float>& x, std::size_t at)
{
    double most = -std::numeric_limits<double>::infinity();
    const auto step = static_cast<std::int64_t>(0.0025 * fs);
    for (std::int64_t d = -8 * step; d <= 8 * step; d += step) {
        const std::int64_t from = static_cast<std::int64_t>(at) + d - 512;
        if (from >= 0)
            most = std::max(most, splatter(x, static_cast<std::size_t>(from)));
    }
    return most;
}

class LoopWrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder = std::make_unique<Recorder>();
        if (!recorder->ok())
            GTEST_SKIP() << "no JACK server";
        host.projectDir = dir.path();
        project = std::make_unique<Project>();
        project->addRulerTrack();
        addTracks();
        if (HasFatalFailure())
            return;

        sequencer = new Sequencer;
        sequencer->setProject(project.get());
        const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paJACK);
        const PaHostApiInfo* info = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
        ASSERT_TRUE(info && info->defaultOutputDevice >= 0) << "PortAudio lists no JACK device";
        sequencer->setDevices(info->defaultInputDevice, info->defaultOutputDevice);
    }

    virtual void addTracks()
    {
        const std::string tone = dir.file("tone.wav"), clicks = dir.file("clicks.wav"),
                          burstsFile = dir.file("bursts.wav"), cosineFile = dir.file("cosine.wav");
        writeWav(tone, 1, fs, fs * 12, [](int, std::int64_t f) {
            return static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * static_cast<double>(f % 100) / 100.0));
        });
        writeWav(burstsFile, 1, fs, fs * 12, [](int, std::int64_t f) -> std::int16_t {
            const std::int64_t copy = loopStartSample + static_cast<std::int64_t>(burstCopyAfterStart * fs);
            return static_cast<std::int16_t>(burstAt(f, loopStartSample, 1300) + burstAt(f, copy, 1300));
        });
        writeWav(clicks, 1, fs, fs * 12, [](int, std::int64_t f) -> std::int16_t {
            for (double seconds : straightClicks)
                if (const std::int16_t v = burstAt(f, static_cast<std::int64_t>(seconds * fs), 30000))
                    return v;
            if (const std::int16_t v = burstAt(f, static_cast<std::int64_t>(seekClick * fs), 30000))
                return v;
            return f >= clickSample && f < clickSample + 32 ? 30000 : 0;
        });
        writeWav(cosineFile, 1, fs, fs * 12, [](int, std::int64_t f) {
            return static_cast<std::int16_t>(12000 * std::cos(2 * M_PI * joinHz * static_cast<double>(f) / fs));
        });
        // The tones on the left, the clicks and the bursts on the right.
        ProjectTrack* a = project->importAudio(tone);
        ProjectTrack* b = project->importAudio(clicks);
        ProjectTrack* c = project->importAudio(burstsFile);
        ProjectTrack* d = project->importAudio(cosineFile);
        ASSERT_TRUE(a && b && c && d);
        sine = a->getAudioDataTrack();
        sine->setPan(0.0f);
        sine->setVolume(1.0f);
        b->getAudioDataTrack()->setPan(1.0f);
        b->getAudioDataTrack()->setVolume(1.0f);
        bursts = c->getAudioDataTrack();
        bursts->setPan(1.0f);
        cosine = d->getAudioDataTrack();
        cosine->setPan(0.0f);
        cosine->setVolume(0.0f);
    }

    void TearDown() override
    {
        if (sequencer)
            sequencer->Close();
        project.reset();
    }

    // Starts the loop from loopStartSample to end at its start, recording,
    // with the 441 Hz tone or the cosine on the left, and with the bursts or
    // without them.
    void playLoop(double rate, std::int64_t end, bool withCosine, bool withBursts)
    {
        sequencer->stop();
        bursts->setVolume(withBursts ? 1.0f : 0.0f);
        sine->setVolume(withCosine ? 0.0f : 1.0f);
        cosine->setVolume(withCosine ? 1.0f : 0.0f);
        sequencer->clearLoop();
        sequencer->setRate(rate);
        const double start = static_cast<double>(loopStartSample) / fs;
        // A hair past the end sample, so that the seconds give it back whole.
        sequencer->setLoop(start, (static_cast<double>(end) + 1e-3) / fs);
        sequencer->seek(start);
        recorder->start();
        sequencer->play();
        ASSERT_TRUE(sequencer->isStreamOpen());
        ASSERT_TRUE(runUntil([&] { return recorder->connect("^PortAudio[^:]*:out_[0-9]+$"); }, 10000));
    }

    // The loop, with the bursts or without them.
    void run(double rate, int wrapsWanted, Cell& cell, bool withBursts)
    {
        playLoop(rate, loopEndSample, false, withBursts);
        if (HasFatalFailure())
            return;
        int wraps = 0;
        double last = sequencer->getTime();
        ASSERT_TRUE(runUntil([&] {
            const double now = sequencer->getTime();
            wraps += now < last - 0.5;   // the clock going back a second is a wrap
            last = now;
            return wraps >= wrapsWanted;
        }));
        // The last wrap's pass must be heard too, up to the burst's copy.
        runFor((burstCopyAfterStart + 0.2) / rate);
        sequencer->stop();
        recorder->stop();
        runFor(0.1);
        analyse(rate, cell, withBursts);
    }

    // Plays the straight bursts, then seeks to the seek's burst again and
    // again, half a second apart, and then as often a further eighth of the
    // cosine's period on each time; the cosine plays throughout.
    void seekRun(double rate, Cell& cell, JoinCell& join)
    {
        sequencer->stop();
        sine->setVolume(0.0f);
        cosine->setVolume(1.0f);
        sequencer->clearLoop();
        sequencer->setRate(rate);
        sequencer->seek(straightClicks[0] - 0.5);
        recorder->start();
        sequencer->play();
        ASSERT_TRUE(sequencer->isStreamOpen());
        ASSERT_TRUE(runUntil([&] { return recorder->connect("^PortAudio[^:]*:out_[0-9]+$"); }, 10000));
        ASSERT_TRUE(runUntil([&] { return sequencer->getTime() > straightClicks[2] + 0.1; }));
        for (int i = 0; i < 2 * seeks; ++i) {
            // A quarter of a sample past it, so that the seconds give it back whole.
            const double eighths = i < seeks ? 0.0 : (i - seeks) * joinPeriod / 8;
            sequencer->seek((std::round(seekClick * fs + eighths) + 0.25) / fs);
            runFor(0.5);
        }
        sequencer->stop();
        recorder->stop();
        runFor(0.1);

        // Each burst: above 0.02 after 0.1 s of quiet; the first three are
        // the straight ones.
        const std::vector<float>& l = recorder->leftChannel();
        const std::vector<float>& r = recorder->rightChannel();
        const std::vector<std::size_t> clicks = onsets(r, 0.02f, 0.1);
        const std::size_t straight = std::size(straightClicks);
        if (clicks.size() <= straight)
            return;
        // Over 10 ms windows that no xrun's gap touches.
        double steadyStep = 0.0;
        const std::size_t window = fs / 100;
        for (std::size_t k = clicks[0]; k + window <= clicks[straight - 1]; k += window) {
            const double at = static_cast<double>(k) / fs;
            if (!xrunBetween(at - 0.1, at + 0.1))
                steadyStep = std::max(steadyStep, largestStep(l, k, k + window + 1));
        }
        cell.steadyStep = steadyStep > 0.0 ? steadyStep : std::nan("");
        std::vector<double> levels;
        for (std::size_t k = clicks[0]; k + 128 <= clicks[straight - 1]; k += 128)
            levels.push_back(level(l, k, 128));
        cell.steadyLevel = median(levels);
        cell.steadySplatter = splatterAround(l, (clicks[0] + clicks[1]) / 2);
        std::vector<double> reference;
        for (std::size_t i = 0; i < straight; ++i)
            reference.push_back(burstEnergy(r, clicks[i]));
        const double typical = median(reference);
        for (std::size_t i = straight; i < clicks.size(); ++i) {
            const double at = static_cast<double>(clicks[i]) / fs;
            if (xrunBetween(at - sequencer->getOutputLatency() - 0.2, at + 0.1))
                continue;
            if (i < straight + seeks)
                cell.seekClicks.push_back(decibelsOf(burstEnergy(r, clicks[i]), typical));
            const std::size_t before = static_cast<std::size_t>(0.015 * fs);
            join.steps.push_back(largestStep(l, clicks[i] - before, clicks[i] + static_cast<std::size_t>(0.03 * fs)) /
                                 cell.steadyStep);
            join.splatters.push_back(splatterAround(l, clicks[i]));
        }
    }

    // A loop of the cosine whose end lies a fraction of a period on from its
    // start, played for a few wraps.
    void phaseRun(double rate, double fraction, const Cell& cell, JoinCell& join)
    {
        const std::int64_t end = loopStartSample + std::llround((phasePeriods + fraction) * joinPeriod);
        playLoop(rate, end, true, false);
        if (HasFatalFailure())
            return;
        const double length = static_cast<double>(end - loopStartSample) / fs;
        runFor(sequencer->getOutputLatency() + (phaseWraps + 1.5) * length / rate);
        sequencer->stop();
        recorder->stop();
        runFor(0.1);

        // Each pass's click, a quarter of a second of project time after the
        // wrap before it; the first pass follows the seek, not a wrap.
        const std::vector<float>& l = recorder->leftChannel();
        const std::vector<std::size_t> clicks = onsets(recorder->rightChannel(), 0.05f, 0.2);
        const std::size_t before = static_cast<std::size_t>(clickAfterStart / rate * fs);
        const std::size_t span = static_cast<std::size_t>(0.03 * fs);
        for (std::size_t i = 1; i < clicks.size(); ++i) {
            const std::size_t wrap = clicks[i] - before;
            const double wrapAt = static_cast<double>(wrap) / fs;
            if (xrunBetween(wrapAt - sequencer->getOutputLatency() - 0.2, wrapAt + 0.05))
                continue;
            join.steps.push_back(largestStep(l, wrap - span, wrap + span) / cell.steadyStep);
            join.splatters.push_back(splatterAround(l, wrap));
            double lowest = cell.steadyLevel, highest = cell.steadyLevel;
            for (std::size_t k = wrap - span; k + 128 <= wrap + span; k += 32) {
                lowest = std::min(lowest, level(l, k, 128));
                highest = std::max(highest, level(l, k, 128));
            }
            join.dips.push_back(20.0 * std::log10(std::max(lowest, 1e-6) / cell.steadyLevel));
            join.bumps.push_back(20.0 * std::log10(highest / cell.steadyLevel));
        }
    }

    // Where x rises above threshold after quietSeconds of staying below it.
    std::vector<std::size_t> onsets(const std::vector<float>& x, float threshold, double quietSeconds) const
    {
        std::vector<std::size_t> found;
        std::size_t quiet = 0;
        for (std::size_t k = 0; k < recorder->frames(); ++k) {
            if (std::fabs(x[k]) > threshold) {
                if (quiet >= static_cast<std::size_t>(quietSeconds * fs))
                    found.push_back(k);
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        return found;
    }

    // Whether the server reported an xrun between these seconds of the
    // recording.
    bool xrunBetween(double from, double to) const
    {
        for (int x = 0; x < recorder->xruns(); ++x) {
            const double at =
                static_cast<std::int32_t>(recorder->xrunFrame(x) - recorder->firstFrame()) / static_cast<double>(fs);
            if (at >= from && at < to)
                return true;
        }
        return false;
    }

    static void runFor(double seconds)
    {
        wxStopWatch watch;
        while (watch.Time() < seconds * 1000)
            turnEventLoop();
    }

    void analyse(double rate, Cell& cell, bool withBursts)
    {
        const std::vector<float>& l = recorder->leftChannel();
        const std::vector<float>& r = recorder->rightChannel();
        const std::size_t n = recorder->frames();
        // The click of each pass: above 0.05 after 0.2 s of quiet.
        const std::vector<std::size_t> clicks = onsets(r, 0.05f, 0.2);
        if (clicks.size() < 2)
            return;
        // An xrun loses a period of the output and moves what follows by
        // it: the passes and wraps it touches are left out of the loop-end
        // and dip figures (they count as lost periods).
        const double latency = sequencer->getOutputLatency();
        const double length = static_cast<double>(loopEndSample - loopStartSample) / fs;
        for (std::size_t i = 1; i < clicks.size(); ++i) {
            const double from = static_cast<double>(clicks[i - 1]) / fs - latency - 0.2;
            if (xrunBetween(from, static_cast<double>(clicks[i]) / fs + 0.02)) {
                ++cell.passesWithXrun;
                continue;
            }
            const double heard = static_cast<double>(clicks[i] - clicks[i - 1]) / fs;
            cell.endErrors.push_back((length - rate * heard) * 1000.0);
        }
        // The tone's steady level: the median of its windows from the first
        // click on.
        const std::size_t window = 128;
        std::vector<double> levels;
        for (std::size_t k = clicks.front(); k + window <= clicks.back(); k += window)
            levels.push_back(level(l, k, window));
        const double steady = median(levels);
        const std::size_t before = static_cast<std::size_t>(clickAfterStart / rate * fs);
        const std::size_t span = static_cast<std::size_t>(0.03 * fs);
        // The lowest and the highest level of the tone around a place.
        const auto extremes = [&](std::size_t at) {
            std::pair<double, double> found{steady, steady};
            for (std::size_t k = at - span; k + window <= at + span; k += window / 4) {
                found.first = std::min(found.first, level(l, k, window));
                found.second = std::max(found.second, level(l, k, window));
            }
            return found;
        };
        const auto decibels = [&](double value) { return 20.0 * std::log10(std::max(value, 1e-6) / steady); };
        if (withBursts) {
            for (std::size_t i = 1; i < clicks.size(); ++i) {
                const std::size_t wrap = clicks[i] - before;
                const std::size_t copy = wrap + static_cast<std::size_t>(burstCopyAfterStart / rate * fs);
                const double wrapAt = static_cast<double>(wrap) / fs;
                if (copy + fs / 10 > n || xrunBetween(wrapAt - latency - 0.2, wrapAt + burstCopyAfterStart / rate + 0.1))
                    continue;
                cell.onsets.push_back(decibelsOf(burstEnergy(r, wrap), burstEnergy(r, copy)));
                cell.onsetDips.push_back(decibels(extremes(wrap).first));
                cell.copyDips.push_back(decibels(extremes(copy).first));
            }
            return;
        }
        cell.xrunsNearWrapsThisRun = 0;
        for (std::size_t i = 1; i < clicks.size(); ++i) {
            // The wrap is heard a quarter of a second of project time before
            // the loop start's click.
            const std::size_t wrap = clicks[i] - before;
            const double wrapAt = static_cast<double>(wrap) / fs;
            if (!xrunBetween(wrapAt - latency - 0.2, wrapAt + 0.05)) {
                const std::pair<double, double> found = extremes(wrap);
                cell.dips.push_back(decibels(found.first));
                cell.bumps.push_back(decibels(found.second));
            }
            ++cell.wraps;
            // The block that wraps (or takes the wrap's seek) runs up to an
            // output latency and a block before it is heard.
            const double from = static_cast<double>(wrap) / fs - latency - 4096.0 / fs - 0.05;
            const double to = static_cast<double>(wrap) / fs + 0.05;
            bool lost = false;
            for (int x = 0; x < recorder->xruns(); ++x) {
                const double at = static_cast<std::int32_t>(recorder->xrunFrame(x) - recorder->firstFrame()) /
                                  static_cast<double>(fs);
                if (at >= from && at < to) {
                    ++cell.xrunsNearWraps;
                    ++cell.xrunsNearWrapsThisRun;
                    lost = true;
                }
            }
            cell.wrapsWithXrun += lost;
        }
        const double stretch = latency + 4096.0 / fs + 0.1;
        cell.windowSeconds = stretch;
        const double loopSeconds = static_cast<double>(clicks.back() - clicks.front()) / fs;
        cell.secondsElsewhere += std::max(0.0, loopSeconds - stretch * static_cast<double>(clicks.size() - 1));
        int inLoop = 0;
        for (int x = 0; x < recorder->xruns(); ++x) {
            const std::size_t at =
                static_cast<std::size_t>(static_cast<std::int32_t>(recorder->xrunFrame(x) - recorder->firstFrame()));
            inLoop += at >= clicks.front() && at <= clicks.back();
        }
        cell.xrunsInLoop += inLoop;
        cell.xrunsElsewhere += std::max(0, inLoop - cell.xrunsNearWrapsThisRun);
    }

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    std::unique_ptr<Recorder> recorder;
    Sequencer* sequencer = nullptr;
    AudioDataTrack* sine = nullptr;
    AudioDataTrack* bursts = nullptr;
    AudioDataTrack* cosine = nullptr;
};

TEST_F(LoopWrap, DISABLED_PeriodsLostDipAndLoopEndAtEveryWrap)
{
    std::vector<double> rates = {0.5, 0.8, 1.0, 1.25, 1.5};
    if (const char* chosen = std::getenv("KORBELT_TIMING_RATES")) {
        rates.clear();
        std::istringstream list(chosen);
        for (std::string item; std::getline(list, item, ',');)
            rates.push_back(std::atof(item.c_str()));
    }
    int wraps = 8;
    if (const char* chosen = std::getenv("KORBELT_LOOP_WRAPS"))
        wraps = std::max(2, std::atoi(chosen));
    constexpr std::size_t phases = std::size(phaseFractions);
    std::vector<Cell> cells(rates.size());
    // Per rate: the wraps at each fraction, then the seeks.
    std::vector<std::array<JoinCell, phases + 1>> joins(rates.size());
    for (std::size_t i = 0; i < rates.size(); ++i) {
        seekRun(rates[i], cells[i], joins[i][phases]);
        if (HasFatalFailure())
            return;
        for (std::size_t p = 0; p < phases && cells[i].steadyStep > 0.0; ++p) {
            phaseRun(rates[i], phaseFractions[p], cells[i], joins[i][p]);
            if (HasFatalFailure())
                return;
        }
        run(rates[i], wraps, cells[i], false);
        if (HasFatalFailure())
            return;
        run(rates[i], wraps, cells[i], true);
        if (HasFatalFailure())
            return;
    }
    std::printf("\nLoop wraps at JACK period %u (%.1f ms), output latency %.1f ms; loop %.3f s\n",
                recorder->period(), recorder->period() * 1000.0 / fs, sequencer->getOutputLatency() * 1000,
                static_cast<double>(loopEndSample - loopStartSample) / fs);
    std::printf("xruns/wrap: in the stretch of each wrap where its block runs and is heard (by chance: at\n"
                "the rate away from the wraps); the loop's xruns in brackets\n");
    std::printf("dip and loop-end error: of the wraps and passes no xrun touched (passes left out in brackets)\n");
    std::printf("%-5s %6s %22s %12s %22s %30s\n", "rate", "wraps", "xruns/wrap (chance)", "wraps lost",
                "dip dB median/worst", "loop-end error ms med/max");
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const Cell& c = cells[i];
        double worstDip = 0.0, worstEnd = 0.0;
        for (double d : c.dips)
            worstDip = std::min(worstDip, d);
        for (double e : c.endErrors)
            worstEnd = std::fabs(e) > std::fabs(worstEnd) ? e : worstEnd;
        const double chance = c.secondsElsewhere > 0.0 ? c.xrunsElsewhere / c.secondsElsewhere * c.windowSeconds : 0.0;
        std::printf("%-5.2f %6d %6.2f (%5.2f) (%4d) %8.0f %% %10.1f %10.1f %12.1f %10.1f (%d)\n", rates[i], c.wraps,
                    c.wraps ? static_cast<double>(c.xrunsNearWraps) / c.wraps : 0.0, chance, c.xrunsInLoop,
                    c.wraps ? 100.0 * c.wrapsWithXrun / c.wraps : 0.0, median(c.dips), worstDip,
                    median(c.endErrors), worstEnd, c.passesWithXrun);
    }
    std::printf("bump: the highest level around each wrap. With the bursts: the onset at the loop start against\n"
                "its straight copy in the same pass, and the tone's dip at each; the burst at a seek's target\n"
                "against the straight bursts' median (seeks measured in brackets). Medians and worst values, dB\n");
    std::printf("%-5s %12s %16s %20s %18s %18s\n", "rate", "bump", "onset at start", "tone dip at onset", "... at its copy",
                "burst at seek");
    const auto farthest = [](const std::vector<double>& v) {
        double worst = 0.0;
        for (double d : v)
            worst = std::fabs(d) > std::fabs(worst) ? d : worst;
        return worst;
    };
    for (std::size_t i = 0; i < rates.size(); ++i) {
        const Cell& c = cells[i];
        std::printf("%-5.2f %6.1f %5.1f %8.1f %7.1f %10.1f %9.1f %9.1f %8.1f %8.1f %5.1f (%zu)\n", rates[i],
                    median(c.bumps), farthest(c.bumps), median(c.onsets), farthest(c.onsets), median(c.onsetDips),
                    farthest(c.onsetDips), median(c.copyDips), farthest(c.copyDips), median(c.seekClicks),
                    farthest(c.seekClicks), c.seekClicks.size());
    }
    std::printf("Joins on a cosine of %.0f Hz: the largest step around each join against steady play's (x);\n"
                "energy above 2 kHz around it, dB of the whole (steady play in brackets); the lowest and the\n"
                "highest level of 128 samples around each wrap, dB. Medians and worst values\n",
                joinHz);
    std::printf("%-5s %-22s %5s %14s %22s %14s %14s\n", "rate", "join", "n", "step", "above 2 kHz", "dip", "bump");
    const auto largest = [](const std::vector<double>& v) {
        return v.empty() ? std::nan("") : *std::max_element(v.begin(), v.end());
    };
    const auto smallest = [](const std::vector<double>& v) {
        return v.empty() ? std::nan("") : *std::min_element(v.begin(), v.end());
    };
    for (std::size_t i = 0; i < rates.size(); ++i) {
        for (std::size_t p = 0; p <= phases; ++p) {
            const JoinCell& j = joins[i][p];
            char what[40];
            if (p < phases)
                std::snprintf(what, sizeof what, "wrap, end %.2f period on", phaseFractions[p]);
            else
                std::snprintf(what, sizeof what, "seek");
            std::printf("%-5.2f %-22s %5zu %6.1f %6.1f %6.1f %6.1f (%5.1f) %6.1f %6.1f %6.1f %6.1f\n", rates[i], what,
                        j.steps.size(), median(j.steps), largest(j.steps), median(j.splatters), largest(j.splatters),
                        cells[i].steadySplatter, median(j.dips), smallest(j.dips), median(j.bumps), largest(j.bumps));
        }
    }
    std::fflush(stdout);
}

// Measures on the JACK server how the play position (the scheduler's clock,
// which moves the cursor and sends the MIDI) follows the audio heard around a
// loop's end, and prints the table:
// - Play from just before the loop end (loop 2 to 4 s): how long after Play
//   the clock starts to run;
// - the loop set again while the wrap at its end is mixed but not yet heard
//   (a new span, the end later, the end earlier, the loop off, off and on),
//   and a seek to 3.997 s with the loop switched off a pass later;
// and in each case how far the clock is from the audio heard (median, 95th
// percentile and largest, in ms of project time, from 0.3 s after the clock
// started on), with the count of 10 ms windows more than 100 ms off.
// The audio says where it is: a sine whose frequency rises 600 Hz a second
// of project time (the stretcher keeps the pitch), measured over 10 ms of
// the recording by its zero crossings; the clock is read on the GUI thread
// against the server's frame clock. Run it as the wrap measurement above:
//   playback_tests --gtest_also_run_disabled_tests --gtest_filter='LoopClock*'
// KORBELT_TIMING_RATES=0.8,1 chooses the rates (0.8, 1, 1.25).
class LoopClock : public LoopWrap {
protected:
    static constexpr double chirpBase = 300.0;   // Hz at 0 s
    static constexpr double chirpSlope = 600.0;  // Hz per second

    void addTracks() override
    {
        const std::string chirp = dir.file("chirp.wav");
        writeWav(chirp, 1, fs, fs * 7, [](int, std::int64_t f) {
            const double t = static_cast<double>(f) / fs;
            const double phase = 2.0 * M_PI * (chirpBase * t + chirpSlope / 2.0 * t * t);
            return static_cast<std::int16_t>(12000 * std::sin(phase));
        });
        ProjectTrack* a = project->importAudio(chirp);
        ASSERT_TRUE(a);
        a->getAudioDataTrack()->setPan(0.0f);
        a->getAudioDataTrack()->setVolume(1.0f);
    }

    struct Reading {
        std::int64_t frame;   // of the recording
        double time;
    };

    struct Outcome {
        double startMs = std::nan("");   // Play or the seek to the clock running
        std::vector<double> errorsMs;    // clock minus audio, one per 10 ms heard
    };

    // Plays, calls change once after `at` seconds of the clock's running
    // (measured from Play), and records for `seconds` more.
    Outcome play(double rate, double loopStart, double loopEnd, double from,
                 const std::function<bool(double clock)>& changeWhen, const std::function<void()>& change,
                 double seconds)
    {
        Outcome outcome;
        sequencer->stop();
        sequencer->clearLoop();
        sequencer->setRate(rate);
        if (loopEnd > loopStart)
            sequencer->setLoop(loopStart, loopEnd);
        sequencer->seek(from);
        recorder->start();
        sequencer->play();
        EXPECT_TRUE(sequencer->isStreamOpen());
        const std::uint32_t playFrame = recorder->now();
        std::vector<Reading> readings;
        bool changed = !change;
        wxStopWatch watch;
        std::int64_t startFrame = -1;
        const auto read = [&] {
            const std::int64_t frame = static_cast<std::int32_t>(recorder->now() - recorder->firstFrame());
            const double time = sequencer->getTime();
            if (recorder->frames() > 0)
                readings.push_back({frame, time});
            if (startFrame < 0 && sequencer->isPlaying() && time != from) {
                startFrame = frame;
                outcome.startMs = static_cast<std::int32_t>(recorder->now() - playFrame) * 1000.0 / fs;
            }
            if (!changed && startFrame >= 0 && changeWhen(time)) {
                change();
                changed = true;
            }
        };
        bool connected = false;
        while (watch.Time() < seconds * 1000) {
            if (!connected)
                connected = recorder->connect("^PortAudio[^:]*:out_[0-9]+$");
            turnEventLoop();
            read();
        }
        sequencer->stop();
        recorder->stop();
        runFor(0.1);
        if (startFrame < 0)
            return outcome;

        // The audio's position every 10 ms of the recording, from 0.3 s after
        // the clock started: the chirp's frequency over 441 samples, from the
        // first to the last upward zero crossing, interpolated. A window over
        // a wrap or a seek, or over a xrun's silence, has crossings that are
        // not evenly spaced, and is left out.
        const std::vector<float>& l = recorder->leftChannel();
        const std::int64_t n = static_cast<std::int64_t>(recorder->frames());
        std::size_t r = 0;
        for (std::int64_t at = startFrame + static_cast<std::int64_t>(0.3 * fs); at + 441 < n; at += 441) {
            std::vector<double> ups;
            for (std::int64_t k = at; k < at + 441; ++k)
                if (l[k] < 0.0f && l[k + 1] >= 0.0f)
                    ups.push_back(static_cast<double>(k) + l[k] / (l[k] - l[k + 1]));
            if (ups.size() < 4)
                continue;
            const double period = (ups.back() - ups.front()) / static_cast<double>(ups.size() - 1);
            bool even = true;
            for (std::size_t i = 1; i < ups.size(); ++i)
                even = even && std::fabs(ups[i] - ups[i - 1] - period) < 0.1 * period;
            if (!even)
                continue;
            const double frequency = fs / period;
            const double audio = (frequency - chirpBase) / chirpSlope;
            const double middle = (ups.front() + ups.back()) / 2.0;
            while (r + 1 < readings.size() && readings[r + 1].frame <= middle)
                ++r;
            if (readings.empty() || readings[r].frame > middle)
                continue;
            outcome.errorsMs.push_back((readings[r].time - audio) * 1000.0);
        }
        return outcome;
    }

    static std::vector<double> chosenRates()
    {
        std::vector<double> rates = {0.8, 1.0, 1.25};
        if (const char* chosen = std::getenv("KORBELT_TIMING_RATES")) {
            rates.clear();
            std::istringstream list(chosen);
            for (std::string item; std::getline(list, item, ',');)
                rates.push_back(std::atof(item.c_str()));
        }
        return rates;
    }

    static void print(const char* what, double rate, const Outcome& o)
    {
        std::vector<double> sizes;
        for (double e : o.errorsMs)
            sizes.push_back(std::fabs(e));
        std::sort(sizes.begin(), sizes.end());
        const double med = median(o.errorsMs);
        const double largest = sizes.empty() ? std::nan("") : sizes.back();
        const double p95 = sizes.empty() ? std::nan("") : sizes[sizes.size() * 95 / 100];
        // A window just over a wrap that the clock took a few ms before the
        // audio reads a loop's length off; a clock a loop away stays so for
        // many windows.
        const auto far = std::count_if(sizes.begin(), sizes.end(), [](double e) { return e > 100.0; });
        std::printf("%-28s %5.2f %10.0f %10.1f %10.1f %10.1f %6zu %6ld\n", what, rate, o.startMs, med, p95, largest,
                    o.errorsMs.size(), static_cast<long>(far));
        std::fflush(stdout);
    }

    static void header()
    {
        std::printf("%-28s %5s %10s %10s %10s %10s %6s %6s\n", "case", "rate", "start ms", "err med", "|err| p95",
                    "|err| max", "n", ">100ms");
    }
};

TEST_F(LoopClock, DISABLED_TheClockFollowsTheAudioAroundTheLoopEnd)
{
    std::printf("\nThe clock against the audio at JACK period %u (%.1f ms); loop 2 to 4 s\n", recorder->period(),
                recorder->period() * 1000.0 / fs);
    header();
    const auto never = [](double) { return false; };
    for (double rate : chosenRates()) {
        for (double from : {3.8, 3.95, 3.97, 3.99}) {
            const std::string what = "play from " + std::to_string(from).substr(0, 4);
            print(what.c_str(), rate, play(rate, 2.0, 4.0, from, never, nullptr, 3.0));
        }
        // While the wrap at 4 s is mixed but not heard: the clock within the
        // output latency of the end.
        const double latency = 0.5 * 0.116 * rate;
        const auto nearEnd = [latency](double clock) { return clock > 4.0 - latency && clock < 4.0; };
        const struct {
            const char* what;
            std::function<void()> change;
        } changes[] = {
            {"loop -> 5..6 near the end", [this] { sequencer->clearLoop(); sequencer->setLoop(5.0, 6.0); }},
            {"end 4 -> 4.5 near the end", [this] { sequencer->setLoop(2.0, 4.5); }},
            {"end 4 -> 3.9 near the end", [this] { sequencer->setLoop(2.0, 3.9); }},
            {"loop off near the end", [this] { sequencer->clearLoop(); }},
            {"loop off and on near end", [this] {
                 sequencer->clearLoop();
                 runFor(0.03);
                 sequencer->setLoop(2.0, 4.0);
             }},
        };
        for (const auto& c : changes)
            print(c.what, rate, play(rate, 2.0, 4.0, 3.5, nearEnd, c.change, 3.3));
        // A seek to 3.997 s, and the loop switched off a pass later.
        bool wrapped = false;
        const auto passLater = [&wrapped](double clock) {
            wrapped = wrapped || clock < 3.0;
            return wrapped && clock > 3.5;
        };
        print("from 3.997, off a pass on", rate,
              play(rate, 2.0, 4.0, 3.997, passLater, [this] { sequencer->clearLoop(); }, 4.5 / rate));
    }
}

} // namespace
