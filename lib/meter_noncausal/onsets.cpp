/*
 * Turns audio samples into per-band accent signals and onset times. Samples are queued by
 * addSamples, and each process() call analyses every whole frame. That analysis runs a normalised,
 * windowed FFT, takes triangular band powers on an ERB-spaced scale, applies log compression,
 * upsamples by two, applies a low-pass filter whose state carries over between passes, and takes a
 * half-wave rectified rise plus level. Each pass appends its columns to accentStore and its
 * per-frame band sums to bandSum, and keeps the last half frame for the next pass. Readers shift
 * the stored signal by the filter delay and pad the end with the filter's look-ahead. The sample
 * rate must match a row of rateTable, or geometry() fails its check.
 */
#include "lib/meter_noncausal/onsets.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "lib/meter_noncausal/AnalysisCancelled.h"
#include "lib/meter_noncausal/HugePages.h"
#include "lib/meter_noncausal/ParallelWork.h"
#include "lib/meter_noncausal/fft_and_filter.h"

// Passes this file's path to METER_CHECK along with the condition.
#define ONSETS_CHECK(...) METER_CHECK("../lib/meter_noncausal/onsets.cpp", __VA_ARGS__)

using ZEBMathLibrary::Matrix;

namespace {

const char* const supportedRatesMessage = "Supported sampling rates: 44.1,32,22.05,16,8 kHz.";

// The frame length and ERB band count that computeAccents uses at one supported rate.
struct RateRow
{
    double fs;
    unsigned frameLength;
    unsigned bands;
};

const RateRow rateTable[] = {
    {44100, 1024, 36},
    {32000, 1024, 36},
    {22050, 512, 18},
    {16000, 512, 18},
    {8000, 256, 9},
};

// Rates match within 0.01 Hz. Any other rate gives nullptr.
const RateRow* findRate(double fs)
{
    for (const RateRow& row : rateTable)
        if (std::fabs(fs - row.fs) < 0.01)
            return &row;
    return nullptr;
}

// Sixth-order Butterworth low-passes (bilinear transform, pre-warped at the
// key; 1.0 is half the rate of the filtered signal). The rows keyed 0.1161
// and 0.16 serve the supported rates; 0.029 holds the design for 0.0290249
// (2.5 Hz at 172.265625 frames per second).
struct LowpassRow
{
    // lowpassCoefficients takes the first row in table order whose key lies within 0.01 of the
    // requested cutoff.
    double key;
    double b[7];
    double a[7];
};

const LowpassRow lowpassTable[] = {
    {0.058,
     {4.086647188339358e-07, 2.451988313003615e-06, 6.129970782509037e-06, 8.173294376678717e-06,
      6.129970782509037e-06, 2.451988313003615e-06, 4.086647188339358e-07},
     {1, -5.296174790814393, 11.72429747211755, -13.88310472086036, 9.272605334179824,
      -3.311580920570075, 0.4939837804894648}},
    {0.1161,
     {1.934821074187553e-05, 0.0001160892644512532, 0.000290223161128133, 0.0003869642148375107,
      0.000290223161128133, 0.0001160892644512532, 1.934821074187553e-05},
     {1, -4.592236133523747, 8.918281529847143, -9.353758411594637, 5.578960297450523,
      -1.791904459442157, 0.2418954627503554}},
    {0.2322,
     {0.0007264597238022674, 0.004358758342813604, 0.01089689585703401, 0.01452919447604535,
      0.01089689585703401, 0.004358758342813604, 0.0007264597238022674},
     {1, -3.192209701037845, 4.643421400818107, -3.802660101338162, 1.827082127938097,
      -0.4841050192290083, 0.05496471517215623}},
    {0.0871,
     {4.005615543621239e-06, 2.403369326172743e-05, 6.008423315431858e-05, 8.011231087242477e-05,
      6.008423315431858e-05, 2.403369326172743e-05, 4.005615543621239e-06},
     {1, -4.943398513351705, 10.26083202481367, -11.43697962679578, 7.21512374207958,
      -2.441277868978983, 0.3459566016280178}},
    {0.1741,
     {0.0001664640065308559, 0.0009987840391851354, 0.002496960097962839, 0.003329280130617118,
      0.002496960097962839, 0.0009987840391851354, 0.0001664640065308559},
     {1, -3.89152083827514, 6.568484249334289, -6.091744729768652, 3.255583263354153,
      -0.9469311626006717, 0.1167829143739957}},
    {0.3483,
     {0.005325643052721959, 0.03195385831633175, 0.07988464579082938, 0.1065128610544392,
      0.07988464579082938, 0.03195385831633175, 0.005325643052721959},
     {1, -1.803118334921204, 1.997349873623262, -1.252179051074878, 0.498330523775896,
      -0.110439305735506, 0.01089744970663513}},
    {0.08,
     {2.497222526890374e-06, 1.498333516134224e-05, 3.745833790335561e-05, 4.994445053780748e-05,
      3.745833790335561e-05, 1.498333516134224e-05, 2.497222526890374e-06},
     {1, -5.029438351421609, 10.60704218377968, -11.99931581621669, 7.675474548200201,
      -2.631055128473949, 0.3774523863740887}},
    {0.16,
     {0.0001070688974214216, 0.0006424133845285293, 0.001606033461321323, 0.002141377948428431,
      0.001606033461321323, 0.0006424133845285293, 0.0001070688974214216},
     {1, -4.061643999213436, 7.099503818750704, -6.785016025397502, 3.723019428891598,
      -1.108670855343532, 0.1396600417471391}},
    {0.32,
     {0.003538273577831655, 0.02122964146698993, 0.05307410366747482, 0.0707654715566331,
      0.05307410366747482, 0.02122964146698993, 0.003538273577831655},
     {1, -2.140755924193053, 2.500582566075432, -1.685599607428541, 0.6975629209793704,
      -0.1617798751801716, 0.01643942872818916}},
    {0.12,
     {2.313304970973582e-05, 0.0001387982982584149, 0.0003469957456460372, 0.0004626609941947163,
      0.0003469957456460372, 0.0001387982982584149, 2.313304970973582e-05},
     {1, -4.545047459119293, 8.746397596943639, -9.098376319852556, 5.386173059399325,
      -1.718135349469036, 0.2304689872793438}},
    {0.24,
     {0.0008575364450074968, 0.005145218670044981, 0.01286304667511245, 0.01715072890014994,
      0.01286304667511245, 0.005145218670044981, 0.0008575364450074968},
     {1, -3.098541673365727, 4.416436920795851, -3.556586400823132, 1.685139137025158,
      -0.4411240090919803, 0.04955835794030938}},
    {0.48,
     {0.02441077305913741, 0.1464646383548244, 0.3661615958870611, 0.4882154611827481,
      0.3661615958870611, 0.1464646383548244, 0.02441077305913741},
     {1, -0.2373661526570439, 0.7987232170149388, -0.1129830906797996, 0.1196654468632115,
      -0.0076129836030621, 0.00186303884654926}},
    {0.029,
     {7.561594021285046e-09, 4.536956412771028e-08, 1.134239103192757e-07, 1.512318804257009e-07,
      1.134239103192757e-07, 4.536956412771028e-08, 7.561594021285046e-09},
     {1, -5.647714371374079, 13.30008885374319, -16.71646852330946, 11.82650304289333,
      -4.465362130555155, 0.7029536125441939}},
};

// A linear congruential generator, x = x * 214013 + 2531011 modulo 2^32,
// whose output is bits 16 to 30 of x (a value from 0 to 32767). It is kept
// local so that the noise that stands in for silence is the same on every
// platform and unaffected by any other user of rand().
class SilenceNoise
{
public:
    explicit SilenceNoise(uint32_t seed) : state(seed) {}
    unsigned next()
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7fffu;
    }

private:
    uint32_t state;
};

