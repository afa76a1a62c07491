// Measures on the JACK server how far each MIDI note lands from the click it
// belongs to, after Play, after a seek and after each loop wrap, at the rates
// 0.5, 0.8, 1, 1.25 and 1.5, three runs each, and prints the table (median
// and largest offset per rate and case, notes counted). Its numbers depend on
// how busy the machine is, so it is disabled in the normal runs; run it with
//   playback_tests --gtest_also_run_disabled_tests --gtest_filter='MidiTiming*'
// while a JACK server runs (the test display's). KORBELT_TIMING_RATES=0.8,1
// measures one run at each rate given; KORBELT_TIMING_DUMP=1 prints every
// click and note. It checks the goal: from 0.5 s after Play, a seek or a wrap
// on, every note within one JACK period plus one scheduler tick of its click.

#include "model/MidiEvent.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "playback/Sequencer.h"
#include "playback/tests/ClickSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace audiotest;
using namespace playbacktest;

namespace {

// A click every half second and a note on every click, whose pitch tells its
// position. In each stretch of playback (after Play, after a seek, each pass
// of the loop) the n-th click heard is the n-th position played, and its
// note is paired with it: a note that strays by a quarter of a second would
// be nearer a neighbouring click. (After the vocoder a click's sign or shape
// would not tell which it is.)
constexpr double spacing = 0.5;
constexpr int positions = 24;

// Where each run plays: from 0 after Play, from 5 s after a seek, and a loop
// from 8.99 s to 10.55 s entered by a seek and wrapped four times. Clicks and
// notes lie only where the run listens, half a second or more before it
// leaves: audio from before a seek or from past the loop end that still
// sounds after it holds no click to be counted for the new place.
// The loop starts 10 ms before its first click: the loop start's first
// 256 samples fade in over what follows the loop end, and a click right at
// the start, softened so and smeared by the vocoder, would fall under the
// recorder's threshold at some rates.
constexpr double playFrom = 0.0, seekTo = 5.0, loopStart = 8.99, loopEnd = 10.55;
constexpr double segmentLength = 3.0;   // project seconds played after Play and after the seek
constexpr int wraps = 4;
// Notes this long after their segment's start are held to the goal.
constexpr double settled = 0.5;

double segmentEnd(double start)
{
    return start == loopStart ? loopEnd : start + segmentLength;
}

bool clicked(int k)
{
    const double at = k * spacing;
    for (double start : {playFrom, seekTo, loopStart})
        if (at >= start - 1e-9 && at < segmentEnd(start) - 0.5 + 1e-9)
            return true;
    return false;
}

enum Case { AfterPlay, AfterSeek, AfterWrap, caseCount };
const char* const caseNames[caseCount] = {"after Play", "after seek", "after wrap"};

struct Segment {
    Case kind;   // caseCount: not measured
    double start;
    std::uint32_t frame;   // recorder's frame when the engine was told, or was about to wrap
};

struct Offsets {
    std::vector<double> settled;   // seconds, note minus click, from settled on
    std::vector<double> first;     // the notes before that
    int unmatched = 0;
};

std::string describe(std::vector<double> v)
{
    if (v.empty())
        return "      -                ";
    std::sort(v.begin(), v.end());
    const double median = v[v.size() / 2];
    double worst = 0.0;
    for (double x : v)
        if (std::fabs(x) > std::fabs(worst))
            worst = x;
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f %7.1f  (%3zu)", median * 1000, worst * 1000, v.size());
    return text;
}

class MidiTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder = std::make_unique<JackRecorder>();
        if (!recorder->ok())
            GTEST_SKIP() << "no JACK server";
        host.projectDir = dir.path();
        project = clickTrackProject(dir.file("clicks.wav"), [](std::int64_t f) {
            const std::int64_t step = static_cast<std::int64_t>(spacing * 44100);
            return f % step < 32 && clicked(static_cast<int>(f / step));
        });
        ASSERT_NE(project->getAudioTrack(0), nullptr);

