#pragma once
// MIDI output through RtMidi, on the first of its APIs that works: the ALSA
// sequencer, then JACK. On JACK there are no ports until another client
// offers a MIDI input; opening one connects our output to it.

#include "playback/MidiPort.h"

#include <memory>

class RtMidiOut;

class RtMidiPort : public MidiPort {
public:
    // Throws std::runtime_error when no API can be opened at all.
    RtMidiPort();
    ~RtMidiPort() override;

    unsigned portCount() override;
    std::string portName(unsigned port) override;
    void openPort(unsigned port) override;
    void closePort() override;
    void send(const std::vector<unsigned char>& message) override;

    // "ALSA" or "JACK".
    std::string apiName() const;

private:
    std::unique_ptr<RtMidiOut> out;
};