// The noise that stands in for a pass of constant samples, as a source: its
// i-th sample is the value SilenceNoise(13) gives at its (i+1)-th draw, made
// as (draw / 32768 - 0.5) * 0.00001. The generator is an affine map modulo
// 2^32, so a read from any position starts by composing the map with itself
// (exact integer arithmetic) instead of drawing all values before it.
class SilenceNoiseSamples : public meterTracker::SampleSource
{
public:
    explicit SilenceNoiseSamples(std::size_t count) : count(count) {}
    std::size_t size() const override { return count; }
    void read(std::size_t first, std::size_t n, double* out) const override
    {
        // Skipping first draws means the first next() call returns draw first+1. A read from any
        // offset therefore matches a single read from the start.
        SilenceNoise noise(advance(13, first));
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (noise.next() / 32768.0 - 0.5) * 0.00001;
    }

private:
    // Binary exponentiation of the affine map x -> mul*x + add. Each step squares the map: applied
    // twice it is mul^2*x + (mul+1)*add. Bits that are set are folded into the total. For steps =
    // 3, the total becomes mul^3 and (mul^2 + mul + 1)*add, which is the map applied three times.
    // All terms are powers of one map, so the order of folding does not matter.
    static uint32_t advance(uint32_t state, std::size_t steps)
    {
        uint32_t mul = 214013u, add = 2531011u;
        uint32_t totalMul = 1u, totalAdd = 0u;
        for (; steps > 0; steps >>= 1) {
            if (steps & 1) {
                totalMul *= mul;
                totalAdd = totalAdd * mul + add;
            }
            add = (mul + 1u) * add;
            mul *= mul;
        }
        return totalMul * state + totalAdd;
    }

    std::size_t count;
};

