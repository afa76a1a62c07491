#pragma once
// The MIDI output the sequencer sends to: a list of ports by name, one of
// which is open. RtMidiPort is the real one; tests use a recording fake.
//
// Threads: GUI thread only. Failures throw std::runtime_error (RtMidi's
// errors are turned into it) with the library's message.

#include <string>
#include <vector>

class MidiPort {
public:
    virtual ~MidiPort() = default;
    virtual unsigned portCount() = 0;
    virtual std::string portName(unsigned port) = 0;
    virtual void openPort(unsigned port) = 0;
    virtual void closePort() = 0;
    virtual void send(const std::vector<unsigned char>& message) = 0;
};
