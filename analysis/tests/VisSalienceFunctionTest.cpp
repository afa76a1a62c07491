/*
 * Tests the salience function against independent reference forms and synthetic signals. Helpers
 * build a log-spaced candidate grid, harmonic tones and deterministic noise. The complex transform
 * must match plainFft bit for bit, and the harmonic sums must match a loop rebuilt from whiten and
 * the partial getters. Each test makes its own object with makeFunction, calls calculate, and
 * reads the returned rows: one row per frame, one value per candidate. Other tests check sizes,
 * frame counts, salience peaks for tones and a triad, the negative weight, whitening, partial
 * weights, ERB band centres, the real transform, rounding and primes.
 */
#include "analysis/VisSalienceFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A named namespace: the unity build puts the test files into one source.
namespace salience_function_test {
namespace {

constexpr int fs = 44100;
// Frames start every hop samples, so n samples give 0 frames below frameLength and 1 + (n -
// frameLength) / hop frames otherwise, as FrameCountsAtTheEdges expects.
constexpr int frameLength = 4096;
constexpr int hop = 1024;
constexpr double pi = 3.14159265358979323846;

// The salience store's candidate grid: 1500 frequencies from 15 Hz, evenly
// spaced on a logarithmic scale, stopping one step below 920 Hz.
std::vector<double> grid()
{
    std::vector<double> f(1500);
    for (int i = 0; i < 1500; ++i)
        f[i] = 15.0 * std::pow(920.0 / 15.0, i / 1500.0);
    return f;
}

int nearestBin(const std::vector<double>& f, double hz)
{
    int best = 0;
    // Linear scan over the grid; the strict comparison keeps the lower index when two bins are
    // equally close.
    for (int i = 1; i < static_cast<int>(f.size()); ++i)
        if (std::fabs(f[i] - hz) < std::fabs(f[best] - hz))
            best = i;
    return best;
}

// Sum of harmonics 1..count of f0, each of the same amplitude.
void addHarmonicTone(std::vector<double>& x, double f0, int count, double amplitude)
{
    // Adds into x rather than overwriting it, so repeated calls mix several tones; sample i sits
    // at time i / fs.
    for (std::size_t i = 0; i < x.size(); ++i)
        for (int h = 1; h <= count; ++h)
            x[i] += amplitude * std::sin(2.0 * pi * h * f0 * i / fs);
}

VisSalienceFunction makeFunction()
{
    // The 15 to 920 Hz range passed here is the same range that grid() spans.
    return VisSalienceFunction(fs, frameLength, hop, 15.0, 920.0);
}

// Salience per candidate, summed over all frames of the result.
std::vector<double> summedSalience(VisSalienceFunction& function, const std::vector<double>& x,
                                   const std::vector<double>& f, double negWeight = 0.0)
{
    // The returned rows are row-major, frames by candidates, so frame r, candidate j is at r *
    // f.size() + j. The gain is fixed at 1.9 here.
    const double* rows = function.calculate(x.data(), static_cast<int>(x.size()), f, negWeight, 1.9);
    std::vector<double> sum(f.size(), 0.0);
    for (int r = 0; r < function.getFrameCount(); ++r)
        for (std::size_t j = 0; j < f.size(); ++j)
            sum[j] += rows[r * f.size() + j];
    return sum;
}

// std::max_element returns the first of equal maxima, so ties resolve to the lower candidate.
int argmax(const std::vector<double>& v)
{
    return static_cast<int>(std::max_element(v.begin(), v.end()) - v.begin());
}

std::vector<std::complex<double>> naiveDft(const std::vector<double>& x, int sign)
{
    const int n = static_cast<int>(x.size());
    std::vector<std::complex<double>> out(n);
    // O(n^2) sum; sign chooses the sign of the exponent, and the result is unnormalised like the
    // transforms under test.
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            out[k] += x[j] * std::polar(1.0, sign * 2.0 * pi * j * k / n);
    return out;
}

std::vector<double> noise(int n, std::uint32_t seed)
{
    std::vector<double> x(n);
    for (double& v : x) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is fixed by the seed and the same
        // on every platform.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits of the state divided by 2^24 give [0, 1); subtracting 0.5 centres the
        // values in [-0.5, 0.5).
        v = (seed >> 8) / 16777216.0 - 0.5;
    }
    return x;
}

// The transform in its plain form: passes in twiddle order, the twiddle
// advanced by its recurrence inside the pass. The fast one must match it bit
// for bit.
void plainFft(double* data, int n, int direction)
{
    // Reorders the interleaved re/im pairs into bit-reversed order. j tracks the bit reversal of
    // i, and the swap happens only when j > i, so each pair moves once. For n = 1 the loop leaves
    // the data alone.
    for (int i = 0, j = 0; i < n; ++i) {
        if (j > i) {
            std::swap(data[2 * j], data[2 * i]);
            std::swap(data[2 * j + 1], data[2 * i + 1]);
        }
        // Adds one to j in reversed bit order: carries clear high bits from the top down, then the
        // first clear bit is set.
        int m = n >> 1;
        while (m >= 1 && j >= m) {
            j -= m;
            m >>= 1;
        }
        j += m;
    }
    // Butterfly passes of span 1, 2, 4 and so on. Within a pass, the outer loop walks the twiddles
    // and the inner loop applies each twiddle to every block. The fast transform must keep this
    // order to produce the same rounding.
    for (int span = 1; span < n; span *= 2) {
        const double theta = direction * 2.0 * pi / (2.0 * span);
        const double half = std::sin(0.5 * theta);
        // stepRe = -2 sin^2(theta / 2) equals cos(theta) - 1, so the update w + w * (stepRe + i
        // stepIm) multiplies w by e^(i theta).
        const double stepRe = -2.0 * half * half;
        const double stepIm = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (int m = 0; m < span; ++m) {
            for (int i = m; i < n; i += 2 * span) {
                const int j = i + span;
                const double tr = wr * data[2 * j] - wi * data[2 * j + 1];
                const double ti = wr * data[2 * j + 1] + wi * data[2 * j];
                data[2 * j] = data[2 * i] - tr;
                data[2 * j + 1] = data[2 * i + 1] - ti;
                data[2 * i] += tr;
                data[2 * i + 1] += ti;
            }
            // wr is saved because wi's update needs the old real part after wr has been
            // overwritten.
            const double previous = wr;
            wr = wr * stepRe - wi * stepIm + wr;
            wi = wi * stepRe + previous * stepIm + wi;
        }
    }
}

} // namespace