// Buffered doubles seen as a source.
class BufferedSamples : public meterTracker::SampleSource
{
public:
    // Stores only the pointer. The buffer must outlive every read through this object.
    BufferedSamples(const double* data, std::size_t count) : data(data), count(count) {}
    std::size_t size() const override { return count; }
    void read(std::size_t first, std::size_t n, double* out) const override
    {
        std::copy(data + first, data + first + n, out);
    }

private:
    const double* data;
    std::size_t count;
};

// Frames between two looks at the cancel flag during a pass.
const std::size_t cancelCheckInterval = 256;

// Spectral frames per piece of parallel work: a multiple of the interval
// above, so that the flag is looked at on the same frames as in one loop.
const std::size_t framesPerPiece = 4 * cancelCheckInterval;

// Samples read at a time for the level statistics.
const std::size_t statisticsBlock = 1 << 16;

} // namespace

// reset() calls geometry(), so an unsupported rate fails at construction.
Onsets::Onsets(int fs) : sampleRate(static_cast<uint32_t>(fs))
{
    reset();
}

void Onsets::setSampleRate(unsigned fs)
{
    sampleRate = fs;
    reset();
}

// Reports the supported rates, then fails the check.
void Onsets::checkRate(double fs)
{
    if (!findRate(fs)) {
        std::cout << supportedRatesMessage << std::endl;
        ONSETS_CHECK(0);
    }
}

Onsets::Geometry Onsets::geometry() const
{
    checkRate(sampleRate);
    const RateRow* row = findRate(sampleRate);
    return {row->frameLength, row->bands};
}

unsigned Onsets::nBands() const
{
    return geometry().bands;
}

double Onsets::frameRate() const
{
    // Four frames per frame length, which is the accent rate after a half-frame hop and upsampling
    // by two. For 44100 Hz with 1024-sample frames, this gives 172.265625.
    return 4.0 * sampleRate / geometry().frameLength;
}

// A bandSum of {-1} and a 1x1 accentStore holding -1 mark that nothing is stored yet, and
// process() tests for exactly these. filterState holds six values per band for the seventh-order
// coefficient sets.
void Onsets::reset()
{
    const Geometry g = geometry();
    source.reset();
    inputBuffer.assign(1, 0.0);
    bufferFresh = true;
    bandSum.assign(1, -1.0);
    runningCount = 0.0;
    runningMean = 0.0;
    runningVariance = 0.0;
    lastLevels.assign(1, 0.0);
    hasLastLevels = false;
    boundarySum = 0.0;
    delay = 0;
    newSamples = false;
    filterState = Matrix<double>(g.bands, 6, 0.0);
    accentStore = Matrix<double>(1, 1, -1.0);
    firstStoredFrame = 0;
    lookAhead = Matrix<double>(1, 1, 0.0);
}

// Turns a deferred source into inputBuffer so that later samples can be appended. Huge-page advice
// is given on the reserved storage before resize first touches it.
void Onsets::copySourceToBuffer()
{
    if (!source)
        return;
    std::vector<double> copy;
    copy.reserve(source->size());
    meterMemory::adviseHugePages(copy.data(), source->size() * sizeof(double));
    copy.resize(source->size());
    source->read(0, copy.size(), copy.data());
    inputBuffer = std::move(copy);
    source.reset();
}

// The first batch after a reset is kept as a source without copying. Every later batch is read
// into a vector and appended through the pointer overload. An empty first source is still kept,
// but does not mark new samples.
void Onsets::addSamples(std::shared_ptr<const meterTracker::SampleSource> samples)
{
    if (!samples)
        return;
    if (bufferFresh) {
        source = std::move(samples);
        bufferFresh = false;
        if (source->size() > 0)
            newSamples = true;
        return;
    }
    std::vector<double> copy(samples->size());
    samples->read(0, copy.size(), copy.data());
    addSamples(copy.data(), static_cast<unsigned>(copy.size()));
}

// A source that is still held is copied into the buffer first, so that the new samples follow it
// in order.
void Onsets::addSamples(const double* samples, const unsigned& count)
{
    copySourceToBuffer();
    if (bufferFresh) {
        std::vector<double> fresh;
        fresh.reserve(count);
        meterMemory::adviseHugePages(fresh.data(), count * sizeof(double));
        fresh.assign(samples, samples + count);
        inputBuffer = std::move(fresh);
        bufferFresh = false;
    } else {
        const std::size_t size = inputBuffer.size() + count;
        // Capacity at least doubles, so repeated appends cost amortised constant time per sample,
        // and huge-page advice precedes the copy into the larger block.
        if (size > inputBuffer.capacity()) {
            std::vector<double> grown;
            grown.reserve(std::max(size, 2 * inputBuffer.capacity()));
            meterMemory::adviseHugePages(grown.data(), grown.capacity() * sizeof(double));
            grown.assign(inputBuffer.begin(), inputBuffer.end());
            inputBuffer = std::move(grown);
        }
        inputBuffer.insert(inputBuffer.end(), samples, samples + count);
    }
    if (count > 0)
        newSamples = true;
}

