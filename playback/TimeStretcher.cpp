#include "playback/TimeStretcher.h"

#include "lib/meter_noncausal/fft_and_filter.h"
#include "playback/PlaybackRate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float twoPi = static_cast<float>(2.0 * 3.14159265358979323846);

// Weights of the moving average of the flux, oldest first: they rise by about
// 6 % per step, so the recent past counts most.
constexpr float averageWeights[TimeStretcher::averageLength] = {
    0.0102f, 0.0108f, 0.0115f, 0.0122f, 0.0130f, 0.0138f, 0.0146f, 0.0155f, 0.0165f, 0.0175f,
    0.0186f, 0.0198f, 0.0210f, 0.0223f, 0.0237f, 0.0252f, 0.0267f, 0.0284f, 0.0302f, 0.0320f,
    0.0340f, 0.0361f, 0.0384f, 0.0408f, 0.0433f, 0.0460f, 0.0489f, 0.0519f, 0.0551f, 0.0586f,
};

// A flux this far above its weighted average marks a transient.
constexpr float transientOffset = 50.0f;
// Output delay set when the stretched output starts, with and without
// transient detection.
constexpr int latencyWithTransients = 10815;
constexpr int latencyWithoutTransients = 1215;
// Gain of a transient frame, which is windowed twice instead of transformed.
constexpr float transientGain = 0.373f;

} // namespace

TimeStretcher::TimeStretcher(int blockSize_)
    : blockSize(blockSize_), inRingSize(3 * blockSize_), outRingSize(7 * blockSize_),
      minInput(PlaybackRate::projectSamples(blockSize_, PlaybackRate::minimum)),
      maxInput(PlaybackRate::projectSamples(blockSize_, PlaybackRate::maximum)),
      outRead(blockSize_ - 1), outWrite(blockSize_ - 1),
      outLeft(blockSize_), outRight(blockSize_),
      inRingLeft(inRingSize), inRingRight(inRingSize),
      outRingLeft(outRingSize), outRingRight(outRingSize),
      synthPhaseLeft(windowSize), synthPhaseRight(windowSize),
      fftLeft(2 * windowSize), fftRight(2 * windowSize),
      magnitudeLeft(2 * windowSize), magnitudeRight(2 * windowSize),
      phaseLeft(2 * windowSize), phaseRight(2 * windowSize),
      deltaLeft(windowSize), deltaRight(windowSize),
      frameLeft(windowSize), frameRight(windowSize), fadeLeft(fadeLength), fadeRight(fadeLength),
      window(windowSize), omega(windowSize), hann(windowSize),
      analysisLeft(inRingSize + hop), analysisRight(inRingSize + hop),
      transientCopy(2 * windowSize), onsetFrame(2 * windowSize),
      flux(fluxRingSize), fluxAverage(markCount), onsetSpectra(2 * windowSize)
{
    const float points = static_cast<float>(windowSize + 1);
    for (int i = 0; i < windowSize; ++i) {
        const float phase = twoPi * static_cast<float>(i + 1) / points;
        hann[i] = 0.5f * (1.0f - std::cos(phase));
        window[i] = std::sqrt(0.5f * (1.0f - std::cos(phase)));
        omega[i] = static_cast<float>(hop) * twoPi * static_cast<float>(i) / static_cast<float>(windowSize);
    }
}

int TimeStretcher::inWrap(int i) const
{
    i %= inRingSize;
    return i < 0 ? i + inRingSize : i;
}

int TimeStretcher::outWrap(int i) const
{
    i %= outRingSize;
    return i < 0 ? i + outRingSize : i;
}

int TimeStretcher::markWrap(int i)
{
    i %= markCount;
    return i < 0 ? i + markCount : i;
}

int TimeStretcher::getInputBacklog() const
{
    return inWrap(inWrite - inRead);
}

int TimeStretcher::getOutputBacklog() const
{
    return outWrap(outWrite - outRead);
}

