#pragma once
// The MIDI previews of the panels, keyboards and editors (note-ons and the
// patch chooser's program changes), sent through the open project's
// sequencer; nothing while no sequencer exists. The main window installs it.
//
// GUI thread only.

#include "tracks/MidiPreview.h"

class SequencerMidiPreview : public MidiPreview {
public:
    void sendNoteOn(unsigned char channel, unsigned char velocity, unsigned char note) override;
    void sendProgramChange(unsigned char channel, unsigned char program) override;
};