void Onsets::addSamples(const std::vector<double>& samples)
{
    addSamples(samples.data(), static_cast<unsigned>(samples.size()));
}

void Onsets::checkCancelled() const
{
    if (cancelFlag && cancelFlag->load(std::memory_order_relaxed))
        throw meterTracker::AnalysisCancelled();
}

// Returns false, doing nothing, when there are no new samples or fewer than one frame. Otherwise
// it consumes every whole frame and returns true.
bool Onsets::process()
{
    if (bufferFresh || !newSamples)
        return false;
    const Geometry g = geometry();
    const std::size_t n = g.frameLength;
    const std::size_t hop = n / 2;
    const BufferedSamples buffered(inputBuffer.data(), inputBuffer.size());
    const meterTracker::SampleSource& input = source ? *source : buffered;
    const std::size_t available = input.size();
    if (available < n)
        return false;

    // For example, with n = 1024, hop = 512 and 5000 samples: k = 3976 / 512 = 7 and end = 1024 +
    // 7 * 512 = 4608. The carried part starts at 4096 and holds 904 samples. The next pass's first
    // frame then starts where the next hop-spaced frame would have started.
    const std::size_t k = (available - n) / hop;
    const std::size_t end = n + k * hop;
    // The last half frame and the unconsumed tail start the next pass.
    std::vector<double> carried(available - (end - hop));
    input.read(end - hop, carried.size(), carried.data());

    Matrix<double> block(1, 1);
    std::vector<double> sums;
    computeAccents(block, sums, accentRate, input, end, sampleRate);

    // Releases the consumed samples at once.
    inputBuffer = std::move(carried);
    source.reset();

    if (bandSum.size() == 1 && bandSum[0] == -1.0)
        bandSum = sums;
    else
        bandSum.insert(bandSum.end(), sums.begin(), sums.end());

    // computeAccents may already have rewritten the last stored column before the new block's
    // columns are appended here.
    if (accentStore.nRows() == 1 && accentStore.nCols() == 1) {
        accentStore = std::move(block);
    } else {
        const unsigned oldCols = accentStore.nCols();
        Matrix<double> grown(accentStore.nRows(), oldCols + block.nCols());
        for (unsigned r = 0; r < grown.nRows(); ++r) {
            const double* from = accentStore[r];
            const double* add = block[r];
            double* to = grown[r];
            std::copy(from, from + oldCols, to);
            std::copy(add, add + block.nCols(), to + oldCols);
        }
        accentStore = std::move(grown);
    }

    newSamples = false;
    return true;
}

// Running statistics since the last reset, read in blocks of 65536 samples. The recurrence gives
// the variance with an n-1 divisor. For example, with two samples x1 and x2: n = 1, d = (x2-x1)/2,
// and v = 2*d^2 = (x2-x1)^2/2. No division by n happens when n is 0.
void Onsets::updateMeanStd(double& mean, double& std, const meterTracker::SampleSource& samples,
                           std::size_t count)
{
    double n = runningCount;
    double m = runningMean;
    double v = runningVariance;
    std::vector<double> block(std::min(count, statisticsBlock));
    for (std::size_t first = 0; first < count; first += block.size()) {
        checkCancelled();
        const std::size_t length = std::min(block.size(), count - first);
        samples.read(first, length, block.data());
        for (std::size_t i = 0; i < length; ++i) {
            const double mNew = (n * m + block[i]) / (n + 1);
            const double d = mNew - m;
            v = n != 0 ? (1 - 1 / n) * v + (n + 1) * (d * d) : 0.0;
            n = n + 1;
            m = mNew;
        }
    }
    runningCount = n;
    runningMean = m;
    runningVariance = v;
    mean = m;
    std = std::sqrt(v);
}

