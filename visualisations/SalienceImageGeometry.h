#pragma once
// The salience image's arithmetic, free of windows: which times and
// frequencies a track's paint asks the salience store for, how the two
// sliders map onto the store's parameters, and how a chooser's answer becomes
// an input track.

// The frequency (Hz) of a MIDI note number, fractional notes included:
// 8.1758 x 2^(note / 12), so note 69 is 440 Hz.
double noteFrequency(double note);

// What one paint of the image asks the store for.
struct SalienceRequest {
    bool valid = false;    // false: nothing to draw (no pixels, empty span)
    double t0 = 0.0;       // seconds, the span start moved back to a whole pixel
    double t1 = 0.0;       // seconds, the span end
    double fLow = 0.0;     // Hz, the lower edge of the lowest note row
    double fHigh = 0.0;    // Hz, the upper edge of the highest note row
};

// For a track width x height pixels showing [spanStart, spanEnd] seconds and
// the notes lowNote..highNote. Columns are whole multiples of the pixel
// duration d = (spanEnd - spanStart) / width from time 0, as on the waveform
// view: t0 = spanStart - fmod(spanStart, d).
SalienceRequest salienceRequest(double spanStart, double spanEnd, int width, int height, int highNote,
                                int lowNote);

// Slider positions (0..100) as the store's parameters: the negative weight
// -p / 100 and the gain p / 50 + 1.
double negWeightOfSlider(int position);
double gainOfSlider(int position);

// The input track a chooser answer selects among count audio tracks: the
// chosen index, and the first track for Cancel or any answer outside the list
// (the title bar's close box included).
int inputIndexOfChoice(int answer, int count);