        sequencer = new Sequencer;
        sequencer->setProject(project.get());
        std::string failure;
        ASSERT_TRUE(playIntoRecorder(*sequencer, *recorder, failure)) << failure;
        sequencer->setEventSource([](double start, double duration) {
            std::vector<MidiEvent> events;
            auto add = [&](int kind, int k) {
                if (!clicked(k))
                    return;
                MidiEvent e;
                e.kind = kind;
                e.pitch = static_cast<std::uint8_t>(40 + k % positions);
                e.velocity = 100;
                events.push_back(e);
            };
            for (int k = static_cast<int>(std::ceil((start - 0.1) / spacing)); k * spacing < start + duration; ++k) {
                if (k * spacing + 0.1 >= start && k * spacing + 0.1 < start + duration)
                    add(MidiEvent::NoteOff, k);
                if (k * spacing >= start && k * spacing < start + duration)
                    add(MidiEvent::NoteOn, k);
            }
            return events;
        });
    }

    void TearDown() override
    {
        if (sequencer)
            sequencer->Close();
        project.reset();
    }

    bool playingPast(double seconds) { return sequencer->isPlaying() && sequencer->getTime() >= seconds; }

    // One run at this rate: Play from 0, a seek to 5 s, a seek into the loop
    // and four wraps; the offsets are added to the table of the rate.
    void run(double rate, std::map<double, Offsets[caseCount]>& table)
    {
        sequencer->stop();
        sequencer->clearLoop();
        sequencer->seek(playFrom);
        sequencer->setRate(rate);
        std::vector<Segment> segments;
        recorder->reset();

        segments.push_back({AfterPlay, playFrom, recorder->now()});
        sequencer->play();
        ASSERT_TRUE(sequencer->isStreamOpen());
        ASSERT_TRUE(recorder->connectAudioFrom("^PortAudio[^:]*:out_[0-9]+$"));
        ASSERT_TRUE(runUntil([&] { return playingPast(playFrom + segmentLength); }));

        segments.push_back({AfterSeek, seekTo, recorder->now()});
        sequencer->seek(seekTo);
        ASSERT_TRUE(runUntil([&] { return playingPast(seekTo + segmentLength); }));

        sequencer->setLoop(loopStart, loopEnd);
        segments.push_back({AfterSeek, loopStart, recorder->now()});
        sequencer->seek(loopStart);
        int seen = 0;
        double last = loopStart;
        // The tick that wraps sweeps the notes off before it returns, while
        // the new pass may already sound: the wrap's frame is taken when the
        // clock is seen a quarter of a second before the loop end, between
        // the pass's last click and the next pass's first.
        const double wrapAt = loopEnd - 0.25;
        std::uint32_t wrapFrame = 0;
        bool atWrap = false;
        ASSERT_TRUE(runUntil(
            [&] {
                const double now = sequencer->getTime();
                if (!atWrap && sequencer->isPlaying() && now >= wrapAt) {
                    atWrap = true;
                    wrapFrame = recorder->now();
                }
                // The clock going back a second is a wrap.
                if (now < last - 1.0) {
                    segments.push_back({++seen <= wraps ? AfterWrap : caseCount, loopStart,
                                        atWrap ? wrapFrame : recorder->now()});
                    atWrap = false;
                }
                last = now;
                return seen > wraps;
            }));
        sequencer->stop();
        runFor(100);

        if (std::getenv("KORBELT_TIMING_DUMP")) {
            for (const Segment& s : segments)
                std::printf("segment %d start %.2f frame %u\n", s.kind, s.start, s.frame);
            for (int c = 0; c < recorder->clicks(); ++c)
                std::printf("click %u\n", recorder->click(c));
            for (int i = 0; i < recorder->notes(); ++i)
                std::printf("note %u %02x %d\n", recorder->note(i).frame, recorder->note(i).status,
                            recorder->note(i).pitch);
        }

        const double fs = recorder->sampleRate();
        // The clicks heard in each segment, in order.
        std::vector<std::vector<std::uint32_t>> heard(segments.size());
        for (int c = 0; c < recorder->clicks(); ++c) {
            const std::uint32_t frame = recorder->click(c);
            for (std::size_t i = segments.size(); i-- > 0;)
                if (static_cast<std::int32_t>(frame - segments[i].frame) >= 0) {
                    heard[i].push_back(frame);
                    break;
                }
        }

        Offsets* rows = table[rate];
        for (int i = 0; i < recorder->notes(); ++i) {
            const JackRecorder::Note& n = recorder->note(i);
            if ((n.status & 0xf0) != 0x90 || n.velocity == 0)
                continue;
            const int k = (n.pitch - 40 + positions) % positions;
            const double position = k * spacing;
            // The segment the note was sent in: the last one told before it
            // arrived whose range holds its position.
            std::size_t segment = segments.size();
            for (std::size_t s = 0; s < segments.size(); ++s)
                if (static_cast<std::int32_t>(n.frame - segments[s].frame) >= 0 &&
                    position >= segments[s].start - 1e-9 && position < segmentEnd(segments[s].start))
                    segment = s;
            if (segment == segments.size())
                continue;
            const Segment& s = segments[segment];
            if (s.kind == caseCount)
                continue;   // the wrap that ended the run
            int expected = 0, index = -1;
            for (int j = 0; j < positions; ++j)
                if (clicked(j) && j * spacing >= s.start - 1e-9 && j * spacing < segmentEnd(s.start)) {
                    if (j == k)
                        index = expected;
                    ++expected;
                }
            Offsets& row = rows[s.kind];
            // A click missed, heard out of its segment, or audio that skipped
            // or repeated would pair the notes with the wrong clicks: the
            // clicks must come one by one at their spacing (within 20 ms).
            const std::vector<std::uint32_t>& own = heard[segment];
            bool regular = static_cast<int>(own.size()) == expected;
            for (std::size_t c = 1; regular && c < own.size(); ++c)
                regular = std::fabs((own[c] - own[c - 1]) / fs - spacing / rate) < 0.02;
            if (index < 0 || !regular) {
                ++row.unmatched;
                continue;
            }
            const double offset = static_cast<std::int32_t>(n.frame - heard[segment][index]) / fs;
            (position - s.start >= settled - 1e-9 ? row.settled : row.first).push_back(offset);
        }
    }

    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
    std::unique_ptr<JackRecorder> recorder;
    Sequencer* sequencer = nullptr;
};