// With count = n + k*hop there are k+1 spectral frames, and twice as many accent columns after
// upsampling. The return value tells whether the previous pass's last column was rewritten.
bool Onsets::computeAccents(Matrix<double>& accents, std::vector<double>& sums, double& rate,
                            const meterTracker::SampleSource& input, std::size_t count, unsigned fs)
{
    const Geometry geo = geometry();
    const unsigned n = geo.frameLength;
    const unsigned hop = n / 2;
    const unsigned bands = geo.bands;
    const std::size_t frames = (count - n) / hop + 1;
    const std::size_t accentFrames = 2 * frames;
    // Column counts are held in unsigned, so the count must fit below 2^32-1.
    ONSETS_CHECK(accentFrames < 0xffffffffu);

    double mean = 0.0, deviation = 0.0;
    updateMeanStd(mean, deviation, input, count);
    const SilenceNoiseSamples noise(count);
    const meterTracker::SampleSource* x = &input;
    // A constant signal gives zero deviation. The noise's statistics are then added to the same
    // running totals.
    if (deviation == 0.0) {
        // Every sample since the reset had one value: analyse faint noise,
        // the same in every such pass, instead of dividing by zero.
        updateMeanStd(mean, deviation, noise, count);
        x = &noise;
    }

    // A raised cosine over (j+1)/(n+1), which never reaches exactly 0 at either end.
    std::vector<double> window(n);
    for (unsigned j = 0; j < n; ++j)
        window[j] = 0.5 - 0.5 * std::cos(6.28318530717958 * (j + 1) / (n + 1));

    std::vector<double> edges;
    // bands+1 intervals give bands+2 edges. Band r uses edges r, r+1 and r+2 as its low, centre
    // and high.
    erbBandEdges(edges, 50.0, 0.9 * fs / 2, bands + 1);

    // Triangular weights per band: bins s..c rise from 0 to 1, c+1..t fall
    // to 0. The weights are the same in every frame, so they are computed
    // once.
    struct Band
    {
        int first;
        std::vector<double> weights; // bins first, first + 1, ...
    };
    std::vector<Band> bandBins(bands);
    for (unsigned r = 0; r < bands; ++r) {
        const int c = static_cast<int>(roundHalfUp(n * edges[r + 1] / fs));
        const int lo = static_cast<int>(roundHalfUp(n * edges[r] / fs));
        const int hi = static_cast<int>(roundHalfUp(n * edges[r + 2] / fs));
        // These keep at least one bin on each side of the centre. For example, s=3, c=5 and t=8
        // give weights 0, 0.5, 1, 2/3, 1/3 and 0.
        const int s = std::min(c - 1, lo);
        const int t = std::max(hi, c + 1);
        // Every bin of every band must fall within the n/2 magnitudes of a frame.
        ONSETS_CHECK(s >= 0 && t < static_cast<int>(n / 2));
        Band& band = bandBins[r];
        band.first = s;
        for (int k = s; k <= c; ++k)
            band.weights.push_back(static_cast<double>(k - s) / (c - s));
        for (int k = c + 1; k <= t; ++k)
            band.weights.push_back(1 - static_cast<double>(k - c) / (t - c));
    }

    // Band powers, frame by frame; frames are independent, so pieces of
    // them run side by side.
    // Cleared band by band on several threads: for an hour of audio this is
    // 180 MB whose first touch alone takes a noticeable time.
    accents = Matrix<double>(bands, static_cast<unsigned>(accentFrames), Matrix<double>::Uncleared());
    meterTracker::forEachInParallel(bands, [&](std::size_t r) {
        checkCancelled();
        double* row = accents[static_cast<unsigned>(r)];
        std::fill(row, row + accentFrames, 0.0);
    });
    const double rootN = std::sqrt(static_cast<double>(n));
    // Each piece of up to 1024 frames has its own buffers and writes only its own columns, so
    // pieces share nothing writable.
    meterTracker::forEachInParallel((frames + framesPerPiece - 1) / framesPerPiece, [&](std::size_t piece) {
        std::vector<double> frame(n);
        std::vector<double> spectrum(2 * static_cast<std::size_t>(n));
        std::vector<double> magnitude(n / 2);
        const std::size_t last = std::min(frames, (piece + 1) * framesPerPiece);
        for (std::size_t j = piece * framesPerPiece; j < last; ++j) {
            if (j % cancelCheckInterval == 0)
                checkCancelled();
            x->read(j * hop, n, frame.data());
            for (unsigned k = 0; k < n; ++k) {
                // Samples are normalised by the running mean and deviation, then windowed. The
                // imaginary parts are zeroed, because fft works in place.
                spectrum[2 * k] = (frame[k] - mean) * window[k] / deviation;
                spectrum[2 * k + 1] = 0.0;
            }
            fft(spectrum, -1);
            for (unsigned k = 0; k < n / 2; ++k) {
                const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
                magnitude[k] = std::sqrt(re * re + im * im) / rootN;
            }
            for (unsigned r = 0; r < bands; ++r) {
                const Band& band = bandBins[r];
                const double* m = magnitude.data() + band.first;
                double power = 0.0;
                for (std::size_t k = 0; k < band.weights.size(); ++k) {
                    const double v = band.weights[k] * m[k];
                    power += v * v;
                }
                // Only columns 0 to frames-1 are written here. Upsampling later spreads them over
                // every column.
                accents[r][j] = power;
            }
        }
    });

    // For 44100 Hz with hop 512, rate = 172.265625, so cutoff = 10 / 86.13, about 0.1161. For
    // 32000 Hz with hop 512, rate = 125, so cutoff = 0.16.
    rate = 2.0 * fs / hop;

    // 10 Hz low-pass of every band, its state carried from pass to pass.
    const double cutoff = 10 / (rate / 2);
    std::vector<double> b, a;
    lowpassCoefficients(b, a, cutoff);
    // The peak index of a 199-sample impulse response, taken as the filter's delay in accent
    // frames once reduced by one.
    const unsigned peak = filterDelay(b, a, 199);
    delay = peak > 0 ? peak - 1 : 0;
    const unsigned d = delay;
    if (lookAhead.nRows() != bands || lookAhead.nCols() != d)
        lookAhead.resize(bands, d, 0.0);

    // Compression, upsampling and smoothing, band by band side by side.
    const double log101 = std::log(101.0);
    meterTracker::forEachInParallel(bands, [&](std::size_t r) {
        checkCancelled();
        double* row = accents[static_cast<unsigned>(r)];
        // Maps 0 to 0 and 1 to 1.
        for (std::size_t j = 0; j < frames; ++j)
            row[j] = std::log(1 + 100 * row[j]) / log101;
        // Upsampling by 2 with zeros in between, from the last frame down so
        // that no value is overwritten before it is read.
        for (std::size_t j = frames; j-- > 0;) {
            // Doubling keeps the row's mean after every other value becomes zero.
            row[2 * j] = 2 * row[j];
            row[2 * j + 1] = 0.0;
        }

        std::vector<double> in(accentFrames), out(accentFrames), state(6);
        double* stateRow = filterState[static_cast<unsigned>(r)];
        std::copy(stateRow, stateRow + 6, state.begin());
        std::copy(row, row + accentFrames, in.begin());
        // The state carries over between passes in filterState, so consecutive passes are filtered
        // as one signal.
        filterWithState(b, a, in, out, state);
        std::copy(state.begin(), state.end(), stateRow);
        double* la = lookAhead[static_cast<unsigned>(r)];
        // What the filter would still release if the signal ended here.
        if (d > 0) {
            std::vector<double> zeros(d, 0.0), tail(d);
            std::vector<double> silentState(state);
            // Zeros are fed through a copy of the state, so the carried state stays as the real
            // signal left it.
            filterWithState(b, a, zeros, tail, silentState);
            std::copy(tail.begin(), tail.end(), la);
        }
        std::copy(out.begin(), out.end(), row);

        for (std::size_t l = 0; l < accentFrames; ++l)
            row[l] = std::max(row[l], 0.0);
        for (unsigned l = 0; l < d; ++l)
            la[l] = std::max(la[l], 0.0);
    });

    // Accent = 0.9 g * half-wave rectified rise to the next frame + lambda * level.
    const double g = rate / 20;
    const double lambda = 1 - 0.9;
    bool boundaryReplaced = false;
    // The previous pass used look-ahead as the next level of its last column. Now the first
    // filtered level of this pass is known, so that column and its sum are recomputed. This
    // happens before accents is turned into rises below.
    if (hasLastLevels) {
        // The previous pass's last frame was provisional: its next level is
        // known now.
        boundarySum = 0.0;
        const unsigned lastColumn = accentStore.nCols() - 1;
        for (unsigned r = 0; r < bands; ++r) {
            const double last = lastLevels[r];
            const double v = lambda * last + 0.9 * g * std::max(0.0, accents[r][0] - last);
            accentStore[r][lastColumn] = v;
            boundarySum += v;
        }
        bandSum.back() = boundarySum;
        boundaryReplaced = true;
    }
    lastLevels.resize(bands);
    // Saved before the rise step overwrites the levels.
    for (unsigned r = 0; r < bands; ++r)
        lastLevels[r] = accents[r][accentFrames - 1];
    hasLastLevels = true;

    meterTracker::forEachInParallel(bands, [&](std::size_t band) {
        const unsigned r = static_cast<unsigned>(band);
        double* row = accents[r];
        double* la = lookAhead[r];
        // Moving upwards in place reads row[l+1] before it is overwritten.
        for (std::size_t l = 0; l + 1 < accentFrames; ++l)
            row[l] = 0.9 * g * std::max(0.0, row[l + 1] - row[l]) + lambda * row[l];
        // With look-ahead present the last column is provisional, and the next pass rewrites it.
        const double next = d > 0 ? la[0] : row[accentFrames - 1];
        row[accentFrames - 1] =
            0.9 * g * std::max(0.0, next - row[accentFrames - 1]) + lambda * row[accentFrames - 1];
        for (unsigned l = 0; l + 1 < d; ++l)
            la[l] = 0.9 * g * std::max(0.0, la[l + 1] - la[l]) + lambda * la[l];
        // The last look-ahead value has no successor, so only its level term is kept.
        if (d > 0)
            la[d - 1] = lambda * la[d - 1];
    });

    // Each frame's sum still adds the bands lowest first; pieces of frames
    // run side by side.
    sums.assign(accentFrames, 0.0);
    const std::size_t sumPiece = 1 << 14;
    meterTracker::forEachInParallel((accentFrames + sumPiece - 1) / sumPiece, [&](std::size_t piece) {
        const std::size_t first = piece * sumPiece;
        const std::size_t last = std::min(accentFrames, first + sumPiece);
        for (unsigned r = 0; r < bands; ++r) {
            const double* row = accents[r];
            for (std::size_t l = first; l < last; ++l)
                sums[l] += row[l];
        }
    });
    return boundaryReplaced;
}

