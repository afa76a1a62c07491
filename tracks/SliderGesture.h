#pragma once
// A gesture on a panel's value slider (a drag, a key, a click beside the
// thumb): it opens at its first scroll event and ends with the
// wxEVT_SCROLL_CHANGED that every gesture ends with. The values on the way
// take effect at once, but the gesture is an edit only when it ends away from
// the value it started at: a thumb moved away and back changes nothing a save
// records. One per slider; GUI thread only.

class wxScrollEvent;

class SliderGesture {
public:
    // current: the controlled value before this event; value: the one the
    // event sets. True when the event ends the gesture away from where it
    // began.
    bool endsAnEdit(float current, float value, const wxScrollEvent& event);

private:
    bool open = false;
    float start = 0.0f;
};
