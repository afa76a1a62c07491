// The live pitch view on a real MIDI track: what it keeps of the estimates
// it is handed, the curve it draws (pixels of a rendered track), its
// controls and menu commands reaching only their own handlers, and its
// record.

#include "model/MidiDataTrack.h"
#include "playback/PlaybackState.h"
#include "playback/Sequencer.h"
#include "tracks/MidiTrack.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/PitchCurve.h"
#include "visualisations/YinVis.h"

#include <wx/button.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>

#include <algorithm>

using namespace viewtest;

namespace yinvistest {

void scroll(wxWindow* control, wxEventType type, int position)
{
    wxScrollEvent event(type, control->GetId(), position, wxHORIZONTAL);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

bool green(const wxImage& image, int x, int y)
{
    return image.GetGreen(x, y) > 200 && image.GetRed(x, y) < 60 && image.GetBlue(x, y) < 60;
}

// The green pixels of column x.
std::vector<int> greenRows(const wxImage& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.GetHeight(); ++y)
        if (green(image, x, y))
            rows.push_back(y);
    return rows;
}

class PitchViews : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        guitest::sendMenuCommand(frame, MainFrame::ID_NewMidiTrack);
        track = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
        ASSERT_NE(track, nullptr);
        view = new YinVis(track);
        track->addVisualisation(view, true);
    }

    // Notes 48..76 on 290 pixels (10 per row), 10 s on 500 pixels.
    wxImage render()
    {
        ruler()->setSpan(0.0, 10.0);
        track->SetClientSize(500, 290);
        return renderTrack(track);
    }

    Sequencer* sequencer() const { return Sequencer::getCurrent(); }

    MidiTrack* track = nullptr;
    YinVis* view = nullptr;
};

} // namespace yinvistest

using namespace yinvistest;

TEST_F(PitchViews, ShownViewKeepsTwiceEachPitchInTwoFrames)
{
    const std::vector<float>& frames = view->getFrames();
    ASSERT_EQ(frames.size(), static_cast<size_t>(pitchFrameCount));
    view->addPitch(10.2, 220.0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0.0f), pitchFrameCount) << "hidden views take nothing";

    toggle(view->getOnButton(), true);
    ASSERT_TRUE(view->isVisible());
    view->addPitch(10.2, 220.0);
    view->addPitch(0.1, 330.0);
    view->addPitch(5.0, 0.0);
    view->addPitch(5.0, -1.0);
    EXPECT_EQ(frames[215], 440.0f);
    EXPECT_EQ(frames[216], 440.0f);
    EXPECT_EQ(frames[0], 660.0f);
    EXPECT_EQ(frames[1], 660.0f);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0.0f), pitchFrameCount - 4);

    // Past 1200 s there is no frame left: nothing is written, nothing breaks.
    view->addPitch(1200.19, 220.0);
    view->addPitch(1200.3, 220.0);
    view->addPitch(1e9, 220.0);
    EXPECT_EQ(frames.size(), static_cast<size_t>(pitchFrameCount));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0.0f), pitchFrameCount - 4);

    wxCommandEvent clear(wxEVT_BUTTON, view->getClearButton()->GetId());
    clear.SetEventObject(view->getClearButton());
    view->getClearButton()->GetEventHandler()->ProcessEvent(clear);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 0.0f), pitchFrameCount);
}

