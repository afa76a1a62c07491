/*
 * Passes each Transport call on to the sequencer given to setSequencer. While that pointer is
 * null, commands do nothing and isPlaying reports false.
 */
#include "app/SequencerTransport.h"

#include "playback/Sequencer.h"

void SequencerTransport::seek(double seconds)
{
    if (sequencer)
        sequencer->seek(seconds);
}

void SequencerTransport::stop()
{
    if (sequencer)
        sequencer->stop();
}

bool SequencerTransport::isPlaying() const
{
    return sequencer && sequencer->isPlaying();
}

// start and end reach the sequencer unchanged; no order or range check is made here.
void SequencerTransport::setLoop(double start, double end)
{
    if (sequencer)
        sequencer->setLoop(start, end);
}

void SequencerTransport::clearLoop()
{
    if (sequencer)
        sequencer->clearLoop();
}

void SequencerTransport::setPitchDetection(bool on)
{
    if (sequencer)
        sequencer->setPitchDetection(on);
}

void SequencerTransport::setYinThreshold(float threshold)
{
    if (sequencer)
        sequencer->setYinThreshold(threshold);
}
