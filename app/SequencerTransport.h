#pragma once
// The views' Transport over the open project's sequencer. The main window
// points it at the sequencer it makes and clears it before the sequencer
// closes.

#include "visualisations/Transport.h"

class Sequencer;

class SequencerTransport : public Transport {
public:
    void setSequencer(Sequencer* newSequencer) { sequencer = newSequencer; }
    Sequencer* getSequencer() const { return sequencer; }

    void seek(double seconds) override;
    void stop() override;
    bool isPlaying() const override;
    void setLoop(double start, double end) override;
    void clearLoop() override;
    void setPitchDetection(bool on) override;
    void setYinThreshold(float threshold) override;

private:
    Sequencer* sequencer = nullptr;
};