double TimeStretcher::heldInput() const
{
    if (latency == 0)
        return 0.0;
    // Counted from frame start to frame start, the backlogs would put the
    // read head W / 2 x (1 - n / N) input samples early: a frame lays W input
    // samples down as W output samples, so what sounds at the read head comes
    // from the middle of the frames over it, half a window into each. (Left
    // out, that would put a click 9 ms of output before the count at half
    // speed and 7 ms after it at 1.5; with it, a click comes out 2 to 3.5 ms
    // after it at every ratio.)
    const double ratio = inputRatio;
    return getInputBacklog() + ratio * getOutputBacklog() - windowSize / 2.0 * (1.0 - ratio);
}

float TimeStretcher::effectiveRate(float s) const
{
    const float P = (30.0f * s - 1.0f) * static_cast<float>(hop) + static_cast<float>(windowSize);
    return s * P / (P + static_cast<float>(hop * timeDebt));
}

int TimeStretcher::framesToAdvance(int c, float r, float pos) const
{
    const float p = pos + static_cast<float>(hop) / r;
    if (p < static_cast<float>(c * hop))
        return -1;
    int F = 0;
    while (p > static_cast<float>((c + F + 1) * hop))
        ++F;
    return F;
}

float TimeStretcher::princarg(float x)
{
    return x - twoPi * std::floor((x + twoPi / 2.0f) / twoPi);
}

void TimeStretcher::clearOutput()
{
    std::fill(outLeft.begin(), outLeft.end(), 0.0f);
    std::fill(outRight.begin(), outRight.end(), 0.0f);
}

int TimeStretcher::acceptInput(int n, int& valid)
{
    valid = n;
    if (n < minInput || n > maxInput) {
        refused.fetch_add(1, std::memory_order_relaxed);
        n = n < minInput ? minInput : maxInput;
        valid = std::clamp(valid, 0, n);
    }
    return n;
}

TimeStretcher::Output TimeStretcher::process(float* left, float* right, int n)
{
    const int N = blockSize;
    int valid;
    n = acceptInput(n, valid);
    refilling = false;
    if (refilled) {
        // The first frames fade in over W - hop output samples from the first
        // frame's start; the lead-in put the seek's position a window in.
        outRead = outWrap(outRead + windowSize);
        refilled = false;
    }

    if (bypasses(n)) {
        for (int i = 0; i < N; ++i) {
            left[i] *= 0.5f;
            right[i] *= 0.5f;
        }
        latency = 0;
        if (bypassBlocks <= 9) {
            ++bypassBlocks;
        } else if (bypassBlocks == 10) {
            // The next stretch starts from silence, latencyTarget samples deep.
            bypassBlocks = 11;
            timeDebt = 0;
            outRead = outWrap(outWrite - latencyTarget);
            for (int i = 1; i <= latencyTarget; ++i) {
                outRingLeft[outWrap(outRead + i)] = 0.0f;
                outRingRight[outWrap(outRead + i)] = 0.0f;
            }
        }
        fadeOutHeld(left, right);
        return {left, right};
    }

    stretch(left, right, n, valid);
    controlOutput();
    latency = getInputBacklog() + getOutputBacklog();
    fadeOutHeld(outLeft.data(), outRight.data());
    return {outLeft.data(), outRight.data()};
}