TEST_F(PitchViews, CurveRunsAtThePitchOfItsNoteAndBreaksAtJumps)
{
    toggle(view->getOnButton(), true);
    // 220 Hz (note 57) from 1.2 s to 3.2 s, then 440 Hz (note 69) to 5.2 s.
    for (double t = 1.2; t < 3.2; t += 0.02)
        view->addPitch(t + 0.2, 220.0);
    for (double t = 3.2; t < 5.2; t += 0.02)
        view->addPitch(t + 0.2, 440.0);
    const wxImage image = render();
    // 50 pixels per second; the 3-pixel pen covers y = 195 +- 1.
    for (int x : {70, 100, 150}) {
        const std::vector<int> rows = greenRows(image, x);
        ASSERT_FALSE(rows.empty()) << x;
        EXPECT_LE(rows.front(), 195) << x;
        EXPECT_GE(rows.back(), 195) << x;
        EXPECT_LE(rows.back() - rows.front(), 3) << x;
    }
    // Note 69: 10 x (76 - 68.5) = 75.
    for (int x : {180, 250}) {
        const std::vector<int> rows = greenRows(image, x);
        ASSERT_FALSE(rows.empty()) << x;
        EXPECT_LE(rows.front(), 75) << x;
        EXPECT_GE(rows.back(), 75) << x;
    }
    // No line joins the octave jump, and nothing is drawn where there was
    // no pitch.
    for (int y = 90; y < 185; ++y)
        EXPECT_FALSE(green(image, 160, y)) << y;
    EXPECT_TRUE(greenRows(image, 30).empty());
    EXPECT_TRUE(greenRows(image, 300).empty());

    // Hidden: no curve at all.
    wxCommandEvent hide(wxEVT_MENU, YinVis::ID_Hide);
    track->GetEventHandler()->ProcessEvent(hide);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(greenRows(render(), 100).empty());
}

TEST_F(PitchViews, SpanReachingTheEndOfTheArrayDrawsNoCurve)
{
    toggle(view->getOnButton(), true);
    for (double t = 1190.2; t < 1199.0; t += 0.02)
        view->addPitch(t + 0.2, 220.0);
    track->SetClientSize(500, 290);
    ruler()->setSpan(1190.0, 1199.0);
    EXPECT_FALSE(greenRows(renderTrack(track), 250).empty());
    ruler()->setSpan(1191.0, 1200.0);
    EXPECT_TRUE(greenRows(renderTrack(track), 250).empty());
}

TEST_F(PitchViews, ControlsSwitchEstimationThresholdAndRecording)
{
    ASSERT_NE(sequencer(), nullptr);
    PlaybackState& state = sequencer()->playbackState();
    toggle(view->getOnButton(), true);
    EXPECT_TRUE(state.pitchDetection.load());
    toggle(view->getOnButton(), false);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(state.pitchDetection.load());
    wxCommandEvent show(wxEVT_MENU, YinVis::ID_Show);
    track->GetEventHandler()->ProcessEvent(show);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(state.pitchDetection.load());

    scroll(view->getThresholdSlider(), wxEVT_SCROLL_THUMBTRACK, 10);
    EXPECT_FLOAT_EQ(state.yinThreshold.load(), 0.8f);
    scroll(view->getThresholdSlider(), wxEVT_SCROLL_CHANGED, 50);
    EXPECT_FLOAT_EQ(state.yinThreshold.load(), 0.0f);

    MidiDataTrack* data = track->getMidiDataTrack();
    ASSERT_EQ(view->getDataTrack(), data);
    toggle(view->getNotesButton(), true);
    EXPECT_TRUE(data->isRecording());
    toggle(view->getNotesButton(), false);
    EXPECT_FALSE(data->isRecording());
}

// Every handler is bound on its control, so a control of another kind that
// carries an equal id never reaches the view.
TEST_F(PitchViews, EqualIdsReachOnlyTheirOwnHandlers)
{
    PlaybackState& state = sequencer()->playbackState();
    int foreign = 0;
    auto* other = new wxSlider(frame, view->getThresholdSlider()->GetId(), 0, 0, 50);
    other->Bind(wxEVT_SCROLL_CHANGED, [&](wxScrollEvent&) { ++foreign; });
    state.yinThreshold = 0.5f;
    scroll(other, wxEVT_SCROLL_CHANGED, 10);
    EXPECT_EQ(foreign, 1);
    EXPECT_FLOAT_EQ(state.yinThreshold.load(), 0.5f);
    scroll(view->getThresholdSlider(), wxEVT_SCROLL_CHANGED, 10);
    EXPECT_EQ(foreign, 1);
    EXPECT_FLOAT_EQ(state.yinThreshold.load(), 0.8f);
    other->Destroy();

    // The note grid keeps its own Hide beside the pitch views.
    NoteGrid* grid = nullptr;
    for (Visualisation* visualisation : track->getVisualisations())
        if (auto* found = dynamic_cast<NoteGrid*>(visualisation))
            grid = found;
    ASSERT_NE(grid, nullptr);
    wxCommandEvent hide(wxEVT_MENU, NoteGrid::ID_Hide);
    track->GetEventHandler()->ProcessEvent(hide);
    EXPECT_FALSE(grid->isShown());
    EXPECT_FALSE(view->isVisible());
    wxCommandEvent showView(wxEVT_MENU, YinVis::ID_Show);
    track->GetEventHandler()->ProcessEvent(showView);
    EXPECT_FALSE(grid->isShown());
}

