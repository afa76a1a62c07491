#pragma once
// Changes the speed of a stereo stream without changing its pitch: a phase
// vocoder with a 1024-sample window and a hop of 192 samples, whose analysis
// frames are skipped or repeated to scale time, and whose transient frames
// (sudden onsets) pass through unprocessed so that attacks stay sharp. Every
// call takes n project samples per channel and gives back exactly blockSize;
// the stretch ratio of the call is blockSize / n. At ratio 1 the input is
// handed back halved (the bypass), with no latency.
//
// Threads: process() and everything it calls run on the audio thread and
// allocate, lock, log and wait for nothing; all buffers, the windows and the
// phase table are made by the constructor. One thread uses an object at a
// time: the sequencer replaces it only while no stream runs.
//
// Rates: n is held to the rate range of PlaybackRate (blockSize x 0.5 to
// blockSize x 1.5 samples). A shorter block is padded with silence and the
// tail of a longer one is dropped, so a caller's error cannot overrun the
// input ring; refusedBlocks() counts such blocks for the caller to report.

#include <atomic>
#include <bitset>
#include <vector>

class TimeStretcher {
public:
    explicit TimeStretcher(int blockSize);

    TimeStretcher(const TimeStretcher&) = delete;
    TimeStretcher& operator=(const TimeStretcher&) = delete;

    struct Output {
        float* left;
        float* right;
    };

    // Stretches n samples of each channel into blockSize samples. In bypass
    // the result is the caller's own buffers, scaled in place; otherwise the
    // stretcher's output buffers, valid until the next call.
    Output process(float* left, float* right, int n);

    // Samples held inside: input backlog plus output backlog; 0 in bypass.
    int getLatency() const { return latency; }
    // Project samples taken in that have not sounded yet, up to the next
    // sample out: the input backlog, and the output backlog, which is output
    // time and so stands for the last block's n / blockSize times as many
    // input samples, counted to the middle of the frames. 0 in bypass, where
    // the rings keep what they held but nothing is waiting in them.
    double heldInput() const;

    // A seek: forgets every sample it holds, so that nothing mixed before the
    // seek sounds after it. With fadeOut the old output fades out as the new
    // fades in, over the first fadeLength samples of the next block (a
    // stretcher that lay idle has nothing worth fading). At ratio 1 (n =
    // blockSize) there is nothing left to pay back, and the bypass starts
    // with the next block.
    // Before a stretched block the caller hands in new material with refill()
    // while wantsRefill(), beginning leadIn(n) samples before the seek's
    // position: the next block's output then begins at the seek's position,
    // at full strength, the frames' fade-in lying before it. That is several
    // blocks of stretching: the sequencer does it on the GUI thread, in a
    // spare stretcher that the audio callback swaps in. A restarted stretcher
    // that gets no refill starts its output from its first frames instead,
    // about a quarter of a second of output earlier than with the refill.
    void restart(int n, bool fadeOut = true);
    bool wantsRefill() const { return refilling && refillsLeft > 0 && getOutputBacklog() < latencyTarget; }
    void refill(const float* left, const float* right, int n);
    int leadIn(int n) const;
    // The next count (at most fadeLength) output samples of each channel as
    // they would sound, without taking them; false (and zeros) when nothing
    // is held (in bypass, or before the output has started).
    bool peekOutput(float* left, float* right, int count) const;
    // Fades these fadeLength samples of each channel (what sounded before a
    // seek) out as the next block's output fades in.
    void fadeFrom(const float* left, const float* right);

    // Where a seek's new material joins what sounded before, the old fades
    // out as the new fades in, over fadeLength samples (0.7 ms), on raised
    // cosines whose gains sum to one: material that runs on in phase across
    // the join passes unchanged, and sustained sound at any other phase
    // turns from old to new in steps no larger than pi / (2 fadeLength) of
    // their difference, besides their own steps (a 220 Hz tone meeting
    // itself in opposite phase steps about 3 times as far as in steady
    // play). An onset at the seek's target fades in over the same samples:
    // a 1.5 ms burst there loses about 1.6 dB. A longer fade would take more
    // of such an onset, a shorter one would click. (A wrap's cross-fade lies
    // before the loop start, and is longer: PlaybackState::wrapFadeLength.)
    // Gain of sample i (0 to length - 1) of what fades out over length
    // samples; what fades in has one less it.
    static float fadeOutGain(int i, int length = fadeLength);
    // Samples from to from + count - 1 of a cross-fade over length samples,
    // one channel, into `into` (which may be either input): old fades out,
    // fresh fades in.
    static void crossFade(const float* old, const float* fresh, float* into, int from, int count,
                          int length = fadeLength);
    // True when process() hands this block back unstretched.
    bool bypasses(int n) const { return n == blockSize && rateOneBlocks == 10; }
    // Zeroes the output buffers once the caller has copied them.
    void clearOutput();

    // Transient detection: on from construction.
    void setDetectTransients(bool on) { detectTransients = on; }

    // The smallest and the largest n process() takes as given.
    int minimumInput() const { return minInput; }
    int maximumInput() const { return maxInput; }
    // Blocks whose n lay outside that range (clamped), since construction.
    unsigned long refusedBlocks() const { return refused.load(std::memory_order_relaxed); }

