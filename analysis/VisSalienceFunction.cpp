#include "analysis/VisSalienceFunction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;

// The whitening bands: centres evenly spaced on the ERB-rate scale.
constexpr double lowestCentre = 65.0;
constexpr double highestCentre = 5200.0;

// Spectrum bins above this frequency are never used; it sets binCount.
constexpr double topFrequency = 6372.6;

std::array<double, VisSalienceFunction::bandCount> makeBandCentres()
{
    std::array<double, VisSalienceFunction::bandCount> centres{};
    const double low = VisSalienceFunction::erbRate(lowestCentre);
    const double step = (VisSalienceFunction::erbRate(highestCentre) - low) / (VisSalienceFunction::bandCount - 1);
    for (int b = 0; b < VisSalienceFunction::bandCount; ++b)
        centres[b] = VisSalienceFunction::erbRateToFrequency(low + b * step);
    return centres;
}

} // namespace

double VisSalienceFunction::erbRate(double f)
{
    return 21.37 * std::log10(4.368 * f / 1000.0 + 1.0);
}

double VisSalienceFunction::erbRateToFrequency(double e)
{
    return (std::pow(10.0, e / 21.37) - 1.0) * 1000.0 / 4.368;
}

const double* VisSalienceFunction::bandCentres()
{
    static const std::array<double, bandCount> centres = makeBandCentres();
    return centres.data();
}

double VisSalienceFunction::roundNearest(double x)
{
    return x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
}

bool VisSalienceFunction::isPrime(int n)
{
    for (int i = 2; i < n - 1; ++i)
        if (n % i == 0)
            return false;
    return true;
}

int VisSalienceFunction::framesOf(int sampleCount, int frameLength, int hop)
{
    if (sampleCount < frameLength || hop <= 0)
        return 0;
    return (sampleCount - frameLength) / hop + 1;
}

VisSalienceFunction::VisSalienceFunction(int sampleRate, int frameLength, int hop, double lowestFrequency,
                                         double highestFrequency)
    : sampleRate(sampleRate)
    , frameLength(frameLength)
    , hop(hop)
    , minPeriod(roundNearest(sampleRate / highestFrequency))
    , maxPeriod(roundNearest(sampleRate / lowestFrequency))
    , fftSize(2 * frameLength)
{
    capacity = static_cast<int>(std::floor(2.0 * (maxPeriod - minPeriod))) + 1;
    candidateCount = capacity;
    binCount = static_cast<int>(roundNearest(topFrequency * fftSize / this->sampleRate));
    binCount = std::min(binCount, fftSize / 2);

    partialWeights.assign(static_cast<std::size_t>(capacity) * partialSlots, 0.0);
    partialStart.assign(static_cast<std::size_t>(capacity) * partialSlots, 0);
    partialEnd.assign(static_cast<std::size_t>(capacity) * partialSlots, 0);
    partialCounts.assign(static_cast<std::size_t>(capacity), 0);
    rangeEnd.assign(static_cast<std::size_t>(capacity) * partialSlots, 0);

    // The symmetric Hamming window of F + 2 points without its two end
    // points, so no sample of the frame is weighted 0.
    window.resize(frameLength);
    for (int j = 0; j < frameLength; ++j)
        window[j] = 0.54 - 0.46 * std::cos(2.0 * pi * (j + 1) / (frameLength + 1));

    fftBuffer.assign(fftSize, 0.0);
    binGains.assign(binCount, 0.0);

    const double* centres = bandCentres();
    for (int b = 0; b < bandCount; ++b) {
        const double c = centres[b];
        bandLower.push_back(erbRateToFrequency(erbRate(c) - 1.0));
        bandUpper.push_back(erbRateToFrequency(erbRate(c) + 1.0));
        bandFirstBin.push_back(static_cast<int>(std::ceil(fftSize * bandLower[b] / this->sampleRate)));
        bandLastBin.push_back(
            std::min(static_cast<int>(std::floor(fftSize * bandUpper[b] / this->sampleRate)), binCount - 1));
    }
}

VisSalienceFunction::~VisSalienceFunction() = default;