void TimeStretcher::stretch(const float* left, const float* right, int n, int valid)
{
    const int N = blockSize;
    rateOneBlocks = n == N ? rateOneBlocks + 1 : 0;
    bypassBlocks = 0;
    inputRatio = static_cast<float>(n) / static_cast<float>(N);
    latencyTarget = detectTransients ? latencyWithTransients : latencyWithoutTransients;

    const float s = static_cast<float>(N) / static_cast<float>(n);

    // The last hop already consumed stays in the ring as the start of the
    // next analysis buffer, so the new block must fit beside both.
    const int room = inRingSize - hop - getInputBacklog();
    if (n > room) {
        refused.fetch_add(1, std::memory_order_relaxed);
        n = room;
        valid = std::min(valid, n);
    }
    writeInput(left, right, n, valid);

    const int B = getInputBacklog() + hop;
    for (int j = 0; j < B; ++j) {
        const int slot = inWrap(inRead - hop + 1 + j);
        analysisLeft[j] = inRingLeft[slot];
        analysisRight[j] = inRingRight[slot];
    }
    const int d = windowSize < B ? (B - windowSize) / hop : 0;

    int c;
    if (d >= 1) {
        c = 0;
        if (detectTransients) {
            detectOnsets(d, analysisLeft, analysisRight, B);
            markTransients();
        }
        markPos = markWrap(markPos - 1);
    } else {
        c = 1;
    }

    while (c <= d) {
        int F;
        float f;
        if (transientMarks[markWrap(markPos - 1)]) {
            // The frame after a transient is analysed one hop later, whatever the ratio.
            F = 0;
            f = static_cast<float>(hop);
        } else {
            float r = effectiveRate(s);
            // A debt larger than the frames can pay back would stop the
            // analysis position for good; the plain ratio moves it on.
            if (!(r > 0.0f) || !std::isfinite(r))
                r = s;
            f = static_cast<float>(hop) / r;
            F = framesToAdvance(c, r, analysisPos);
        }
        frameAdvance = F;
        if (F + c + 1 > d) {
            markPos = markWrap(markPos + F + 1);
            break;
        }
        analysisPos += f;
        idealPos += static_cast<float>(hop) / s;
        markPos = markWrap(markPos + F + 1);
        timeDebt = static_cast<int>(std::round(s * (idealPos - analysisPos) / static_cast<float>(hop)));

        c += F;
        if (F >= 0)
            loadFrame(c);
        c += 1;

        // The phase advance spans every hop from the frame analysed last,
        // including the hops a previous call skipped when it ended.
        int span = F;
        if (F >= 0) {
            span += carriedAdvance;
            carriedAdvance = 0;
        }
        if (transientMarks[markWrap(markPos - 1)])
            passTransient();
        else
            vocode(F, span);
        overlapAdd();
        spectrumIndex = 1 - spectrumIndex;
        outWrite = outWrap(outWrite + hop);
    }

    // A = (c + F) hops includes the frames the last F would have skipped: the
    // next call's first frame lies that much further on.
    if (d >= 1)
        carriedAdvance += frameAdvance;
    const int A = (c + frameAdvance) * hop;
    analysisPos -= static_cast<float>(A);
    idealPos -= static_cast<float>(A);
    if (d > 0)
        inRead = inWrap(inRead + A);
}

bool TimeStretcher::peekOutput(float* left, float* right, int count) const
{
    count = std::clamp(count, 0, static_cast<int>(fadeLeft.size()));
    const bool held = primed && latency > 0;
    for (int i = 0; i < count; ++i) {
        const int j = outWrap(outRead + 1 + i);
        left[i] = held ? outRingLeft[j] * 0.5f : 0.0f;
        right[i] = held ? outRingRight[j] * 0.5f : 0.0f;
    }
    return held;
}

void TimeStretcher::fadeFrom(const float* left, const float* right)
{
    std::copy(left, left + fadeLength, fadeLeft.begin());
    std::copy(right, right + fadeLength, fadeRight.begin());
    fadePending = true;
}

