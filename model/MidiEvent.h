#pragma once
// A playback event. It has no time of its own: the scheduler sends all events
// of one elapsed time window together.

#include <cstdint>

struct MidiEvent {
    enum Kind : std::int32_t { NoteOff = 0, NoteOn = 1, ProgramChange = 2 };

    std::int32_t kind = NoteOff;
    std::uint8_t pitch = 0;      // note events
    std::uint8_t velocity = 0;   // note events; a note off carries the note's velocity too
    std::uint8_t channel = 0;    // 0-15
    std::uint8_t program = 0;    // program change only
};
