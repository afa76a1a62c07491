/*
 * Sends each preview to whatever sequencer Sequencer::getCurrent returns at call time, and drops
 * it without notice when there is none.
 */
#include "app/SequencerMidiPreview.h"

#include "playback/Sequencer.h"

void SequencerMidiPreview::sendNoteOn(unsigned char channel, unsigned char velocity, unsigned char note)
{
    if (Sequencer* sequencer = Sequencer::getCurrent())
        sequencer->sendNoteOn(channel, velocity, note);
}

void SequencerMidiPreview::sendProgramChange(unsigned char channel, unsigned char program)
{
    if (Sequencer* sequencer = Sequencer::getCurrent())
        sequencer->sendProgramChange(channel, program);
}
