#pragma once
// Stand-ins for the sequencer's devices: a MIDI output that records what it
// is sent, and a sequencer whose stream is a manual clock (also for the
// main window's session, through manualSequencers).

#include "playback/MidiPort.h"
#include "playback/Sequencer.h"

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace playbacktest {

class FakeMidi : public MidiPort {
public:
    struct Shared {
        std::vector<std::string> ports;
        std::set<unsigned> failingPorts;
        int failAfterSends = -1;   // sends that succeed before every later one throws
        int openPort = -1;
        std::vector<std::vector<unsigned char>> sent;
    };

    explicit FakeMidi(std::shared_ptr<Shared> shared) : shared(std::move(shared)) {}

    unsigned portCount() override { return static_cast<unsigned>(shared->ports.size()); }
    std::string portName(unsigned port) override { return shared->ports.at(port); }
    void openPort(unsigned port) override
    {
        if (port >= shared->ports.size() || shared->failingPorts.count(port))
            throw std::runtime_error("port " + std::to_string(port) + " is busy");
        shared->openPort = static_cast<int>(port);
    }
    void closePort() override { shared->openPort = -1; }
    void send(const std::vector<unsigned char>& message) override
    {
        if (shared->openPort < 0)
            throw std::runtime_error("no port open");
        if (shared->failAfterSends == 0)
            throw std::runtime_error("refused");
        if (shared->failAfterSends > 0)
            --shared->failAfterSends;
        shared->sent.push_back(message);
    }

    std::shared_ptr<Shared> shared;
};

// A sequencer whose stream opens at once, reports the given output latency
// and runs on a clock the test advances.
class ManualSequencer : public Sequencer {
public:
    explicit ManualSequencer(std::shared_ptr<FakeMidi::Shared> midi, double latency = 0.1)
        : Sequencer(std::make_unique<FakeMidi>(std::move(midi))), latency(latency)
    {
    }

    double clock = 0.0;
    // Added to the clock by every read: a running stream clock moves on
    // between two reads.
    double readStep = 0.0;
    double latency;
    bool streamOpens = true;
    bool open = false;
    int opens = 0;
    int streamTimeReads = 0;

    // One tick after the stream clock moved on by seconds.
    void advance(double seconds)
    {
        clock += seconds;
        tick();
    }

    // One block of the audio callback, at the stream clock as it stands (or
    // with no time, as from a host that gives none).
    void block()
    {
        std::vector<float> output(2 * PlaybackState::blockSize);
        Sequencer::audioCallback(nullptr, output.data(), PlaybackState::blockSize, playbackState(),
                                 timed ? clock : std::nan(""));
    }
    bool timed = true;

    int sweepPauses = 0;
    // Reads of the callback's report that give up, as when the callback is
    // pre-empted inside its write at every try.
    int unreadableReports = 0;

protected:
    bool readTimeline(PlaybackState::Timeline& line) override
    {
        if (unreadableReports > 0) {
            --unreadableReports;
            return false;
        }
        return Sequencer::readTimeline(line);
    }
    double streamTime() override
    {
        ++streamTimeReads;
        if (!open)
            return 0.0;
        clock += readStep;
        return clock;
    }
    bool openStream() override
    {
        if (!streamOpens)
            return false;
        setOutputLatency(latency);
        open = true;
        ++opens;
        return true;
    }
    void closeStream() override { open = false; }
    void sweepPause() override { ++sweepPauses; }
};

// What the project session makes each project's sequencer with, so that the
// window's transport plays on a manual clock with no MIDI port: Play waits
// out the latency until the test advances the clock, however long the
// window's events take.
inline std::function<Sequencer*()> manualSequencers()
{
    return [] { return new ManualSequencer(std::make_shared<FakeMidi::Shared>()); };
}

} // namespace playbacktest
