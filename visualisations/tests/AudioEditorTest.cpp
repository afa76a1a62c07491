// The waveform view: what it draws for a known span (checked on the pixels of
// a rendered track against extremes computed here from the samples), the
// end-of-data line, the sample line of a close zoom, when the summary is
// rebuilt, normalizing from the context menu, and mouse events reaching the
// ruler.

#include "model/AudioDataTrack.h"
#include "model/tests/AudioTestFiles.h"
#include "tracks/AudioTrack.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/AudioTrackEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace viewtest;

namespace {

// Three seconds of a 5 Hz tone whose amplitude rises from silence to
// 16384 (the peak), with a little deterministic noise.
std::int16_t tone(int, std::int64_t f)
{
    const double amplitude = 16000.0 * f / (3 * 44100);
    const double noise = static_cast<double>((f * 7919) % 401) - 200.0;
    double v = amplitude * std::sin(2 * M_PI * 5.0 * f / 44100.0) + noise;
    if (f == 100000)
        v = 16384.0;
    return static_cast<std::int16_t>(std::max(-16384.0, std::min(16384.0, v)));
}

constexpr std::int64_t toneFrames = 3 * 44100;

struct Rgb8 {
    int r, g, b;
};

Rgb8 pixel(const wxImage& image, int x, int y)
{
    return Rgb8{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

bool is(const wxImage& image, int x, int y, Rgb8 c)
{
    const Rgb8 p = pixel(image, x, y);
    return p.r == c.r && p.g == c.g && p.b == c.b;
}

const Rgb8 background{225, 225, 230};
const Rgb8 centreGrey{140, 140, 140};
const Rgb8 black{0, 0, 0};

class AudioEditor : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        audiotest::writeWav(dir.file("tone.wav"), 1, 44100, toneFrames, tone);
        for (std::int64_t f = 0; f < toneFrames; ++f)
            samples.push_back(tone(0, f));
        track = dynamic_cast<AudioTrack*>(project()->importAudio(dir.file("tone.wav")));
        ASSERT_NE(track, nullptr) << log.errorsText();
        editor = track->getEditor();
        data = track->getAudioDataTrack();
    }

    // Renders the track at width x height for the span [start, end].
    wxImage render(double start, double end, int width, int height)
    {
        ruler()->setSpan(start, end);
        track->SetClientSize(width, height);
        return renderTrack(track);
    }

    // The column extremes, from the samples: the columns step by c from the
    // span start aligned to whole columns; a column covers the 8-sample
    // blocks k0 = trunc(t x 44100 / 8) up to k1 = trunc((t + c) x 44100 / 8)
    // when it is at least a block wide, else the samples trunc(t x 44100) to
    // trunc((t + c) x 44100) themselves.
    std::vector<MinMax> expectedColumns(double start, double end, int width) const
    {
        const std::int64_t length = static_cast<std::int64_t>(data->getLength() * 44100);
        const std::int64_t usable = std::min<std::int64_t>(length, samples.size());
        const std::int64_t blocks = usable / 8;
        const double c = (end - start) / width;
        double t = start - std::fmod(start, c);
        std::vector<MinMax> columns;
        for (int x = 0; x < width; ++x, t += c) {
            std::int64_t first, last;
            if (8 / 44100.0 > c) {
                first = static_cast<std::int64_t>(t * 44100);
                last = std::min<std::int64_t>(static_cast<std::int64_t>((t + c) * 44100) + 1, usable);
                if (first >= usable) {
                    columns.push_back(MinMax{0, 0});
                    continue;
                }
            } else {
                const std::int64_t k0 = static_cast<std::int64_t>(t * 44100 / 8);
                const std::int64_t k1 = static_cast<std::int64_t>((t + c) * 44100 / 8);
                if (k0 >= blocks) {
                    columns.push_back(MinMax{0, 0});
                    continue;
                }
                first = 8 * k0;
                last = 8 * std::min(k1, blocks);
            }
            MinMax m{32767, -32768};
            for (std::int64_t i = first; i < last; ++i) {
                m.min = std::min<int>(m.min, samples[i]);
                m.max = std::max<int>(m.max, samples[i]);
            }
            columns.push_back(m);
        }
        return columns;
    }

    // Every pixel of column x as the envelope of m draws it.
    ::testing::AssertionResult columnShows(const wxImage& image, int x, MinMax m, int height) const
    {
        const int centre = height / 2;
        const int up = static_cast<int>(std::max(m.max, 0) * (height / 65535.0));
        const int down = static_cast<int>(-std::min(m.min, 0) * (height / 65535.0));
        for (int y = 0; y < height; ++y) {
            const bool covered = (y <= centre && y > centre - up) || (y >= centre && y < centre + down);
            const Rgb8 want = covered ? black : (y == centre ? centreGrey : background);
            if (!is(image, x, y, want)) {
                const Rgb8 got = pixel(image, x, y);
                return ::testing::AssertionFailure()
                       << "column " << x << " row " << y << " is (" << got.r << "," << got.g << "," << got.b
                       << "), extremes " << m.min << ".." << m.max;
            }
        }
        return ::testing::AssertionSuccess();
    }

    audiotest::TempDir dir;
    std::vector<std::int16_t> samples;
    AudioTrack* track = nullptr;
    AudioTrackEditor* editor = nullptr;
    AudioDataTrack* data = nullptr;
};

} // namespace