TEST(VisSalienceFunction, FastTransformIsBitIdenticalToThePlainForm)
{
    for (int n : {1, 2, 8, 512, 4096}) {
        // The third run repeats the first with the same input, checking that a second forward call
        // matches the plain form again.
        for (int direction : {1, -1, 1}) {
            SCOPED_TRACE(testing::Message() << n << " " << direction);
            // 2 * n doubles hold n complex values, real and imaginary interleaved.
            const std::vector<double> x = noise(2 * n, 11u + n);
            std::vector<double> fast = x, plain = x;
            VisSalienceFunction::fft(fast.data(), n, direction);
            plainFft(plain.data(), n, direction);
            // Vector == compares every element with exact floating-point equality, not with a
            // tolerance.
            ASSERT_TRUE(fast == plain);
        }
    }
}

TEST(VisSalienceFunction, HarmonicSumsAreBitIdenticalToThePlainForm)
{
    // The plain form: for each candidate in order, each filled partial in
    // ascending k, the maximum over its bin range by a loop, clamped at 0
    // after every term.
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    // Noise plus a 147 Hz tone with six harmonics, over seven frames.
    std::vector<double> x = noise(frameLength + 6 * hop, 17);
    addHarmonicTone(x, 147.0, 6, 0.2);
    const double negWeight = -0.7;
    const double gain = 2.3;
    const double* rows = function.calculate(x.data(), static_cast<int>(x.size()), f, negWeight, gain);
    const int frames = function.getFrameCount();
    const std::vector<double> fast(rows, rows + std::size_t(frames) * 1500);

    const int bins = function.getBinCount();
    std::vector<double> spectra(std::size_t(frames) * bins);
    std::vector<int> list;
    for (int r = 0; r < frames; ++r)
        list.push_back(r);
    // whiten takes a list of frame indices ended by -1; here the list is every frame in order.
    list.push_back(-1);
    function.whiten(spectra.data(), x.data(), frames, list.data());
    bool someClamped = false;
    for (int r = 0; r < frames; ++r) {
        const double* spectrum = spectra.data() + std::size_t(r) * bins;
        for (int j = 0; j < 1500; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= function.getPartialCount(j); ++k) {
                const int start = function.getPartialStart(j, k);
                // The end is raised to at least start and capped at the last bin, so an empty or
                // overrunning range still reads one valid bin.
                const int end = std::min(std::max(function.getPartialEnd(j, k), start), bins - 1);
                double v = spectrum[start];
                for (int l = start + 1; l <= end; ++l)
                    v = std::max(v, spectrum[l]);
                const double next = sum + v * function.getPartialWeight(j, k) * gain;
                // Records whether any running sum went negative before the clamp, so the test
                // proves that the clamp path ran.
                someClamped = someClamped || next < 0.0;
                sum = std::max(next, 0.0);
            }
            ASSERT_EQ(fast[std::size_t(r) * 1500 + j], sum) << "frame " << r << ", candidate " << j;
        }
    }
    EXPECT_TRUE(someClamped) << "the case reaches the clamp";
}