const double* VisSalienceFunction::calculate(const double* signal, int sampleCount,
                                             const std::vector<double>& candidateFrequencies, double negWeight,
                                             double gain)
{
    if (static_cast<int>(candidateFrequencies.size()) > capacity)
        throw std::invalid_argument("VisSalienceFunction: " + std::to_string(candidateFrequencies.size()) +
                                    " candidates exceed the capacity of " + std::to_string(capacity));
    scale = gain;
    candidateCount = static_cast<int>(candidateFrequencies.size());
    frequencies = candidateFrequencies;
    periods.resize(candidateCount);
    for (int j = 0; j < candidateCount; ++j)
        periods[j] = sampleRate / frequencies[j];
    candidateSalience.assign(candidateCount, 0.0);

    initPartialTables(negWeight);

    frameCount = framesOf(sampleCount, frameLength, hop);
    result.assign(static_cast<std::size_t>(frameCount) * candidateCount, 0.0);
    if (frameCount == 0)
        return getResult();

    std::vector<int> frames(frameCount + 1);
    for (int r = 0; r < frameCount; ++r)
        frames[r] = r;
    frames[frameCount] = -1;

    // All frames are whitened before any harmonic sum runs; callers keep this
    // temporary small by passing the signal in blocks.
    std::vector<double> spectra(static_cast<std::size_t>(frameCount) * binCount);
    whiten(spectra.data(), signal, frameCount, frames.data());
    salienceFrames(result.data(), spectra.data(), frames.data());
    return getResult();
}

void VisSalienceFunction::whiten(double* output, const double* signal, int frames, const int* list)
{
    std::fill(output, output + static_cast<std::size_t>(frames) * binCount, 0.0);
    const double n = fftSize;
    const double fs = sampleRate;
    const double* centres = bandCentres();
    const double norm = std::sqrt(n);
    std::array<double, bandCount> bandGains{};

    for (const int* a = list; *a != -1; ++a) {
        const double* frame = signal + static_cast<std::size_t>(*a) * hop;
        for (int k = 0; k < frameLength; ++k)
            fftBuffer[k] = window[k] * frame[k];
        std::fill(fftBuffer.begin() + frameLength, fftBuffer.end(), 0.0);
        realFft(fftBuffer.data(), fftSize, 1);

        // Bin 0 pairs the DC with the Nyquist value: both are real.
        double* m = output + static_cast<std::size_t>(*a) * binCount;
        for (int l = 0; l < binCount; ++l) {
            const double re = fftBuffer[2 * l];
            const double im = fftBuffer[2 * l + 1];
            m[l] = std::sqrt(re * re + im * im) / norm;
        }

        for (int b = 0; b < bandCount; ++b) {
            const double c = centres[b];
            const double lower = bandLower[b];
            const double upper = bandUpper[b];
            const int last = bandLastBin[b];
            // Triangular band weights, 1 at the centre and 0 one ERB away.
            double sum = 0.0;
            int l = bandFirstBin[b];
            for (; l < n * c / fs && l <= last; ++l)
                sum += m[l] * m[l] * (1.0 - (c - l * fs / n) / (c - lower));
            for (; l <= last; ++l)
                sum += m[l] * m[l] * (1.0 - (l * fs / n - c) / (upper - c));
            const double sigma = std::sqrt(sum / (frameLength - 1));
            bandGains[b] = sigma != 0.0 ? 1.16058968669836 * std::pow(1.4142135623731 * sigma, -0.67) : 0.0;
        }
        interpolateGains(binGains.data(), bandGains.data(), fftSize);

        for (int l = 0; l < binCount; ++l)
            m[l] *= binGains[l];
        // The lowest bins hold DC and rumble far below every candidate.
        for (int l = 0; l < 3 && l < binCount; ++l)
            m[l] = 0.0;
    }
}

void VisSalienceFunction::interpolateGains(double* gains, const double* bandGains, int n) const
{
    const double* centres = bandCentres();
    std::array<std::pair<int, double>, bandCount + 2> anchors;
    anchors[0] = {0, 0.0};
    for (int b = 0; b < bandCount; ++b)
        anchors[b + 1] = {static_cast<int>(roundNearest(centres[b] * n / sampleRate)), bandGains[b]};
    anchors[bandCount + 1] = {binCount - 1, 0.0};

    for (std::size_t p = 0; p + 1 < anchors.size(); ++p) {
        const auto [s, gs] = anchors[p];
        const auto [e, ge] = anchors[p + 1];
        // Equal anchors cannot occur at 44100 Hz and N = 8192; the guard keeps
        // other parameters from dividing by zero.
        if (e == s) {
            if (s >= 0 && s < binCount)
                gains[s] = gs;
            continue;
        }
        for (int i = std::max(s, 0); i <= e && i < binCount; ++i)
            gains[i] = gs + (ge - gs) * (i - s) / (e - s);
    }
}

