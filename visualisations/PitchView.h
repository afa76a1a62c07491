#pragma once
// A visualisation that shows the live input pitch while the project plays
// (the live pitch view of a MIDI track). The track holding it hands it every
// estimate the playback engine makes, from Track::setPlayCursor, and
// repaints itself afterwards; the view only takes the value.
//
// Runs on the GUI thread.

class PitchView {
public:
    virtual ~PitchView() = default;

    // seconds: the play position of the estimate; hertz: the pitch, always
    // above 0 (an estimate of no pitch never reaches the view).
    virtual void addPitch(double seconds, double hertz) = 0;
};
