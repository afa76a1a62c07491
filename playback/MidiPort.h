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
    // What the user is told when the output lists no port at all (a JACK
    // server with no MIDI synthesizer attached lists none): the MIDI dialog
    // shows the first beside its empty list, Play warns with the second.
    static constexpr const char* noPortNote =
        "No MIDI output port found. Start a synthesizer or connect a MIDI device, then open this dialog again.";
    static constexpr const char* noPortMessage =
        "No MIDI output port found: the MIDI tracks play without sound. Start a synthesizer or connect a MIDI "
        "device, then choose it in Preferences > MIDI.";
    // Play's warning when ports are listed but none is open (a synthesizer
    // started after the program, or every port failed to open).
    static constexpr const char* noPortChosenMessage =
        "No MIDI output port is chosen: the MIDI tracks play without sound. Choose a port in Preferences > MIDI.";

    virtual ~MidiPort() = default;
    virtual unsigned portCount() = 0;
    virtual std::string portName(unsigned port) = 0;
    virtual void openPort(unsigned port) = 0;
    virtual void closePort() = 0;
    virtual void send(const std::vector<unsigned char>& message) = 0;
};