void TimeStretcher::restart(int n, bool fadeOut)
{
    // What would have sounded next is kept for the fade-out. In bypass and
    // before the output has started nothing is held.
    fadePending = fadeOut && peekOutput(fadeLeft.data(), fadeRight.data(), fadeLength);
    refilled = false;

    for (std::vector<float>* v : {&inRingLeft, &inRingRight, &outRingLeft, &outRingRight, &synthPhaseLeft,
                                  &synthPhaseRight, &magnitudeLeft, &magnitudeRight, &phaseLeft, &phaseRight,
                                  &deltaLeft, &deltaRight, &frameLeft, &frameRight, &flux, &fluxAverage,
                                  &onsetSpectra})
        std::fill(v->begin(), v->end(), 0.0f);
    std::fill(fftLeft.begin(), fftLeft.end(), 0.0);
    std::fill(fftRight.begin(), fftRight.end(), 0.0);
    transientMarks.reset();
    analysisPos = 0.0f;
    idealPos = 0.0f;
    timeDebt = 0;
    frameAdvance = 0;
    carriedAdvance = 0;
    spectrumIndex = 0;
    fluxRead = 0;
    fluxWrite = averageLength - 1;
    markPos = 0;
    markCursor = 0;
    onsetSpectrumIndex = 0;
    inRead = inWrite;
    // The first frame is read from its first sample.
    outRead = outWrap(outWrite - 1);
    latency = 0;
    steadyOutput = false;
    // A bypass that follows sets the silent start of a later stretch up, as
    // after any run of stretched blocks.
    bypassBlocks = std::min(bypassBlocks, 10);
    if (n == blockSize)
        rateOneBlocks = 10;
    refilling = !bypasses(n);
    refillsLeft = maxRefills;
}

void TimeStretcher::refill(const float* left, const float* right, int n)
{
    int valid;
    n = acceptInput(n, valid);
    if (refillsLeft > 0)
        --refillsLeft;
    stretch(left, right, n, valid);
    primed = true;
    refilled = true;
    latency = getInputBacklog() + getOutputBacklog();
}

int TimeStretcher::leadIn(int n) const
{
    // The first frame begins a hop before the lead-in; the output reaches
    // full strength once a window's worth of frames overlaps, W - hop output
    // samples after the first frame's start, and the first block after the
    // refill is read from W output samples on. The centre of the frame that
    // lies there, W / 2 output samples into it, is W / 2 x n / N input
    // samples past the frames' start: the seek's position, less a hop to
    // spare. (The first frames, transients at the onset from silence, take
    // the analysis on a hop per frame whatever the ratio: at half speed that
    // alone would put the seek's position 3 ms of project time past the read
    // head.)
    const long halfWindow = windowSize / 2;
    return static_cast<int>(halfWindow + halfWindow * n / blockSize);
}

void TimeStretcher::fadeOutHeld(float* left, float* right)
{
    if (!fadePending)
        return;
    crossFade(fadeLeft.data(), left, left, 0, fadeLength);
    crossFade(fadeRight.data(), right, right, 0, fadeLength);
    fadePending = false;
}

float TimeStretcher::fadeOutGain(int i, int length)
{
    return 0.5f + 0.5f * std::cos(twoPi / 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(length));
}

void TimeStretcher::crossFade(const float* old, const float* fresh, float* into, int from, int count, int length)
{
    for (int i = 0; i < count; ++i)
        into[i] = fresh[i] + fadeOutGain(from + i, length) * (old[i] - fresh[i]);
}

void TimeStretcher::writeInput(const float* left, const float* right, int n, int valid)
{
    for (int i = 0; i < n; ++i) {
        const int slot = inWrap(inWrite + 1 + i);
        inRingLeft[slot] = i < valid ? left[i] : 0.0f;
        inRingRight[slot] = i < valid ? right[i] : 0.0f;
    }
    inWrite = inWrap(inWrite + n);
}

void TimeStretcher::loadFrame(int c)
{
    const float* l = analysisLeft.data() + c * hop;
    const float* r = analysisRight.data() + c * hop;
    for (int k = 0; k < windowSize; ++k) {
        fftLeft[2 * k] = window[k] * l[k];
        fftLeft[2 * k + 1] = 0.0;
        fftRight[2 * k] = window[k] * r[k];
        fftRight[2 * k + 1] = 0.0;
    }
}