// Column f of the output corresponds to store column f - firstStoredFrame + d, which compensates
// for the filter delay. For example, first = 100, stored = 500, d = 10 and start = 150 give 450
// columns: 440 from store columns 60 to 499, then 10 from look-ahead. The result is 0 when the
// start lies outside the store.
unsigned Onsets::accentBlockColumns(unsigned startFrame) const
{
    const unsigned stored = accentStore.nCols();
    const unsigned d = delay;
    if (d >= stored || startFrame < firstStoredFrame || startFrame >= firstStoredFrame + stored)
        return 0;
    const unsigned columns = firstStoredFrame + stored - startFrame;
    // A start among the last D frames would need look-ahead values the
    // store does not have.
    if (columns < d)
        return 0;
    return columns;
}

void Onsets::copyAccentBlockRow(unsigned band, unsigned startFrame, double* out) const
{
    const unsigned columns = accentBlockColumns(startFrame);
    ONSETS_CHECK(columns > 0 && band < accentStore.nRows());
    const unsigned d = delay;
    const unsigned fromStore = columns - d;
    const double* store = accentStore[band] + (startFrame - firstStoredFrame + d);
    std::copy(store, store + fromStore, out);
    if (d > 0) {
        const double* la = lookAhead[band];
        std::copy(la, la + d, out + fromStore);
    }
}