TEST_F(PitchViews, ViewWithoutATrackIsAnErrorButALoadedOneIsNot)
{
    log.clear();
    delete new YinVis(nullptr);
    EXPECT_TRUE(log.hasErrors());
    log.clear();

    ASSERT_TRUE(frame->saveProject(file("pitch.qvt"))) << log.errorsText();
    const std::vector<std::string> saved = lines(readFile(file("pitch.qvt")));
    const size_t record = findRecord(saved, "YinVis");
    std::vector<std::string> items = words(saved[record]);
    ASSERT_EQ(items.size(), 3u);
    frame->setProjectChanged(false);
    frame->closeProject();
    ASSERT_TRUE(frame->loadProject(file("pitch.qvt"))) << log.errorsText();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    // A view on no track, or on something that is not one, is damage.
    for (const std::string& ref : {std::string("-1"), items[1]}) {
        items[2] = ref;
        writeFile(file("damaged.qvt"), withRecord(saved, record, items));
        frame->setProjectChanged(false);
        frame->closeProject();
        log.clear();
        EXPECT_FALSE(frame->loadProject(file("damaged.qvt"))) << ref;
        EXPECT_TRUE(log.hasErrors()) << ref;
    }
    log.clear();
}

// The track's play cursor is the recorder's one feed: each estimate reaches
// the view (p > 0) and the recorder (2 x p, 0 for silence) once.
TEST_F(PitchViews, NotesButtonRecordsTheToneThroughThePlayCursor)
{
    toggle(view->getOnButton(), true);
    toggle(view->getNotesButton(), true);
    ruler()->setSpan(0.0, 10.0);
    // Middle C for half a second of 6 ms ticks, then silence.
    double t = 1.0;
    for (; t < 1.5; t += 0.006)
        track->setPlayCursor(t, 261.63);
    track->setPlayCursor(1.6, 0.0);
    track->setPlayCursor(1.606, 0.0);

    std::vector<Note> notes = track->getMidiDataTrack()->getAllNotes(0.0, 2000.0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_NEAR(notes[0].start, 1.0, 1e-9);
    EXPECT_NEAR(notes[0].end, 1.6, 1e-9);
    EXPECT_EQ(view->getFrames()[pitchFrameIndex(1.3)], static_cast<float>(2 * 261.63));

    // Past the view's 1200 s the curve keeps nothing, but recording goes on
    // (into a recording placement made long enough to hold it).
    MidiDataTrack* data = track->getMidiDataTrack();
    data->setSegmentEnd(data->getPlacements().front().id, 1400.0);
    const std::vector<float> frames = view->getFrames();
    for (t = 1300.0; t < 1300.1; t += 0.006)
        track->setPlayCursor(t, 261.63);
    track->setPlayCursor(1300.2, 0.0);
    EXPECT_EQ(view->getFrames(), frames);
    notes = track->getMidiDataTrack()->getAllNotes(0.0, 2000.0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].pitch, 60);
    EXPECT_NEAR(notes[1].end, 1300.2, 1e-9);

    // "notes" released: nothing more is recorded.
    toggle(view->getNotesButton(), false);
    for (t = 2.0; t < 2.2; t += 0.006)
        track->setPlayCursor(t, 261.63);
    EXPECT_EQ(track->getMidiDataTrack()->getAllNotes(0.0, 2000.0).size(), 2u);
}