void TimeStretcher::passTransient()
{
    const int current = spectrumIndex * windowSize;
    if (!transientMarks[markPos]) {
        // The transient ends here: the next vocoded frame continues from this
        // frame's phases.
        std::vector<double>* buffers[2] = {&fftLeft, &fftRight};
        std::vector<float>* phases[2] = {&phaseLeft, &phaseRight};
        for (int channel = 0; channel < 2; ++channel) {
            std::copy(buffers[channel]->begin(), buffers[channel]->end(), transientCopy.begin());
            fft(transientCopy, -1);
            ++transforms;
            for (int k = 0; k <= windowSize / 2; ++k)
                (*phases[channel])[current + k] =
                    static_cast<float>(std::atan2(transientCopy[2 * k + 1], transientCopy[2 * k]));
        }
    }
    for (int k = 0; k < windowSize; ++k) {
        frameLeft[k] = static_cast<float>(fftLeft[2 * k]) * window[k] * transientGain;
        frameRight[k] = static_cast<float>(fftRight[2 * k]) * window[k] * transientGain;
    }
}

void TimeStretcher::vocode(int F, int span)
{
    if (F < 0)
        spectrumIndex = 1 - spectrumIndex;   // the previous frame's spectrum is current again
    const int current = spectrumIndex * windowSize;
    const int previous = (1 - spectrumIndex) * windowSize;
    const float advances = static_cast<float>(span + 1);

    std::vector<double>* buffers[2] = {&fftLeft, &fftRight};
    std::vector<float>* magnitudes[2] = {&magnitudeLeft, &magnitudeRight};
    std::vector<float>* phases[2] = {&phaseLeft, &phaseRight};
    std::vector<float>* deltas[2] = {&deltaLeft, &deltaRight};
    std::vector<float>* synthPhases[2] = {&synthPhaseLeft, &synthPhaseRight};
    std::vector<float>* frames[2] = {&frameLeft, &frameRight};

    for (int channel = 0; channel < 2; ++channel) {
        std::vector<double>& buffer = *buffers[channel];
        float* magnitude = magnitudes[channel]->data();
        float* phase = phases[channel]->data();
        float* delta = deltas[channel]->data();
        float* synthPhase = synthPhases[channel]->data();
        if (F >= 0) {
            fft(buffer, -1);
            ++transforms;
        }
        for (int k = 0; k <= windowSize / 2; ++k) {
            if (F >= 0) {
                const double re = buffer[2 * k];
                const double im = buffer[2 * k + 1];
                const float phi = static_cast<float>(std::atan2(im, re));
                magnitude[current + k] = static_cast<float>(std::sqrt(re * re + im * im));
                phase[current + k] = phi;
                const float change = phi - phase[previous + k];
                if (span == 0) {
                    delta[k] = change;
                } else {
                    const float expected = advances * omega[k];
                    delta[k] = (princarg(change - expected) + expected) / advances;
                }
            }
            synthPhase[k] = princarg(synthPhase[k] + delta[k]);
            const float M = magnitude[current + k];
            const float re = M * std::cos(synthPhase[k]);
            const float im = M * std::sin(synthPhase[k]);
            buffer[2 * k] = re;
            buffer[2 * k + 1] = im;
            if (k > 0 && k < windowSize / 2) {
                buffer[2 * (windowSize - k)] = re;
                buffer[2 * (windowSize - k) + 1] = -im;
            }
        }
        fft(buffer, 1);
        ++transforms;
        float* frame = frames[channel]->data();
        const float scale = static_cast<float>(2 * windowSize);
        for (int l = 0; l < windowSize; ++l)
            frame[l] = static_cast<float>(buffer[2 * l]) * window[l] / scale;
    }
}

// Every frame lands at the write position, one hop after the frame before it,
// also across calls. (Placed by the previous call's frame advance, the first
// frame of a call would be doubled or dropped at some block boundaries at
// rates above 1, an audible flutter.)
void TimeStretcher::overlapAdd()
{
    if (frameObserver)
        frameObserver(frameObserverContext, outWrite);
    for (int l = 0; l < windowSize; ++l) {
        const int slot = outWrap(outWrite + l);
        outRingLeft[slot] += frameLeft[l];
        outRingRight[slot] += frameRight[l];
    }
}

