#pragma once
// The 0..100 sliders of an audio panel and the single-precision values they
// stand for (volume as a gain factor, pan 0 left .. 1 right).

// The slider position showing value: value x 100 rounded to single precision
// and truncated (0.35f shows 35, 0.53f shows 52), kept inside 0..100.
int sliderPosition(float value);

// The value a slider position sets: position / 100 in single precision.
float sliderValue(int position);
