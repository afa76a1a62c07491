// Band-wise accent analysis: a mono signal becomes, for each of up to 36
// bands on the ERB-rate scale, one accent value per accent frame (how
// strongly the band's level rises), plus the sum over all bands.
//
// Supported rates and their geometry:
//   fs (Hz)  frame N  bands B  accent frame rate fr = 4 fs / N  filter delay D
//   44100    1024     36       172.265625                       11
//   32000    1024     36       125                              8
//   22050     512     18       172.265625                       11
//   16000     512     18       125                              8
//    8000     256      9       125                              8
// Any other rate prints the supported rates to standard output and throws
// std::logic_error. An Onsets is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/meter_noncausal/Matrix"
#include "lib/meter_noncausal/SampleSource.h"

class Onsets
{
public:
    explicit Onsets(int fs);
    Onsets(const Onsets&) = delete;
    Onsets& operator=(const Onsets&) = delete;
    virtual ~Onsets() = default;

    void setSampleRate(unsigned fs);
    void reset();

    // The first call after a reset replaces the buffered input, later calls
    // append. The samples are copied.
    void addSamples(const double* samples, const unsigned& count);
    void addSamples(const std::vector<double>& samples);
    // The same for samples held elsewhere: the first call after a reset reads
    // them where they are and lets go of them after the next pass, a later
    // call copies them like the calls above.
    void addSamples(std::shared_ptr<const meterTracker::SampleSource> samples);

    // One pass over every complete frame of the buffer; false when nothing
    // new was added or fewer than N samples are buffered.
    bool process();

    // Delay-compensated accents (B rows) from startFrame to the newest known
    // frame; the last D columns come from the filters' response to silence.
    // False, block untouched, when D or fewer frames are stored or startFrame
    // is not stored or lies among the last D stored frames.
    bool getAccentBlock(ZEBMathLibrary::Matrix<double>& block, unsigned startFrame) const;
    // The block's parts without a copy of the whole: its column count (0
    // where getAccentBlock fails) and one band's row of it into out.
    unsigned accentBlockColumns(unsigned startFrame) const;
    void copyAccentBlockRow(unsigned band, unsigned startFrame, double* out) const;
    // Drops the stored frames before frame; false when frame is past them.
    bool discardBefore(unsigned frame);

    // The band sum per accent frame, delay-compensated like the block.
    bool getSummedAccent(std::vector<double>& out) const;
    bool getSummedAccentFrom(std::vector<double>& out, unsigned startFrame) const;
    unsigned getDelay() const { return delay; }
    double frameRate() const;
    unsigned nBands() const;

    // Onsets picked on the summed accent: frame / fr * scale.
    bool getOnsetTimes(std::vector<double>& times, const double& scale, double threshold) const;
    // Peaks above the threshold that no stronger peak within 85 ms beats;
    // a signal of fewer than two values has none.
    void detectOnsets(std::vector<unsigned>& frames, const std::vector<double>& signal,
                      const double& rate, double fs, double threshold) const;

    // A pass stops (throwing meterTracker::AnalysisCancelled) soon after
    // *flag becomes true. Null disables the check.
    void setCancelFlag(const std::atomic<bool>* flag) { cancelFlag = flag; }

    // Prints the supported rates and throws unless fs is one of them.
    static void checkRate(double fs);

    // Stateless helpers of a pass.
    static double hzToErb(double f);
    static double erbToHz(double e);
    static double roundHalfUp(double x);
    static void erbBandEdges(std::vector<double>& edges, double fLow, double fHigh, unsigned count);
    static void lowpassCoefficients(std::vector<double>& b, std::vector<double>& a, double cutoff);
    static unsigned filterDelay(const std::vector<double>& b, const std::vector<double>& a,
                                unsigned length);

private:
    struct Geometry
    {
        unsigned frameLength; // N
        unsigned bands;       // B
    };
    // The row of the rate table; refuses other rates.
    Geometry geometry() const;

    void updateMeanStd(double& mean, double& std, const meterTracker::SampleSource& samples,
                       std::size_t count);
    bool computeAccents(ZEBMathLibrary::Matrix<double>& accents, std::vector<double>& sums,
                        double& rate, const meterTracker::SampleSource& samples, std::size_t count,
                        unsigned fs);
    void checkCancelled() const;
    // Turns a source taken by addSamples into buffered doubles, so that more
    // samples can be appended to it.
    void copySourceToBuffer();

    // The buffered input: source when one was taken, else inputBuffer.
    std::shared_ptr<const meterTracker::SampleSource> source;
    std::vector<double> inputBuffer;
    bool bufferFresh = true;
    uint32_t sampleRate;
    std::vector<double> bandSum;
    double accentRate = 0.0;
    ZEBMathLibrary::Matrix<double> filterState{1, 6};
    double runningCount = 0.0;
    double runningMean = 0.0;
    double runningVariance = 0.0;
    std::vector<double> lastLevels;
    ZEBMathLibrary::Matrix<double> accentStore{1, 1};
    double boundarySum = 0.0;
    bool hasLastLevels = false;
    uint32_t delay = 0;
    bool newSamples = false;
    uint32_t firstStoredFrame = 0;
    ZEBMathLibrary::Matrix<double> lookAhead{1, 1};
    const std::atomic<bool>* cancelFlag = nullptr;
};
