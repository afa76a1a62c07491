#pragma once
// The one sample rate of a project: imports accept only it, the audio callback
// and the views count samples on its axis, and the meter analysis reads at it.

constexpr int projectSampleRate = 44100;   // Hz