TEST_F(AudioEditor, ColumnsShowTheExtremesOfTheSamplesTheyCover)
{
    struct Span {
        double start, end;
        int width;
    };
    // Many blocks per column; a start off the column grid; under one block
    // per column (the samples read directly); the whole recording.
    const Span spans[] = {{0.5, 2.9, 600}, {0.013, 1.0, 333}, {1.0, 1.05, 400}, {0.0, 3.0, 701}};
    const int height = 120;
    for (const Span& span : spans) {
        SCOPED_TRACE(::testing::Message() << span.start << ".." << span.end << " on " << span.width);
        const wxImage image = render(span.start, span.end, span.width, height);
        ASSERT_EQ(image.GetWidth(), span.width);
        const std::vector<MinMax> columns = expectedColumns(span.start, span.end, span.width);
        int drawn = 0;
        for (int x = 0; x < span.width; ++x) {
            ASSERT_TRUE(columnShows(image, x, columns[x], height));
            drawn += columns[x].max > 1000;
        }
        EXPECT_GT(drawn, span.width / 8); // the check saw real envelopes
    }
    EXPECT_EQ(editor->getSummary().size(), samples.size() / 8);
}

TEST_F(AudioEditor, ALineMarksTheEndOfTheDataInsideTheSpan)
{
    const int width = 400;
    const int height = 100;
    // 3 s of data on 0..4 s: the line at x = trunc(3 x 100) = 300.
    wxImage image = render(0.0, 4.0, width, height);
    EXPECT_TRUE(dark(image, 300, 0));
    EXPECT_TRUE(dark(image, 300, height / 2 + 10));
    EXPECT_TRUE(is(image, 305, 0, background));
    EXPECT_TRUE(is(image, 295, 0, background));

    // The data ending exactly at the span's end: no line anywhere. Row 0 is
    // never reached by the envelope.
    image = render(1.0, 3.0, width, height);
    for (int x = 0; x < width; ++x)
        ASSERT_TRUE(is(image, x, 0, background)) << x;
}

TEST_F(AudioEditor, UnderOneSamplePerPixelALineJoinsTheSamples)
{
    const int width = 600;
    const int height = 100;
    // 0.01 s = 441 samples on 600 pixels.
    const double start = 1.2;
    const wxImage image = render(start, start + 0.01, width, height);
    const std::int64_t s0 = static_cast<std::int64_t>(start * 44100);
    const double p = width / (0.01 * 44100);
    int checked = 0;
    for (int i = 0; i < 440; i += 20) {
        const int x = static_cast<int>(i * p);
        const double v = samples[s0 + i] / 32767.0;
        const int y = height / 2 - static_cast<int>(height / 2 * v);
        // The line passes through each sample's point (cairo may shade its
        // neighbours: the darkest pixel nearby counts).
        int darkest = 255;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                    darkest = std::min(darkest, brightness(image, x + dx, y + dy));
        EXPECT_LT(darkest, 100) << "sample " << i;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    // No envelope columns: their grey centre appears nowhere.
    for (int x = 0; x < width; ++x)
        ASSERT_FALSE(is(image, x, height / 2, centreGrey)) << x;
}

TEST_F(AudioEditor, NormalizeFromTheMenuScalesThePeakAndRedraws)
{
    const int width = 300;
    const int height = 200;
    // The peak sample (16384 at frame 100000) in view: 2.2 .. 2.4 s.
    render(2.2, 2.4, width, height);
    wxCommandEvent normalize(wxEVT_MENU, AudioTrackEditor::ID_Normalize);
    track->GetEventHandler()->ProcessEvent(normalize);
    EXPECT_TRUE(log.contains("Normalizing audio"));

    // 16384 x (32767 / 16384 - 0.001) = 32750.6, truncated.
    std::vector<double> values(samples.size());
    std::uint32_t first = 0;
    std::uint32_t count = static_cast<std::uint32_t>(samples.size());
    data->getSamples(first, count, values.data());
    int peak = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, static_cast<int>(std::lround(values[i] * 32767)));
    EXPECT_EQ(peak, 32750);

    const wxImage image = render(2.2, 2.4, width, height);
    const double c = 0.2 / width;
    const int x = static_cast<int>((100000 / 44100.0 - 2.2) / c);
    // The peak's column reaches trunc(32750 x 200 / 65535) = 99 pixels up.
    int top = height;
    for (int dx = -1; dx <= 1; ++dx)
        for (int y = 0; y < height; ++y)
            if (is(image, x + dx, y, black)) {
                top = std::min(top, y);
                break;
            }
    EXPECT_EQ(height / 2 - top + 1, 99);
}