bool Onsets::getAccentBlock(Matrix<double>& block, unsigned startFrame) const
{
    const unsigned columns = accentBlockColumns(startFrame);
    if (columns == 0)
        return false;
    const unsigned bands = accentStore.nRows();
    Matrix<double> result(bands, columns);
    for (unsigned r = 0; r < bands; ++r)
        copyAccentBlockRow(r, startFrame, result[r]);
    block = std::move(result);
    return true;
}

// Returns false when frame lies past the store's end. Returns true without change when frame is at
// or before its start. bandSum is never trimmed.
bool Onsets::discardBefore(unsigned frame)
{
    const unsigned stored = accentStore.nCols();
    if (frame >= firstStoredFrame + stored)
        return false;
    if (frame <= firstStoredFrame)
        return true;
    const unsigned drop = frame - firstStoredFrame;
    const unsigned keep = stored - drop;
    Matrix<double> kept(accentStore.nRows(), keep);
    for (unsigned r = 0; r < kept.nRows(); ++r) {
        const double* from = accentStore[r] + drop;
        std::copy(from, from + keep, kept[r]);
    }
    accentStore = std::move(kept);
    firstStoredFrame = frame;
    return true;
}

// Drops the first d sums and appends d summed look-ahead values, so the result is as long as
// bandSum. It fails until more than d sums exist.
bool Onsets::getSummedAccent(std::vector<double>& out) const
{
    const std::size_t n = bandSum.size();
    const unsigned d = delay;
    if (d >= n)
        return false;
    std::vector<double> result(bandSum.begin() + d, bandSum.end());
    for (unsigned l = 0; l < d; ++l) {
        double sum = 0.0;
        for (unsigned r = 0; r < lookAhead.nRows(); ++r)
            sum += lookAhead[r][l];
        result.push_back(sum);
    }
    out = std::move(result);
    return true;
}

bool Onsets::getSummedAccentFrom(std::vector<double>& out, unsigned startFrame) const
{
    std::vector<double> all;
    if (!getSummedAccent(all) || startFrame >= all.size())
        return false;
    out.assign(all.begin() + startFrame, all.end());
    return true;
}

// Times are in seconds scaled by scale. accentRate is set by the most recent pass.
bool Onsets::getOnsetTimes(std::vector<double>& times, const double& scale, double threshold) const
{
    std::vector<double> summed;
    if (!getSummedAccent(summed))
        return false;
    std::vector<unsigned> frames;
    detectOnsets(frames, summed, accentRate, sampleRate, threshold);
    times.clear();
    for (unsigned f : frames)
        times.push_back(f / accentRate * scale);
    return true;
}