TEST(VisSalienceFunction, ConstructionSizes)
{
    VisSalienceFunction function = makeFunction();
    EXPECT_EQ(function.getCapacity(), 5785);
    EXPECT_EQ(function.getBinCount(), 1184);
    // Before any calculate call there is no result: zero frames and a null result pointer.
    EXPECT_EQ(function.getFrameCount(), 0);
    EXPECT_EQ(function.getResult(), nullptr);
}

TEST(VisSalienceFunction, FrameCountsAtTheEdges)
{
    struct Case {
        int samples, frames;
    };
    // Cases span one sample short of a frame, exactly one frame, one sample short of a second
    // frame, exactly two frames, and empty input.
    const Case cases[] = {{frameLength - 1, 0}, {frameLength, 1}, {frameLength + hop - 1, 1},
                          {frameLength + hop, 2}, {0, 0}};
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    // The same object is reused across cases, so each calculate must reset the frame count from
    // the previous size.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        std::vector<double> x(c.samples, 0.1);
        function.calculate(x.data(), c.samples, f, 0.0, 1.9);
        EXPECT_EQ(function.getFrameCount(), c.frames);
        EXPECT_EQ(VisSalienceFunction::framesOf(c.samples, frameLength, hop), c.frames);
        // The candidate count follows f even when there are no frames.
        EXPECT_EQ(function.getCandidateCount(), 1500);
    }
}

TEST(VisSalienceFunction, SilenceGivesZeros)
{
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    std::vector<double> x(frameLength + 3 * hop, 0.0);
    const double* rows = function.calculate(x.data(), static_cast<int>(x.size()), f, -1.0, 1.9);
    ASSERT_EQ(function.getFrameCount(), 4);
    // Exact zeros are expected even with negWeight -1, so silent input must produce no rounding
    // residue.
    for (int i = 0; i < 4 * 1500; ++i)
        ASSERT_EQ(rows[i], 0.0) << i;
}

TEST(VisSalienceFunction, HarmonicToneOf220HertzPeaksOnItsGridBin)
{
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    // 220.22 Hz is within about 0.1 percent of 220 Hz, so candidate 979 is the nearest bin for the
    // tone.
    ASSERT_NEAR(f[979], 220.22, 0.005);
    std::vector<double> x(frameLength + 8 * hop, 0.0);
    addHarmonicTone(x, 220.0, 5, 0.1);
    const double* rows = function.calculate(x.data(), static_cast<int>(x.size()), f, 0.0, 1.9);
    for (int r = 0; r < function.getFrameCount(); ++r) {
        const std::vector<double> row(rows + r * 1500, rows + (r + 1) * 1500);
        EXPECT_EQ(argmax(row), 979) << "frame " << r;
        // The peak must beat the subharmonic at 110 Hz and the octave at 440 Hz, where the tone's
        // harmonics also line up.
        EXPECT_GT(row[979], row[nearestBin(f, 110.0)]);
        EXPECT_GT(row[979], row[nearestBin(f, 440.0)]);
    }
}