TEST_F(AudioEditor, ASummaryFollowsChangesOfTheData)
{
    render(0.0, 3.0, 300, 100);
    const MinMax before = editor->getMinMax(0.0, 3.0);
    EXPECT_EQ(before.max, 16384);

    // Normalized behind the editor's back: the change counter moves and the
    // next paint summarises again.
    data->normalize();
    render(0.0, 3.0, 300, 100);
    EXPECT_EQ(editor->getMinMax(0.0, 3.0).max, 32750);
}

TEST_F(AudioEditor, ExtremesOutsideTheDataAndOfEmptyWindows)
{
    render(0.0, 3.0, 300, 100);
    struct Case {
        double t0, t1;
    };
    // Past the end from the summary and read directly, and before time 0.
    // Far out on the time axis (a ruler span near 1e15 s), where the sample
    // position is already the largest there is.
    const Case outside[] = {{3.5, 4.0}, {3.5, 3.5 + 1 / 44100.0}, {-1.0, -0.5}, {1e15, 1e15 + 1e-6},
                            {1e15, 2e15}, {-2e15, -1e15}};
    // Painting such spans draws the background only.
    render(1e15, 1e15 + 0.001, 300, 100);
    render(0.0, 1e15, 300, 100);
    render(0.0, 3.0, 300, 100);
    for (const Case& c : outside) {
        const MinMax got = editor->getMinMax(c.t0, c.t1);
        EXPECT_EQ(got.min, 0) << c.t0;
        EXPECT_EQ(got.max, 0) << c.t0;
    }

    // Shorter than a block: the samples trunc(t0 x 44100) .. trunc(t1 x 44100).
    const double t0 = 1.0;
    const double t1 = 1.0 + 4 / 44100.0;
    const MinMax direct = editor->getMinMax(t0, t1);
    const auto first = samples.begin() + static_cast<std::int64_t>(t0 * 44100);
    const auto last = samples.begin() + static_cast<std::int64_t>(t1 * 44100) + 1;
    EXPECT_EQ(direct.min, *std::min_element(first, last));
    EXPECT_EQ(direct.max, *std::max_element(first, last));

}

TEST_F(AudioEditor, MenuEntriesAreAppendedToTheContextMenuItself)
{
    wxMenu* menu = track->getContextMenu();
    const wxMenuItemList& items = menu->GetMenuItems();
    std::vector<int> ids;
    for (const wxMenuItem* item : items)
        ids.push_back(item->GetId());
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(ids[ids.size() - 2], AudioTrackEditor::ID_Normalize);
    EXPECT_EQ(ids.back(), AudioTrackEditor::ID_CreateFundaVis);
    EXPECT_EQ(menu->FindItem(AudioTrackEditor::ID_Normalize)->GetItemLabelText(), "Normalize");
    EXPECT_EQ(menu->FindItem(AudioTrackEditor::ID_CreateFundaVis)->GetItemLabelText(), "Create FundaVis track");
}

TEST_F(AudioEditor, MouseEventsActOnTheRuler)
{
    render(0.0, 3.0, 300, 100);
    // A shift-drag on the audio track scrolls the ruler's span as a drag on
    // the ruler does.
    auto send = [&](wxEventType type, int x, bool left) {
        wxMouseEvent event(type);
        event.SetEventObject(track);
        event.SetX(x);
        event.SetY(50);
        event.SetLeftDown(left);
        event.SetShiftDown(true);
        track->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_LEFT_DOWN, 150, true);
    send(wxEVT_MOTION, 100, true);
    send(wxEVT_LEFT_UP, 100, false);
    double start = 0, end = 0;
    ruler()->getSpan(start, end);
    EXPECT_GT(start, 0.0);
    EXPECT_NEAR(end - start, 3.0, 1e-9);
}