void VisSalienceFunction::initPartialTables(double negWeight)
{
    const double n = fftSize;
    const double fs = sampleRate;
    const double top = (binCount - 1) * fs / n;
    for (int j = 0; j < candidateCount; ++j) {
        const double tau = periods[j];
        const double f0 = fs / tau;
        const double b = j > 0 ? std::fabs(periods[j - 1] - tau) : 1.5;
        const double c = j + 1 < candidateCount ? std::fabs(tau - periods[j + 1]) : 1.5;
        int k = 1;
        for (; k <= maxPartials; ++k) {
            if (!(k * fs / (tau - 0.5) < top))
                break;
            const std::size_t slot = static_cast<std::size_t>(j) * partialSlots + k - 1;
            // Partial k sits at (k / 2) f0; its range covers the periods from
            // half-way to the previous candidate to half-way to the next.
            partialStart[slot] = static_cast<int>(roundNearest((k / 2.0) * n / (tau + b / 2.0)));
            partialEnd[slot] = static_cast<int>(roundNearest((k / 2.0) * n / (tau - c / 2.0)));
            rangeEnd[slot] = std::min(std::max(partialEnd[slot], partialStart[slot]), binCount - 1);
            // The odd positions are weighted like the harmonic above them.
            const int m = k % 2 == 0 ? k / 2 : (k + 1) / 2;
            const double w = 0.0957 * (f0 + alpha) / (24.7 * (4.37 * m * f0 / 1000.0 + 1.4));
            partialWeights[slot] = k % 2 == 0 ? w : negWeight * w;
        }
        partialCounts[j] = k - 1;
    }
}

void VisSalienceFunction::sumHarmonics(double* output, const double* spectrum, int, int count) const
{
    // Term of partial slot: the largest value of its bin range times its
    // weight and the scale. Ranges hold one to three bins but at the ends of
    // the grid: the first three are read without a branch (a bin read twice
    // does not change a maximum), the rest in a loop.
    auto term = [&](std::size_t slot) {
        const int start = partialStart[slot];
        const int end = rangeEnd[slot];
        double v = spectrum[start];
        v = std::max(v, spectrum[std::min(start + 1, end)]);
        v = std::max(v, spectrum[std::min(start + 2, end)]);
        for (int l = start + 3; l <= end; ++l)
            v = std::max(v, spectrum[l]);
        return v * partialWeights[slot] * scale;
    };
    // Clamped after every term, in ascending k: a negative term only takes
    // back what the terms before it added. Two candidates run side by side so
    // that their sums, each a chain of dependent steps, overlap; each still
    // adds its own terms in its own order.
    int j = 0;
    for (; j + 1 < count; j += 2) {
        const std::size_t a = static_cast<std::size_t>(j) * partialSlots;
        const std::size_t b = a + partialSlots;
        const int countA = partialCounts[j];
        const int countB = partialCounts[j + 1];
        const int both = std::min(countA, countB);
        double sumA = 0.0;
        double sumB = 0.0;
        int k = 0;
        for (; k < both; ++k) {
            sumA = std::max(sumA + term(a + k), 0.0);
            sumB = std::max(sumB + term(b + k), 0.0);
        }
        for (int ka = k; ka < countA; ++ka)
            sumA = std::max(sumA + term(a + ka), 0.0);
        for (int kb = k; kb < countB; ++kb)
            sumB = std::max(sumB + term(b + kb), 0.0);
        output[j] = sumA;
        output[j + 1] = sumB;
    }
    for (; j < count; ++j) {
        const std::size_t a = static_cast<std::size_t>(j) * partialSlots;
        double sum = 0.0;
        for (int k = 0; k < partialCounts[j]; ++k)
            sum = std::max(sum + term(a + k), 0.0);
        output[j] = sum;
    }
}

void VisSalienceFunction::salienceFrames(double* output, const double* spectra, const int* frames)
{
    for (const int* r = frames; *r != -1; ++r) {
        sumHarmonics(candidateSalience.data(), spectra + static_cast<std::size_t>(*r) * binCount, fftSize,
                     candidateCount);
        std::copy(candidateSalience.begin(), candidateSalience.end(),
                  output + static_cast<std::size_t>(*r) * candidateCount);
    }
}

