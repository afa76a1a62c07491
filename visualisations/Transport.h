#pragma once
// What the track views use of the open project's playback: the ruler seeks
// with a double click, the ruler panel sets and clears the loop. The main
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
};