TEST_F(MidiTiming, DISABLED_NoteOffsetsAfterPlaySeekAndEveryWrap)
{
    std::vector<double> rates = {0.5, 0.8, 1.0, 1.25, 1.5};
    int runs = 3;
    if (const char* chosen = std::getenv("KORBELT_TIMING_RATES")) {
        rates.clear();
        std::istringstream list(chosen);
        for (std::string item; std::getline(list, item, ',');)
            rates.push_back(std::atof(item.c_str()));
        runs = 1;
    }
    std::map<double, Offsets[caseCount]> table;
    std::string load;
    {
        std::ifstream in("/proc/loadavg");
        std::getline(in, load);
    }
    for (int r = 0; r < runs; ++r)
        for (double rate : rates) {
            run(rate, table);
            if (HasFatalFailure())
                return;
        }
    std::string loadAfter;
    {
        std::ifstream in("/proc/loadavg");
        std::getline(in, loadAfter);
    }

    const double period = static_cast<double>(recorder->period()) / recorder->sampleRate();
    const double goal = period + Sequencer::tickMilliseconds / 1000.0;
    std::printf("\nMIDI note-on minus its click, ms: median, largest (notes); %d runs per rate\n", runs);
    std::printf("output latency %.1f ms, JACK period %.1f ms, goal %.1f ms; load before %s, after %s\n",
                sequencer->getOutputLatency() * 1000, period * 1000, goal * 1000, load.c_str(),
                loadAfter.c_str());
    std::printf("%-5s | %-43s | %-43s | %-43s\n", "rate", "after Play", "after seek", "after wrap");
    std::printf("%-5s", "");
    for (int c = 0; c < caseCount; ++c)
        std::printf(" | %-21s %-21s", "first note", "from 0.5 s on");
    std::printf("\n");
    for (double rate : rates) {
        std::printf("%-5.2f", rate);
        for (int c = 0; c < caseCount; ++c) {
            const Offsets& row = table[rate][c];
            std::printf(" | %s %s", describe(row.first).c_str(), describe(row.settled).c_str());
            if (row.unmatched)
                std::printf(" [%d unpaired]", row.unmatched);
        }
        std::printf("\n");
    }
    for (double rate : rates)
        for (int c = 0; c < caseCount; ++c) {
            const Offsets& row = table[rate][c];
            EXPECT_EQ(row.unmatched, 0) << "rate " << rate << ' ' << caseNames[c];
            EXPECT_FALSE(row.settled.empty()) << "rate " << rate << ' ' << caseNames[c];
            for (double offset : row.settled)
                EXPECT_LE(std::fabs(offset), goal) << "rate " << rate << ' ' << caseNames[c];
        }
}

} // namespace
