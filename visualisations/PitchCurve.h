#pragma once
// The arithmetic of the live pitch curve: which analysis frame a pitch
// estimate goes to, where a frame is drawn on a MIDI track's note rows, which
// neighbouring frames are joined, and the threshold a slider position sets.
//
// A frame holds twice the detected pitch in Hz (0 = no pitch); the frames
// run at 44100 / 2048 per second, so 25840 of them cover 1200 s.

constexpr int pitchFrameCount = 25840;
constexpr double pitchFramesPerSecond = 21.533203125;
// An estimate arrives this long after the sound it was made from.
constexpr double pitchEstimateDelay = 0.2;

// The first of the two frames an estimate at seconds fills: the nearest frame
// to seconds - 0.2, at least 0.
int pitchFrameIndex(double seconds);
// True when frames k and k + 1 both lie in the array.
bool pitchFramesFit(int k);
// The note position of a non-zero frame value: 57 + 12 x log2(v / 440), the
// MIDI note of the detected pitch (v / 2).
double pitchFrameNote(float value);
// y of a note position on height pixels with notes low..high shown:
// trunc(height / (high - low + 1) x (high - (note - 0.5))), in double
// precision like the note rows.
int pitchCurveY(double note, int height, int low, int high);
// Whether two successive frames are drawn joined: both hold a pitch and they
// lie less than 2 semitones apart.
bool pitchFramesJoined(float previous, float current);
// The estimation threshold of a slider position 0..50: (50 - p) / 50.
float yinThresholdForSlider(int position);
