#pragma once
// Pitch salience of a mono signal: for every analysis frame and every
// candidate fundamental frequency one non-negative number, large when the
// frame's spectrum holds a harmonic series on that fundamental. Each frame is
// windowed, transformed, whitened band by band on the ERB-rate scale, and the
// salience of a candidate is a weighted sum over its harmonic positions of the
// largest whitened magnitude near each; the half-integer positions between the
// harmonics enter with the negative weight, so they can count against it.
//
// Pure computation: no logging, no threads, nothing thrown of its own but the
// capacity check of calculate. One thread uses an object at a time.

#include <vector>

class VisSalienceFunction {
public:
    // Partials per candidate: the harmonics 1..9 (even k) and the ten
    // half-integer positions below and between them (odd k).
    static constexpr int partialSlots = 20;
    static constexpr int maxPartials = 19;
    static constexpr int bandCount = 60;

    VisSalienceFunction(int sampleRate, int frameLength, int hop, double lowestFrequency, double highestFrequency);
    virtual ~VisSalienceFunction();

    VisSalienceFunction(const VisSalienceFunction&) = delete;
    VisSalienceFunction& operator=(const VisSalienceFunction&) = delete;

    // The salience matrix of signal (sampleCount samples): getFrameCount()
    // rows of candidateFrequencies.size() values, row r for the frame that
    // starts at sample r x hop. Owned by the object, valid until the next
    // calculation. Throws std::invalid_argument when given more candidates
    // than the partial tables hold (getCapacity()), a programming error.
    const double* calculate(const double* signal, int sampleCount, const std::vector<double>& candidateFrequencies,
                            double negWeight, double gain);

    const double* getResult() const { return result.empty() ? nullptr : result.data(); }
    const double* getFrequencies() const { return frequencies.empty() ? nullptr : frequencies.data(); }
    int getFrameCount() const { return frameCount; }
    int getCandidateCount() const { return candidateCount; }
    int getCapacity() const { return capacity; }
    int getBinCount() const { return binCount; }
    // Frames of a signal of sampleCount samples: floor((n - F) / hop) + 1, 0
    // when shorter than one frame.
    static int framesOf(int sampleCount, int frameLength, int hop);

    // The steps of a calculation.

    // Fills frameCount rows of binCount whitened magnitudes (zeros first),
    // one for each frame index listed in frames (ended by -1).
    void whiten(double* output, const double* signal, int frameCount, const int* frames);
    // Per-bin gains, linear in the bin index between the band anchors.
    void interpolateGains(double* gains, const double* bandGains, int n) const;
    // Bin ranges and weights of every partial of the current candidates.
    void initPartialTables(double negWeight);
    // Salience of every candidate for one whitened spectrum.
    void sumHarmonics(double* output, const double* spectrum, int n, int count) const;
    // sumHarmonics for each listed frame (ended by -1), into that frame's row.
    void salienceFrames(double* output, const double* spectra, const int* frames);

    // In-place radix-2 transform of n complex values (2n doubles, real then
    // imaginary); direction +1 gives X_k = sum x_j e^(+2 pi i jk / n), -1 the
    // opposite sign, unnormalised.
    static void fft(double* data, int n, int direction);
    // Transform of n real values (n a power of two, at least 4). Direction +1
    // leaves the packed half spectrum: [0] = X_0, [1] = X_(n/2), then the real
    // and imaginary parts of X_1 .. X_(n/2 - 1). Direction -1 undoes it, the
    // signal coming back multiplied by n/2.
    static void realFft(double* data, int n, int direction);

    // Nearest integer, halves away from zero, as a double.
    static double roundNearest(double x);
    // True when no i with 2 <= i < n - 1 divides n (so 0 to 3 give true).
    static bool isPrime(int n);

    // The whitening's band centres in Hz, evenly spaced on the ERB-rate scale
    // from 65 to 5200 Hz.
    static const double* bandCentres();
    // ERB-rate of f Hz, and its inverse.
    static double erbRate(double f);
    static double erbRateToFrequency(double e);

    // Partials that candidate j uses (its filled slots); for tests.
    int getPartialCount(int candidate) const { return partialCounts[candidate]; }
    int getPartialStart(int candidate, int k) const { return partialStart[candidate * partialSlots + k - 1]; }
    int getPartialEnd(int candidate, int k) const { return partialEnd[candidate * partialSlots + k - 1]; }
    double getPartialWeight(int candidate, int k) const { return partialWeights[candidate * partialSlots + k - 1]; }

private:
    double scale = 1.0;
    double sampleRate;
    int frameLength;
    int hop;
    double minPeriod;
    double maxPeriod;
    double alpha = 50.0;
    int fftSize;
    int capacity;
    int candidateCount;
    std::vector<double> periods;
    int binCount;
    std::vector<double> frequencies;
    std::vector<double> result;
    std::vector<double> partialWeights;
    std::vector<int> partialStart;
    std::vector<int> partialEnd;
    // Filled slots per candidate: the first k that fails the stop test, less 1.
    std::vector<int> partialCounts;
    // partialEnd kept inside the bins used and not below the start.
    std::vector<int> rangeEnd;
    int frameCount = 0;
    std::vector<double> candidateSalience;
    std::vector<double> window;
    std::vector<double> fftBuffer;
    std::vector<double> binGains;
    // Per whitening band, fixed at construction: the frequencies one ERB below
    // and above its centre and the first and last bin of its sum.
    std::vector<double> bandLower;
    std::vector<double> bandUpper;
    std::vector<int> bandFirstBin;
    std::vector<int> bandLastBin;
};