TEST(VisSalienceFunction, HarmonicTonesPeakWithinOneGridBinOfTheirFundamental)
{
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    for (double f0 : {110.0, 330.0, 440.0, 880.0}) {
        SCOPED_TRACE(f0);
        std::vector<double> x(frameLength + 8 * hop, 0.0);
        addHarmonicTone(x, f0, 5, 0.1);
        const int peak = argmax(summedSalience(function, x, f));
        // One grid step is about 0.05 semitone.
        EXPECT_LE(std::abs(peak - nearestBin(f, f0)), 1) << "peak at " << f[peak] << " Hz";
    }
}

TEST(VisSalienceFunction, TriadNotesAreTheThreeStrongestNoteCentres)
{
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    std::vector<double> x(frameLength + 8 * hop, 0.0);
    const int chord[] = {60, 64, 67};
    // MIDI-style note numbering with note 69 at 440 Hz; the chord 60, 64, 67 is about 261.6, 329.6
    // and 392.0 Hz.
    auto noteHz = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
    for (int note : chord)
        addHarmonicTone(x, noteHz(note), 5, 0.05);
    const std::vector<double> salience = summedSalience(function, x, f);

    // Salience at the centre of every note the grid covers; the root an octave
    // below comes close (about 0.8 of the chord notes) but must rank fourth.
    std::vector<std::pair<double, int>> notes;
    // Notes 28 to 81 run from about 41.2 Hz to 880 Hz, all inside the grid.
    for (int note = 28; note <= 81; ++note)
        notes.push_back({salience[nearestBin(f, noteHz(note))], note});
    std::sort(notes.rbegin(), notes.rend());
    std::vector<int> top3 = {notes[0].second, notes[1].second, notes[2].second};
    std::sort(top3.begin(), top3.end());
    EXPECT_EQ(top3, std::vector<int>(std::begin(chord), std::end(chord)));
    EXPECT_EQ(notes[3].second, 48) << "the root an octave below comes next";
}

TEST(VisSalienceFunction, NegativeWeightLowersSalienceButNeverBelowZero)
{
    VisSalienceFunction function = makeFunction();
    const std::vector<double> f = grid();
    std::vector<double> x(frameLength + 4 * hop, 0.0);
    addHarmonicTone(x, 220.0, 5, 0.1);
    const std::vector<double> plain = summedSalience(function, x, f, 0.0);
    // These rows are checked before summedSalience calls calculate again on the same object.
    const double* rows = function.calculate(x.data(), static_cast<int>(x.size()), f, -1.0, 1.9);
    const int count = function.getFrameCount() * 1500;
    ASSERT_GT(count, 0);
    EXPECT_GE(*std::min_element(rows, rows + count), 0.0);
    const std::vector<double> weighted = summedSalience(function, x, f, -1.0);
    // The half-integer positions of a 440 Hz candidate (220, 660, 1100 Hz)
    // are the tone's odd harmonics: the negative weight takes them away.
    const int sub = nearestBin(f, 440.0);
    EXPECT_LT(weighted[sub], plain[sub]);
    for (std::size_t j = 0; j < f.size(); ++j)
        ASSERT_LE(weighted[j], plain[j] + 1e-12) << j;
    // The 220 Hz peak survives the negative weight and stays on candidate 979.
    EXPECT_EQ(argmax(weighted), 979);
}