    // Told the output ring slot at which every synthesis frame begins, for
    // tests that check the frames' spacing. Called on the audio thread.
    using FrameObserver = void (*)(void* context, int slot);
    void setFrameObserver(FrameObserver observer, void* context)
    {
        frameObserver = observer;
        frameObserverContext = context;
    }

    // The time scaling arithmetic.
    float effectiveRate(float s) const;
    int framesToAdvance(int c, float r, float pos) const;
    static float princarg(float x);

    // Transient detection on an analysis buffer of which length samples are
    // valid: one flux value per frame 1..frames, then the marks.
    void detectOnsets(int frames, const std::vector<float>& left, const std::vector<float>& right,
                      int length);
    void markTransients();

    // State, for tests and diagnostics.
    int getRateOneBlocks() const { return rateOneBlocks; }
    int getBypassBlocks() const { return bypassBlocks; }
    int getTimeDebt() const { return timeDebt; }
    int getFrameAdvance() const { return frameAdvance; }
    int getFluxRead() const { return fluxRead; }
    int getFluxWrite() const { return fluxWrite; }
    float getFlux(int slot) const { return flux[slot]; }
    int getMarkPos() const { return markPos; }
    bool isMarked(int index) const { return transientMarks[index]; }
    bool isPrimed() const { return primed; }
    int getOutRead() const { return outRead; }
    int getOutWrite() const { return outWrite; }
    int getLatencyTarget() const { return latencyTarget; }
    int getInputBacklog() const;
    int getOutputBacklog() const;
    // Fourier transforms made since construction: the measure of a block's
    // stretching work.
    unsigned long transformCount() const { return transforms; }

    static constexpr int windowSize = 1024;
    static constexpr int hop = 192;
    static constexpr int fluxRingSize = 120;
    static constexpr int markCount = 90;
    static constexpr int averageLength = 30;
    static constexpr int fadeLength = 32;
    static constexpr int maxRefills = 8;

private:
    // Clamps n to the input range (counting a refused block); the samples
    // past valid are silence.
    int acceptInput(int n, int& valid);
    // One stretched block's input and synthesis frames, without the output.
    void stretch(const float* left, const float* right, int n, int valid);
    // Cross-fades what sounded before a restart into the block's output.
    void fadeOutHeld(float* left, float* right);
    void readOutput();
    void writeInput(const float* left, const float* right, int n, int valid);
    void loadFrame(int c);
    void passTransient();
    void vocode(int F, int span);
    void overlapAdd();
    void controlOutput();
    int inWrap(int i) const;
    int outWrap(int i) const;
    static int markWrap(int i);

    const int blockSize;
    const int inRingSize;
    const int outRingSize;
    const int minInput;
    const int maxInput;
    int latency = 0;
    float inputRatio = 1.0f;   // n / blockSize of the last stretched block
    bool primed = false;
    bool steadyOutput = false;
    int frameAdvance = 0;
    int carriedAdvance = 0;   // hops skipped at the end of the previous call
    float analysisPos = 0.0f;
    float idealPos = 0.0f;
    int inWrite = 0;
    int inRead = 0;
    int outRead;
    int outWrite;
    int spectrumIndex = 0;
    int fluxRead = 0;
    int fluxWrite = averageLength - 1;
    int markPos = 0;
    int markCursor = 0;
    int timeDebt = 0;
    int onsetSpectrumIndex = 0;
    int bypassBlocks = 11;
    int rateOneBlocks = 10;
    bool detectTransients = true;
    int latencyTarget = 10815;
    bool refilling = false;
    int refillsLeft = 0;   // a bound on the work of one preparation
    bool refilled = false;   // the next block's output skips the lead-in's fade-in
    unsigned long transforms = 0;
    bool fadePending = false;   // fadeLeft/fadeRight still to fade out

    std::vector<float> outLeft, outRight;
    std::vector<float> inRingLeft, inRingRight;
    std::vector<float> outRingLeft, outRingRight;
    std::vector<float> synthPhaseLeft, synthPhaseRight;
    std::vector<double> fftLeft, fftRight;
    std::vector<float> magnitudeLeft, magnitudeRight;   // [2][windowSize]
    std::vector<float> phaseLeft, phaseRight;           // [2][windowSize]
    std::vector<float> deltaLeft, deltaRight;
    std::vector<float> frameLeft, frameRight;
    std::vector<float> fadeLeft, fadeRight;   // output held before a restart, faded out after it

    // Made once; the values are those the formulas give in single precision.
    std::vector<float> window;       // analysis window, also the synthesis window
    std::vector<float> omega;        // phase advance of each bin over one hop
    std::vector<float> hann;         // window of the transient detector
    std::vector<float> analysisLeft, analysisRight;  // unconsumed input plus one hop before it
    std::vector<double> transientCopy;   // spectrum of a transient frame, taken from a copy
    std::vector<double> onsetFrame;

    std::vector<float> flux;
    std::vector<float> fluxAverage;
    std::bitset<markCount> transientMarks;
    std::vector<float> onsetSpectra;    // [2][windowSize]

    std::atomic<unsigned long> refused{0};
    FrameObserver frameObserver = nullptr;
    void* frameObserverContext = nullptr;
};
