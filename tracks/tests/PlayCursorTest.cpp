// The play cursor as playback moves it: the live pitch handed to the pitch
// views and the recorder of a MIDI track, and the line seen on the screen.

#include "model/MidiDataTrack.h"
#include "model/Note.h"
#include "tracks/TrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/PitchView.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

using namespace viewtest;

namespace {

// A track of the given kind with MIDI data of its own whatever its kind, so
// that only the kind decides whether the recorder hears the pitch.
class KindTrack : public PlainTrack {
public:
    explicit KindTrack(TrackKind trackKind) : PlainTrack("kind"), trackKind(trackKind)
    {
        data.setRecording(true);
    }
    TrackKind kind() const override { return trackKind; }
    MidiDataTrack* getMidiDataTrack() const override { return const_cast<MidiDataTrack*>(&data); }

    TrackKind trackKind;
    MidiDataTrack data;
};

// The live pitch view as the track sees it.
class PitchRecordingVis : public Visualisation, public PitchView {
public:
    explicit PitchRecordingVis(Track* owner) : Visualisation(owner, "pitch") {}
    void draw(const PaintInfo&) override {}
    void addPitch(double seconds, double hertz) override { pitches.push_back({seconds, hertz}); }

    std::vector<std::pair<double, double>> pitches;
};

class PlayCursor : public ViewTest {
protected:
    void forget(Track* track)
    {
        project()->setActiveTrack(rulerTrack());
        ruler()->removeTrack(track);
        track->Destroy();
    }
};

} // namespace

// An estimate goes to each pitch view (p > 0) and once to the recorder at its
// octave-up scale (p >= 0); -1 is no estimate. Audio and ruler tracks pass
// nothing on.
TEST_F(PlayCursor, LivePitchReachesThePitchViewsAndTheRecorderOfMidiTracksOnly)
{
    // A steady 440 Hz (the recorder's 880) from 1.0 s holds note 69 open until
    // 1.03 s; the case's estimate comes at 1.2 s, then 880 again at 1.3 s.
    // endAfter: the note's end after the case's estimate (1.2 when the
    // recorder heard it); endLater: after 1.3 s (1.3 when the note stayed
    // open, so what was heard was the same note, i.e. 2 x 440, or nothing).
    const struct {
        TrackKind kind;
        double pitch;
        int viewCalls; // per pitch view, each followed by one refresh
        double endAfter;
        double endLater;
    } cases[] = {
        {TrackKind::Midi, -1.0, 0, 1.03, 1.3},
        {TrackKind::Midi, 0.0, 0, 1.2, 1.2},
        {TrackKind::Midi, 440.0, 1, 1.2, 1.3},
        {TrackKind::Audio, 440.0, 0, 1.03, 1.3},
        {TrackKind::Audio, 0.0, 0, 1.03, 1.3},
        {TrackKind::Ruler, 440.0, 0, 1.03, 1.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << ", pitch " << c.pitch);
        std::vector<std::string> calls;
        auto* track = new KindTrack(c.kind);
        track->setRuler(ruler());
        auto* first = new PitchRecordingVis(track);
        auto* second = new PitchRecordingVis(track);
        track->addVisualisation(first, true);
        track->addVisualisation(new RecordingVis(track, "other", &calls), true);
        track->addVisualisation(second, true);

        for (int i = 0; i <= 5; ++i)
            track->data.recordPitch(1.0 + 0.006 * i, 880.0);
        track->refreshes = 0;
        track->setPlayCursor(1.2, c.pitch);

        EXPECT_EQ(first->pitches.size(), static_cast<size_t>(c.viewCalls));
        EXPECT_EQ(second->pitches.size(), static_cast<size_t>(c.viewCalls));
        if (c.viewCalls) {
            EXPECT_EQ(first->pitches[0], std::make_pair(1.2, c.pitch));
        }
        EXPECT_EQ(track->refreshes, 2 * c.viewCalls);
        std::vector<Note> notes = track->data.getAllNotes(0.0, 60.0);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].pitch, 69);
        EXPECT_NEAR(notes[0].end, c.endAfter, 1e-9);
        track->data.recordPitch(1.3, 880.0);
        notes = track->data.getAllNotes(0.0, 60.0);
        ASSERT_FALSE(notes.empty());
        EXPECT_NEAR(notes[0].end, c.endLater, 1e-9);
        EXPECT_EQ(track->getCursorTime(), 1.2);
        forget(track);
    }
    guitest::pump();
}