// Threshold is halved for 512-sample frames and divided by 3.5 for 256-sample frames. An unknown
// rate is reported and keeps the threshold unchanged.
void Onsets::detectOnsets(std::vector<unsigned>& frames, const std::vector<double>& signal,
                          const double& rate, double fs, double threshold) const
{
    frames.clear();
    const std::size_t n = signal.size();
    // Too short to hold a rise and a fall.
    if (n < 2)
        return;

    double theta = threshold;
    const RateRow* row = findRate(fs);
    if (!row)
        std::cout << supportedRatesMessage << std::endl;
    else if (row->frameLength == 512)
        theta = threshold / 2;
    else if (row->frameLength == 256)
        theta = threshold / 3.5;

    // Candidates are strict local maxima above theta. Each end needs only to exceed its one
    // neighbour.
    std::vector<std::size_t> cand;
    if (signal[0] > theta && signal[0] > signal[1])
        cand.push_back(0);
    for (std::size_t j = 1; j + 1 < n; ++j)
        if (signal[j] > theta && signal[j] > signal[j - 1] && signal[j] > signal[j + 1])
            cand.push_back(j);
    if (signal[n - 1] > theta && signal[n - 1] > signal[n - 2])
        cand.push_back(n - 1);
    // Without any candidate the result is frame 0 alone, never empty.
    if (cand.empty()) {
        frames.push_back(0);
        return;
    }

    // Strength: the rise from the valley since the previous candidate, plus
    // the mean valley for every candidate but the first.
    std::vector<double> strength(cand.size());
    strength[0] = signal[cand[0]];
    double valleySum = 0.0;
    for (std::size_t i = 1; i < cand.size(); ++i) {
        const double valley =
            *std::min_element(signal.begin() + cand[i - 1], signal.begin() + cand[i] + 1);
        valleySum += valley;
        strength[i] = signal[cand[i]] - valley;
    }
    if (cand.size() > 1) {
        const double meanValley = valleySum / (cand.size() - 1);
        for (std::size_t i = 1; i < cand.size(); ++i)
            strength[i] += meanValley;
    }

    // A kept candidate must have no stronger candidate closer than 85 ms on either side, and equal
    // strengths keep both. At 172.265625 frames per second, candidates 14 frames apart (81 ms)
    // compete, while 15 frames (87 ms) do not.
    const double minGap = 0.085; // seconds
    for (std::size_t i = 0; i < cand.size(); ++i) {
        if (theta > strength[i])
            continue;
        bool dominated = false;
        for (std::size_t j = i; j-- > 0 && !dominated;) {
            if ((cand[i] - cand[j]) / rate >= minGap)
                break;
            dominated = strength[j] > strength[i];
        }
        for (std::size_t j = i + 1; j < cand.size() && !dominated; ++j) {
            if ((cand[j] - cand[i]) / rate >= minGap)
                break;
            dominated = strength[j] > strength[i];
        }
        if (!dominated)
            frames.push_back(static_cast<unsigned>(cand[i]));
    }
}

double Onsets::hzToErb(double f)
{
    return 21.365541873789756 * std::log10(4.368 * f / 1000 + 1);
}

double Onsets::erbToHz(double e)
{
    return (std::pow(10.0, e / 21.365541873789756) - 1) * 1000 / 4.368;
}

// For example, 2.5 gives 3 and -2.5 gives -2.
double Onsets::roundHalfUp(double x)
{
    const double f = std::floor(x);
    return x - f < 0.5 ? f : std::ceil(x);
}

// count+1 edges evenly spaced on the ERB scale. The last edge is converted directly from e1.
void Onsets::erbBandEdges(std::vector<double>& edges, double fLow, double fHigh, unsigned count)
{
    const double e0 = hzToErb(fLow);
    const double e1 = hzToErb(fHigh);
    edges.resize(count + 1);
    for (unsigned i = 0; i < count; ++i)
        edges[i] = erbToHz(e0 + i * (e1 - e0) / count);
    edges[count] = erbToHz(e1);
}

// With no row within 0.01, the pass-through coefficients leave the signal unchanged, and
// filterDelay then finds its peak at 0.
void Onsets::lowpassCoefficients(std::vector<double>& b, std::vector<double>& a, double cutoff)
{
    for (const LowpassRow& row : lowpassTable)
        if (std::fabs(row.key - cutoff) < 0.01) {
            b.assign(row.b, row.b + 7);
            a.assign(row.a, row.a + 7);
            return;
        }
    std::cout << "Unknown cutoff frequency." << std::endl;
    b.assign({1, 0, 0, 0, 0, 0, 0});
    a.assign({1, 0, 0, 0, 0, 0, 0});
}

// Returns the first index of the largest positive response value, or 0 if none is positive.
unsigned Onsets::filterDelay(const std::vector<double>& b, const std::vector<double>& a,
                             unsigned length)
{
    std::vector<double> impulse(length, 0.0), response(length);
    impulse.at(0) = 1.0;
    filterZeroed(b, a, impulse, response);
    unsigned peak = 0;
    double largest = 0.0;
    for (unsigned i = 0; i < length; ++i)
        if (response[i] > largest) {
            largest = response[i];
            peak = i;
        }
    return peak;
}