namespace {

// The twiddle factors of every pass of one transform size and direction, in
// pass order (spans 1, 2, 4 ...), as interleaved real and imaginary parts.
// They come from the same recurrence the passes would run, so a table lookup
// gives the very values, bit for bit; kept per thread for the last size used.
const std::vector<double>& twiddles(int n, int direction)
{
    struct Table {
        int n = 0;
        int direction = 0;
        std::vector<double> values;
    };
    thread_local Table table;
    if (table.n == n && table.direction == direction)
        return table.values;
    table.values.clear();
    for (int span = 1; span < n; span *= 2) {
        const double theta = direction * 2.0 * pi / (2.0 * span);
        const double half = std::sin(0.5 * theta);
        // w <- w + w (-2 sin^2(theta / 2) + i sin theta): the rounding error
        // stays small over long passes.
        const double stepRe = -2.0 * half * half;
        const double stepIm = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int m = 0; m < span; ++m) {
            table.values.push_back(wr);
            table.values.push_back(wi);
            const double previous = wr;
            wr = wr * stepRe - wi * stepIm + wr;
            wi = wi * stepRe + previous * stepIm + wi;
        }
    }
    table.n = n;
    table.direction = direction;
    return table.values;
}

} // namespace

void VisSalienceFunction::fft(double* data, int n, int direction)
{
    // Bit-reversal reordering of the n complex elements.
    for (int i = 0, j = 0; i < n; ++i) {
        if (j > i) {
            std::swap(data[2 * j], data[2 * i]);
            std::swap(data[2 * j + 1], data[2 * i + 1]);
        }
        int m = n >> 1;
        while (m >= 1 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    const double* w = twiddles(n, direction).data();
    // Butterflies group by group, so each pass walks the data once in order;
    // every butterfly computes what it would in twiddle order.
    for (int span = 1; span < n; w += 2 * span, span *= 2) {
        for (int group = 0; group < n; group += 2 * span) {
            double* a = data + 2 * group;
            double* b = a + 2 * span;
            for (int m = 0; m < span; ++m) {
                const double wr = w[2 * m];
                const double wi = w[2 * m + 1];
                const double tr = wr * b[2 * m] - wi * b[2 * m + 1];
                const double ti = wr * b[2 * m + 1] + wi * b[2 * m];
                b[2 * m] = a[2 * m] - tr;
                b[2 * m + 1] = a[2 * m + 1] - ti;
                a[2 * m] += tr;
                a[2 * m + 1] += ti;
            }
        }
    }
}

void VisSalienceFunction::realFft(double* data, int n, int direction)
{
    const int half = n / 2;
    double theta = pi / half;
    const double c1 = 0.5;
    double c2;
    if (direction == 1) {
        c2 = -0.5;
        fft(data, half, 1);
    } else {
        c2 = 0.5;
        theta = -theta;
    }
    const double s = std::sin(0.5 * theta);
    const double stepRe = -2.0 * s * s;
    const double stepIm = std::sin(theta);
    double wr = 1.0 + stepRe;
    double wi = stepIm;
    // The split step: the transform of the n/2 (even, odd) pairs holds the
    // transforms of the even and of the odd samples, separated here bin
    // against mirrored bin; bin n/4 is its own mirror and needs nothing.
    for (int p = 1; p < n / 4; ++p) {
        const int i1 = 2 * p;
        const int i2 = i1 + 1;
        const int i3 = n - 2 * p;
        const int i4 = i3 + 1;
        const double h1r = c1 * (data[i1] + data[i3]);
        const double h1i = c1 * (data[i2] - data[i4]);
        const double h2r = -c2 * (data[i2] + data[i4]);
        const double h2i = c2 * (data[i1] - data[i3]);
        data[i1] = h1r + wr * h2r - wi * h2i;
        data[i2] = h1i + wr * h2i + wi * h2r;
        data[i3] = h1r - wr * h2r + wi * h2i;
        data[i4] = -h1i + wr * h2i + wi * h2r;
        const double previous = wr;
        wr = wr * stepRe - wi * stepIm + wr;
        wi = wi * stepRe + previous * stepIm + wi;
    }
    const double first = data[0];
    if (direction == 1) {
        data[0] = first + data[1];
        data[1] = first - data[1];
    } else {
        data[0] = c1 * (first + data[1]);
        data[1] = c1 * (first - data[1]);
        fft(data, half, -1);
    }
}