TEST(VisSalienceFunction, LowestWhitenedBinsAreZero)
{
    VisSalienceFunction function = makeFunction();
    std::vector<double> x(frameLength, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 + 0.3 * std::sin(2.0 * pi * 10.0 * i / fs) + 0.1 * std::sin(2.0 * pi * 200.0 * i / fs);
    // Filling with -1 ensures that each zero checked below was written by whiten.
    std::vector<double> spectrum(function.getBinCount(), -1.0);
    const int frames[] = {0, -1};
    function.whiten(spectrum.data(), x.data(), 1, frames);
    EXPECT_EQ(spectrum[0], 0.0);
    EXPECT_EQ(spectrum[1], 0.0);
    EXPECT_EQ(spectrum[2], 0.0);
    EXPECT_GT(*std::max_element(spectrum.begin(), spectrum.end()), 0.0) << "the 200 Hz part remains";
}

TEST(VisSalienceFunction, PartialCountsAndWeights)
{
    VisSalienceFunction function = makeFunction();
    std::vector<double> x(frameLength, 0.0);
    function.calculate(x.data(), frameLength, {15.0, 220.0, 920.0}, -0.5, 1.9);
    // Partials count half-harmonic positions: 19 for the 15 Hz candidate, and 6 for 920 Hz, whose
    // sixth is its third harmonic at 2760 Hz.
    EXPECT_EQ(function.getPartialCount(0), 19) << "15 Hz uses every partial";
    EXPECT_EQ(function.getPartialCount(2), 6) << "920 Hz stops after its third harmonic";
    // Even partials are harmonics, weighted W; odd ones take negWeight x the
    // weight of the harmonic above them.
    EXPECT_GT(function.getPartialWeight(1, 2), 0.0);
    EXPECT_DOUBLE_EQ(function.getPartialWeight(1, 1), -0.5 * function.getPartialWeight(1, 2));
    EXPECT_DOUBLE_EQ(function.getPartialWeight(1, 3), -0.5 * function.getPartialWeight(1, 4));
    // The round trip through a period in samples reproduces the f0 that the weight formula is
    // evaluated at.
    const double f0 = 44100.0 / (44100.0 / 220.0);
    // For f0 = 220 this is 0.0957 * 270 / (24.7 * 2.3614), about 0.443.
    EXPECT_DOUBLE_EQ(function.getPartialWeight(1, 2), 0.0957 * (f0 + 50.0) / (24.7 * (4.37 * f0 / 1000.0 + 1.4)));
    // The fundamental of 220 Hz lies at bin 40.9 of 8192; its range reaches
    // half-way to the neighbours' periods.
    EXPECT_LE(function.getPartialStart(1, 2), 41);
    EXPECT_GE(function.getPartialEnd(1, 2), 41);
}

TEST(VisSalienceFunction, TooManyCandidatesAreRefused)
{
    VisSalienceFunction function = makeFunction();
    std::vector<double> x(frameLength, 0.0);
    std::vector<double> many(function.getCapacity() + 1, 100.0);
    // One candidate more than the capacity must throw instead of writing past the store.
    EXPECT_THROW(function.calculate(x.data(), frameLength, many, 0.0, 1.9), std::invalid_argument);
}

TEST(VisSalienceFunction, BandCentresOnTheErbRateScale)
{
    const double* c = VisSalienceFunction::bandCentres();
    // {band, centre as printed to five figures, half a unit of its last digit}
    const double expected[][3] = {{0, 65.0, 1e-9},       {1, 79.893, 0.0005}, {2, 95.541, 0.0005},
                                  {3, 111.98, 0.005},    {4, 129.26, 0.005},  {5, 147.40, 0.005},
                                  {56, 4451.8, 0.05},    {57, 4689.0, 0.05},  {58, 4938.2, 0.05},
                                  {59, 5200.0, 1e-9}};
    for (const auto& e : expected)
        EXPECT_NEAR(c[static_cast<int>(e[0])], e[1], e[2]) << "band " << e[0];
    // Neighbouring centres lie 0.4587 apart on the ERB-rate scale.
    EXPECT_NEAR(VisSalienceFunction::erbRate(c[1]) - VisSalienceFunction::erbRate(c[0]), 0.4587, 1e-4);
    // One ERB-rate unit below the first centre of 65 Hz is about 34.98 Hz, and one unit above the
    // last centre of 5200 Hz is about 5817.6 Hz.
    EXPECT_NEAR(VisSalienceFunction::erbRateToFrequency(VisSalienceFunction::erbRate(c[0]) - 1.0), 34.98, 0.01);
    EXPECT_NEAR(VisSalienceFunction::erbRateToFrequency(VisSalienceFunction::erbRate(c[59]) + 1.0), 5817.6, 0.1);
}

TEST(VisSalienceFunction, RealTransformMatchesANaiveDft)
{
    for (int n : {4, 16, 256, 8192}) {
        SCOPED_TRACE(n);
        const std::vector<double> x = noise(n, 7u + n);
        const int sign = +1;
        // The naive sum is slow for long inputs: compare a spread of bins.
        const std::vector<std::complex<double>> reference = n <= 256 ? naiveDft(x, sign) : std::vector<std::complex<double>>();
        std::vector<double> packed = x;
        // Packed output: [0] holds the DC real part, [1] the Nyquist real part, then pairs (re,
        // im) for bins 1 to n/2 - 1.
        VisSalienceFunction::realFft(packed.data(), n, 1);
        auto referenceBin = [&](int k) {
            if (!reference.empty())
                return reference[k];
            std::complex<double> sum;
            for (int j = 0; j < n; ++j)
                sum += x[j] * std::polar(1.0, sign * 2.0 * pi * double(j) * k / n);
            return sum;
        };
        // Rounding grows with the length of the sums; 1e-9 of sqrt(n) x the
        // sample scale leaves room for that and catches any wrong bin.
        const double tolerance = 1e-9 * std::sqrt(double(n));
        EXPECT_NEAR(packed[0], referenceBin(0).real(), tolerance);
        EXPECT_NEAR(packed[1], referenceBin(n / 2).real(), tolerance);
        const int step = n <= 256 ? 1 : 97;
        // For n = 8192 the step of 97 checks only every 97th bin. Bin n/4 = 2048 falls between
        // them, so it is checked separately below.
        for (int k = 1; k < n / 2; k += step) {
            const std::complex<double> expected = referenceBin(k);
            ASSERT_NEAR(packed[2 * k], expected.real(), tolerance) << k;
            ASSERT_NEAR(packed[2 * k + 1], expected.imag(), tolerance) << k;
        }
        ASSERT_NEAR(packed[n / 2], referenceBin(n / 4).real(), tolerance);
        ASSERT_NEAR(packed[n / 2 + 1], referenceBin(n / 4).imag(), tolerance);

        // The inverse gives the signal back times n / 2.
        VisSalienceFunction::realFft(packed.data(), n, -1);
        for (int j = 0; j < n; ++j)
            ASSERT_NEAR(packed[j], x[j] * n / 2, tolerance * n) << j;
    }
}

TEST(VisSalienceFunction, ComplexTransformMatchesANaiveDftBothWays)
{
    const int n = 64;
    const std::vector<double> re = noise(n, 3), im = noise(n, 5);
    // Both directions are unnormalised, so each is compared with the plain sum without dividing by
    // n.
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        std::vector<double> data(2 * n);
        for (int j = 0; j < n; ++j) {
            data[2 * j] = re[j];
            data[2 * j + 1] = im[j];
        }
        VisSalienceFunction::fft(data.data(), n, direction);
        for (int k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (int j = 0; j < n; ++j)
                sum += std::complex<double>(re[j], im[j]) * std::polar(1.0, direction * 2.0 * pi * j * k / n);
            ASSERT_NEAR(data[2 * k], sum.real(), 1e-12) << k;
            ASSERT_NEAR(data[2 * k + 1], sum.imag(), 1e-12) << k;
        }
    }
}

TEST(VisSalienceFunction, RoundingAndPrimes)
{
    EXPECT_EQ(VisSalienceFunction::roundNearest(2.5), 3.0);
    // Halves round away from zero in both signs; the 0.0 check for -0.4 passes for either signed
    // zero.
    EXPECT_EQ(VisSalienceFunction::roundNearest(-2.5), -3.0);
    EXPECT_EQ(VisSalienceFunction::roundNearest(2.49), 2.0);
    EXPECT_EQ(VisSalienceFunction::roundNearest(-0.4), 0.0);
    // Expected answers for 0 to 11: isPrime reports 0 and 1 as prime, as well as 2, 3, 5, 7 and
    // 11.
    const bool primes[] = {true, true, true, true, false, true, false, true, false, false, false, true};
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(VisSalienceFunction::isPrime(n), primes[n]) << n;
}

} // namespace salience_function_test