namespace {

// What the X server shows of the window's client area, read on a connection
// of the test's own.
wxImage screenOf(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxImage image(size.x, size.y);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return image;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, size.x, size.y, AllPlanes,
                             ZPixmap);
    if (shot) {
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const unsigned long pixel = XGetPixel(shot, x, y);
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        XDestroyImage(shot);
    }
    XCloseDisplay(display);
    return image;
}

// White above, black below: an inverted column differs on both halves.
class Halves : public Visualisation {
public:
    explicit Halves(Track* owner) : Visualisation(owner, "halves") {}
    void draw(const PaintInfo& info) override
    {
        ++draws;
        info.dc->SetPen(*wxTRANSPARENT_PEN);
        info.dc->SetBrush(*wxWHITE_BRUSH);
        info.dc->DrawRectangle(0, 0, info.width, info.height);
        info.dc->SetBrush(*wxBLACK_BRUSH);
        info.dc->DrawRectangle(0, info.height / 2, info.width, info.height - info.height / 2);
    }
    int draws = 0;
};

// Waits for the screen to show what was drawn; the bound only keeps a broken
// build from hanging the run.
bool waitForScreen(wxWindow* window, const std::function<bool(const wxImage&)>& shows)
{
    for (int i = 0; i < 3000; ++i) {
        guitest::pump();
        if (shows(screenOf(window)))
            return true;
        wxMilliSleep(10);
    }
    return false;
}

bool invertedAt(const wxImage& image, int x)
{
    const int h = image.GetHeight();
    return dark(image, x, 3) && light(image, x, h - 4);
}

bool plainAt(const wxImage& image, int x)
{
    const int h = image.GetHeight();
    return light(image, x, 3) && dark(image, x, h - 4);
}

} // namespace

// The line is seen on the screen (GTK 3 draws nothing with an inverting pen,
// so this fails unless the line is drawn as an inverted copy), it moves
// without rendering the track again, and when following pages the view the
// repaint draws it at the new place.
TEST_F(PlayCursor, LineIsSeenOnTheScreenMovesAndFollowsThePage)
{
    auto* track = new PlainTrack("plain");
    track->setRuler(ruler());
    auto* halves = new Halves(track);
    track->addVisualisation(halves, true);
    auto* label = new TrackLabel;
    track->setLabel(label);
    ruler()->addTrack(track);
    frame->addTrackRow(track, label);
    frame->layoutTracks();
    ASSERT_TRUE(waitForPaint(track));
    ASSERT_TRUE(waitForScreen(track, [](const wxImage& image) { return plainAt(image, 10); }));
    ASSERT_GT(track->getPixelsPerSecond(), 10.0);

    const int draws = halves->draws;
    track->setPlayCursor(5.0, -1);
    const int x = track->getCursorX();
    EXPECT_TRUE(waitForScreen(track, [x](const wxImage& image) {
        return invertedAt(image, x) && plainAt(image, x - 1) && plainAt(image, x + 1);
    }));

    track->setPlayCursor(6.0, -1);
    const int next = track->getCursorX();
    ASSERT_NE(next, x);
    EXPECT_TRUE(waitForScreen(track, [x, next](const wxImage& image) {
        return invertedAt(image, next) && plainAt(image, x);
    }));
    EXPECT_EQ(halves->draws, draws); // the line moved, nothing was rendered

    // Leaving the span with following on pages the view: the cursor starts the
    // new page, drawn there by the repaint.
    track->setPlayCursor(12.5, -1);
    double start = 0.0;
    double end = 0.0;
    ruler()->getSpan(start, end);
    EXPECT_EQ(start, 12.5);
    EXPECT_EQ(end, 22.5);
    EXPECT_TRUE(waitForScreen(track, [next](const wxImage& image) {
        return invertedAt(image, 0) && plainAt(image, next);
    }));
    EXPECT_GT(halves->draws, draws);
    EXPECT_TRUE(track->isCursorDrawn());
    EXPECT_EQ(track->getCursorX(), 0);

    // Following off, outside the span: the line goes and no other comes.
    ruler()->setFollow(false);
    track->setPlayCursor(30.0, -1);
    EXPECT_FALSE(track->isCursorDrawn());
    EXPECT_TRUE(waitForScreen(track, [](const wxImage& image) { return plainAt(image, 0); }));

    // The row's removal took the panel.
    frame->removeTrack(track);
    forget(track);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}
