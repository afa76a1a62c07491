#pragma once
// Pitch of one block of the live input: a YIN estimator with an absolute
// threshold on the cumulative-mean-normalised difference function.
//
// Runs on the audio thread: it allocates, locks and logs nothing.

struct YinResult {
    float pitch = 0.0f;          // Hz; 0 when no lag decided
    float aperiodicity = 1.0f;   // the smallest normalised difference found
};

// x must hold at least window + maxLag - 1 samples, where maxLag is
// trunc(2 x sampleRate) / lowest (integer division), or window - 1 when the
// window is shorter than that. highest is not used: the lowest frequency
// alone bounds the search.
YinResult yinPitch(const float* x, int window, int lowest, int highest, float threshold, double sampleRate);

// Samples yinPitch reads for this window, lowest frequency and rate.
int yinInputLength(int window, int lowest, double sampleRate);
