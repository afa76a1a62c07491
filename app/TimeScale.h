#pragma once
// Settings of the time scroll bar and zoom slider for a visible span, in
// whole tenths of a second (truncated, but a time a hair below a whole tenth
// by binary rounding counts as that tenth): the scroll range is the project
// length plus 60 s, so the view can run a minute past the end.

struct TimeScaleSettings {
    bool scrollEnabled = false; // false: the scroll bar keeps its old settings
    int position = 0;
    int thumb = 0;
    int range = 0;
    int page = 0;
    int sliderMax = 1;   // the slider runs from 1
    int sliderValue = 1;
    bool valid = false;  // false for non-finite input: change nothing
};

// start, end, length in seconds.
TimeScaleSettings timeScaleSettings(double start, double end, double length);