void TimeStretcher::controlOutput()
{
    const int N = blockSize;
    const int L = getOutputBacklog();
    const int ready = N + latencyWithoutTransients;
    steadyOutput = primed && L >= ready;
    if (steadyOutput && L < 6 * N) {
        readOutput();
    } else if (L >= 6 * N) {
        outRead = outWrap(outRead + windowSize);   // too far behind: skip ahead
        readOutput();
    } else if (primed) {
        outRead = outWrap(outRead - (ready - L));
        readOutput();
    } else if (L > latencyTarget) {
        const int Y = N + latencyTarget - L;
        for (int k = 0; k < N; ++k) {
            if (k < Y) {
                outLeft[k] = 0.0f;
                outRight[k] = 0.0f;
            } else {
                const int slot = outWrap(outRead + 1 + k - Y);
                outLeft[k] = outRingLeft[slot];
                outRight[k] = outRingRight[slot];
            }
        }
        primed = true;
        outRead = outWrap(outRead + L - latencyTarget);
    } else {
        clearOutput();
    }
}

void TimeStretcher::readOutput()
{
    const int N = blockSize;
    for (int i = 0; i < N; ++i) {
        const int j = outWrap(outRead + 1 + i);
        const int old = outWrap(j - N);
        outLeft[i] = outRingLeft[j] * 0.5f;
        outRight[i] = outRingRight[j] * 0.5f;
        outRingLeft[old] = 0.0f;
        outRingRight[old] = 0.0f;
    }
    outRead = outWrap(outRead + N);
}

void TimeStretcher::detectOnsets(int frames, const std::vector<float>& left, const std::vector<float>& right,
                                 int length)
{
    const int valid = std::min({length, static_cast<int>(left.size()), static_cast<int>(right.size())});
    for (int i = 1; i <= frames; ++i) {
        for (int n = 0; n < windowSize; ++n) {
            const int t = hop * i + n;
            onsetFrame[2 * n] = t < valid ? 0.5f * (hann[n] * left[t] + hann[n] * right[t]) : 0.0f;
            onsetFrame[2 * n + 1] = 0.0;
        }
        fft(onsetFrame, -1);
        ++transforms;
        fluxWrite = (fluxWrite + 1) % fluxRingSize;
        float& value = flux[fluxWrite];
        value = 0.0f;
        float* current = onsetSpectra.data() + onsetSpectrumIndex * windowSize;
        const float* previous = onsetSpectra.data() + (1 - onsetSpectrumIndex) * windowSize;
        for (int k = 0; k < windowSize; ++k) {
            const double re = onsetFrame[2 * k];
            const double im = onsetFrame[2 * k + 1];
            const float m = static_cast<float>(std::sqrt(std::sqrt(re * re + im * im)));
            current[k] = m;
            value += std::max(0.0f, m - previous[k]);
        }
        onsetSpectrumIndex = 1 - onsetSpectrumIndex;
    }
}

void TimeStretcher::markTransients()
{
    int count = fluxWrite - fluxRead;
    if (count < 0)
        count += fluxRingSize;
    float v[fluxRingSize];
    for (int j = 0; j < count; ++j)
        v[j] = flux[(fluxRead + j) % fluxRingSize];
    for (int i = averageLength - 1; i < count; ++i) {
        const int c = markWrap(i + markPos - (averageLength - 1));
        markCursor = c;
        float a = 0.0f;
        for (int m = 0; m < averageLength; ++m)
            a += averageWeights[m] * v[i - (averageLength - 1) + m];
        fluxAverage[c] = a;
        transientMarks[c] = flux[(fluxRead + averageLength) % fluxRingSize] >= a + transientOffset;
        fluxRead = (fluxRead + 1) % fluxRingSize;
    }
}
