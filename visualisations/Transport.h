#pragma once
// What the track views use of the open project's playback: the ruler seeks
// with a double click, the ruler panel sets and clears the loop, the live
// pitch view switches the input's pitch estimation and its threshold. The main
// window implements it over its sequencer, so no view includes the playback
// library.

class Transport {
public:
    virtual ~Transport() = default;

    // Seconds.
    virtual void seek(double seconds) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Plays [start, end] (seconds) over and over until the loop is cleared.
    virtual void setLoop(double start, double end) = 0;
    virtual void clearLoop() = 0;
    // The live pitch estimation of the audio input, and its threshold 0..1.
    virtual void setPitchDetection(bool on) = 0;
    virtual void setYinThreshold(float threshold) = 0;
};
