// The ruler: its span and how it reaches tracks and other rulers, drags on
// the ruler track, what it draws (checked on pixels of a rendered bitmap,
// never on text), its modes and the snap search.

#include "model/MeterResult.h"
#include "playback/Sequencer.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/MeterGeneratorDialog.h"

#include <wx/slider.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace viewtest;

namespace {

// Each drag step puts the pointer back at the press position and ignores
// the motion that this causes; lets such a motion arrive, then sends one
// without a button, so that no test starts with a motion still to be ignored.
void settle(wxWindow* window)
{
    guitest::pump();
    sendMouse(window, wxEVT_MOTION, 1, 1, false);
}

// Waits until the track has painted the given span (its scale is what a
// drag step works with).
bool waitForPaintOf(Track* track, double start, double end)
{
    track->Refresh();
    for (int i = 0; i < 3000; ++i) {
        guitest::pump();
        if (track->getPixelsPerSecond() == track->GetClientSize().x / (end - start))
            return true;
        wxMilliSleep(10);
    }
    return false;
}

void sendMenu(Track* track, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(track);
    track->GetEventHandler()->ProcessEvent(event);
}

std::pair<double, double> spanOf(const RulerVis* ruler)
{
    double start = 0, end = 0;
    ruler->getSpan(start, end);
    return {start, end};
}

class Ruler : public ViewTest {
protected:
    void TearDown() override
    {
        for (PlainTrack* track : plainTracks) {
            for (size_t i = 0; i < frame->getTrackRows().size(); ++i)
                frame->getTrackRows()[i].track->getRuler()->removeTrack(track);
            track->Destroy();
        }
        ViewTest::TearDown();
    }

    // A user track of ruler that counts its repaints.
    PlainTrack* userOf(RulerVis* of)
    {
        auto* track = new PlainTrack("user");
        track->setRuler(of);
        of->addTrack(track);
        plainTracks.push_back(track);
        return track;
    }

    // Renders the ruler track with the span chosen so that it shows
    // pixelsPerSecond at its present width.
    wxImage renderAt(double start, double pixelsPerSecond)
    {
        RulerTrack* track = rulerTrack();
        const double width = track->GetClientSize().x;
        // Not a hair below pixelsPerSecond (as 871 / (871 / 50.0) is), which
        // would move every truncated tick place a pixel to the left.
        double end = start + width / pixelsPerSecond;
        while (width / (end - start) < pixelsPerSecond)
            end = std::nextafter(end, start);
        ruler()->setSpan(start, end);
        return renderTrack(track);
    }

    std::vector<PlainTrack*> plainTracks;
};

} // namespace

TEST_F(Ruler, SetSpanRefusesNegativeAndEndlessBounds)
{
    PlainTrack* user = userOf(ruler());
    ruler()->setSpan(0.0, 10.0);
    user->refreshes = 0;
    for (auto bad : {std::make_pair(-1.0, 5.0), std::make_pair(1.0, -5.0),
                     std::make_pair(std::numeric_limits<double>::quiet_NaN(), 5.0),
                     std::make_pair(0.0, std::numeric_limits<double>::infinity())}) {
        log.clear();
        ruler()->setSpan(bad.first, bad.second);
        EXPECT_TRUE(log.contains("fishy setspan request, ignoring...", wxLOG_Message));
        EXPECT_FALSE(log.hasErrors());
        EXPECT_EQ(spanOf(ruler()), std::make_pair(0.0, 10.0));
    }
    EXPECT_EQ(user->refreshes, 0);

    // An inverted span is taken (the tracks report it when they paint).
    ruler()->setSpan(5.0, 3.0);
    EXPECT_EQ(spanOf(ruler()), std::make_pair(5.0, 3.0));
    EXPECT_EQ(user->refreshes, 1);

    // Moving the start keeps the width exactly.
    ruler()->setSpan(2.0, 12.0);
    ruler()->setSpanStart(7.0);
    EXPECT_EQ(spanOf(ruler()), std::make_pair(7.0, 17.0));
    EXPECT_EQ(user->refreshes, 3);
    ruler()->setSpanStart(-1.0);
    EXPECT_EQ(spanOf(ruler()), std::make_pair(7.0, 17.0));
}

TEST_F(Ruler, SynchronisedRulersFollowEachOtherAndStop)
{
    project()->addRulerTrack();
    RulerVis* s = ruler(0);
    RulerVis* r = ruler(1);
    PlainTrack* onS = userOf(s);
    PlainTrack* onR = userOf(r);
    // R synchronised to S.
    ASSERT_TRUE(s->linkRuler(r));
    r->setSyncPartner(s);
    onS->refreshes = onR->refreshes = 0;

    r->setSpan(4.0, 9.0);
    EXPECT_EQ(spanOf(s), std::make_pair(4.0, 9.0));
    // R's tracks once for its own change and once more when S copies the
    // span back down; S's once.
    EXPECT_EQ(onR->refreshes, 2);
    EXPECT_EQ(onS->refreshes, 1);

    s->setSpan(1.0, 3.0);
    EXPECT_EQ(spanOf(r), std::make_pair(1.0, 3.0));

    // Links that would go round in a circle are refused.
    log.clear();
    EXPECT_FALSE(r->linkRuler(s));
    EXPECT_FALSE(s->linkRuler(s));
    EXPECT_TRUE(log.hasErrors());
    EXPECT_TRUE(r->getLinkedRulers().empty());
    r->setSpan(2.0, 6.0);
    EXPECT_EQ(spanOf(s), std::make_pair(2.0, 6.0));

    // A chain T -> R -> S: a change anywhere reaches all three.
    project()->addRulerTrack();
    RulerVis* t = ruler(2);
    ASSERT_TRUE(r->linkRuler(t));
    t->setSyncPartner(r);
    t->setSpan(8.0, 16.0);
    EXPECT_EQ(spanOf(s), std::make_pair(8.0, 16.0));
    EXPECT_EQ(spanOf(r), std::make_pair(8.0, 16.0));
    s->setSpan(0.0, 4.0);
    EXPECT_EQ(spanOf(t), std::make_pair(0.0, 4.0));
    EXPECT_FALSE(s->reaches(s));
    EXPECT_TRUE(s->reaches(t));
    EXPECT_FALSE(t->linkRuler(s));
}

TEST_F(Ruler, DraggingZoomsAndScrollsAndMovesTheTimeControls)
{
    RulerTrack* track = rulerTrack();
    ASSERT_TRUE(waitForPaint(track));
    settle(track);
    const int width = track->GetClientSize().x;
    ruler()->setSpan(0.0, 10.0);
    renderTrack(track); // the scale of this paint: width / 10 s
    const double pixelsPerSecond = width / 10.0;

    log.clear();
    sendMouse(track, wxEVT_LEFT_DOWN, 0, 10, true);
    EXPECT_TRUE(track->HasCapture());
    // 20 px up from the anchor at x 0 (time 0): 20 % wider, starting at 0.
    sendMouse(track, wxEVT_MOTION, 0, -10, true);
    EXPECT_TRUE(ruler()->isDragging());
    EXPECT_TRUE(ruler()->isZooming());
    EXPECT_FALSE(ruler()->getFollow());
    std::pair<double, double> span = spanOf(ruler());
    EXPECT_DOUBLE_EQ(span.first, 0.0);
    EXPECT_DOUBLE_EQ(span.second, 12.0);
    auto* slider = dynamic_cast<wxSlider*>(frame->FindWindow(MainFrame::ID_TimeScaleSlider));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->GetValue(), 120); // tenths of a second
    sendMouse(track, wxEVT_LEFT_UP, 0, 10, false);
    EXPECT_FALSE(track->HasCapture());
    EXPECT_FALSE(ruler()->isDragging());
    EXPECT_FALSE(ruler()->isZooming());
    EXPECT_TRUE(ruler()->getFollow());

    // With shift a drag scrolls only: 50 px to the left shows later times.
    ruler()->setSpan(10.0, 20.0);
    renderTrack(track);
    settle(track);
    sendMouse(track, wxEVT_LEFT_DOWN, 200, 10, true, true);
    sendMouse(track, wxEVT_MOTION, 150, 30, true, true);
    span = spanOf(ruler());
    EXPECT_NEAR(span.first, 10.0 + 50 / pixelsPerSecond, 1e-9);
    EXPECT_NEAR(span.second - span.first, 10.0, 1e-9);
    EXPECT_FALSE(ruler()->isZooming());
    sendMouse(track, wxEVT_LEFT_UP, 150, 30, false);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(Ruler, ReleasesAndLostCapturesEndTheDrag)
{
    RulerTrack* track = rulerTrack();
    ASSERT_TRUE(waitForPaint(track));
    settle(track);
    // A release with no press before it.
    sendMouse(track, wxEVT_LEFT_UP, 10, 10, false);
    EXPECT_FALSE(ruler()->isDragging());

    sendMouse(track, wxEVT_LEFT_DOWN, 100, 10, true);
    sendMouse(track, wxEVT_MOTION, 100, 0, true);
    sendMouse(track, wxEVT_MOTION, 100, 0, true);
    EXPECT_TRUE(ruler()->isZooming());
    wxMouseCaptureLostEvent lost(track->GetId());
    lost.SetEventObject(track);
    track->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(ruler()->isDragging());
    EXPECT_FALSE(ruler()->isZooming());
    if (track->HasCapture())
        track->ReleaseMouse();

    // A double click seeks the playback (its first press set the anchor);
    // a shift release moves the cursors of the ruler's tracks but not the
    // playback.
    ruler()->setSpan(0.0, 10.0);
    renderTrack(track);
    settle(track);
    const int x = track->GetClientSize().x / 2;
    sendMouse(track, wxEVT_LEFT_DOWN, x, 10, true);
    sendMouse(track, wxEVT_LEFT_UP, x, 10, false);
    sendMouse(track, wxEVT_LEFT_DCLICK, x, 10, true);
    sendMouse(track, wxEVT_LEFT_UP, x, 10, false);
    EXPECT_NEAR(frame->getSequencer()->getTime(), 5.0, 0.01);
    EXPECT_NEAR(spanOf(ruler()).first, 0.0, 1e-9);
    settle(track);
    PlainTrack* user = userOf(ruler());
    sendMouse(track, wxEVT_LEFT_UP, x / 2, 10, false, true);
    EXPECT_NEAR(user->getCursorTime(), 2.5, 0.02);
    EXPECT_NEAR(frame->getSequencer()->getTime(), 5.0, 0.01);
}

TEST_F(Ruler, TimeRulerDrawsTicksInBothModes)
{
    const wxImage image = renderAt(0.0, 50.0); // steps 1 s and 5 s
    const int h = image.GetHeight();
    const int minorTop = static_cast<int>(h / 1.5);
    const int majorTop = static_cast<int>(h * 0.5);
    EXPECT_EQ(ruler()->getMinorStep(), 1.0);
    EXPECT_EQ(ruler()->getMajorStep(), 5.0);
    for (int x : {50, 100, 150, 200, 300, 450}) {
        EXPECT_TRUE(dark(image, x, h - 2)) << x;
        EXPECT_TRUE(dark(image, x, minorTop + 1)) << x;
        EXPECT_TRUE(light(image, x, minorTop - 2)) << x; // minor ticks are short
        EXPECT_TRUE(light(image, x + 25, h - 2)) << x;   // nothing between ticks
    }
    EXPECT_TRUE(dark(image, 250, majorTop + 1)); // a major tick is longer
    EXPECT_TRUE(dark(image, 250, minorTop - 2));
    EXPECT_TRUE(light(image, 0, h - 2)); // none at the span start
    MeterMarks marks;
    ruler()->getMeterMarks(marks);
    EXPECT_EQ(std::count(marks.tickX.begin(), marks.tickX.end(), 250), 2); // minor and major
    EXPECT_EQ(marks.tickX.front(), 50);
    EXPECT_TRUE(marks.barX.empty());

    // Relative: ticks count from the span start, the first at x 0.
    sendMenu(rulerTrack(), RulerVis::ID_RelativeTime);
    EXPECT_FALSE(ruler()->isAbsoluteTime());
    const wxImage relative = renderAt(12.5, 50.0);
    EXPECT_TRUE(dark(relative, 0, relative.GetHeight() - 2));
    EXPECT_TRUE(dark(relative, 250, majorTop + 1));
    EXPECT_TRUE(dark(relative, 50, relative.GetHeight() - 2));
    ruler()->getMeterMarks(marks);
    EXPECT_NE(std::find(marks.tickTimes.begin(), marks.tickTimes.end(), 12.5), marks.tickTimes.end());
    EXPECT_NE(std::find(marks.tickTimes.begin(), marks.tickTimes.end(), 17.5), marks.tickTimes.end());
    // In absolute time the same view has no tick at its start.
    sendMenu(rulerTrack(), RulerVis::ID_AbsoluteTime);
    const wxImage absolute = renderAt(12.5, 50.0);
    EXPECT_TRUE(light(absolute, 0, absolute.GetHeight() - 2));
    EXPECT_TRUE(dark(absolute, 25, absolute.GetHeight() - 2)); // 13 s
}

TEST_F(Ruler, MeterRulerMarksBarsBeatsAndTatums)
{
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{1.0, 5.0};
    result->beats = new std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    result->tatums = new std::vector<double>{1.5, 2.5};
    project()->setMeter(result);
    // The arriving meter switches the ruler to levels by zoom.
    EXPECT_FALSE(ruler()->isTimeRuler());
    EXPECT_FALSE(ruler()->hasManualLevels());
    ASSERT_TRUE(ruler()->getMenu());
    EXPECT_TRUE(ruler()->getMenu()->IsChecked(RulerVis::ID_MeterByZoom));

    wxImage image = renderAt(0.0, 100.0); // under 15 s: every level
    const int h = image.GetHeight();
    ASSERT_GE(h, 16);
    auto isRed = [&](int x, int y) {
        return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80;
    };
    auto isGrey = [&](int x, int y) {
        return std::abs(image.GetRed(x, y) - 100) < 30 && std::abs(image.GetGreen(x, y) - 100) < 30;
    };
    for (int x : {100, 500}) { // bars: 15 px, black, under the beats drawn after them
        EXPECT_TRUE(dark(image, x, h - 13)) << x;
        EXPECT_TRUE(dark(image, x, h - 12)) << x;
        EXPECT_TRUE(isGrey(x, h - 3)) << x;
        EXPECT_TRUE(light(image, x, h - 18)) << x;
    }
    for (int x : {200, 300, 400, 600}) { // beats: 10 px, grey
        EXPECT_TRUE(isGrey(x, h - 3)) << x;
        EXPECT_TRUE(light(image, x, h - 13)) << x;
    }
    for (int x : {150, 250}) { // tatums: 5 px, red
        EXPECT_TRUE(isRed(x, h - 2)) << x;
        EXPECT_TRUE(light(image, x, h - 8)) << x;
    }
    MeterMarks marks;
    ruler()->getMeterMarks(marks);
    EXPECT_EQ(marks.barX, (std::vector<int>{100, 500}));
    EXPECT_EQ(marks.beatX, (std::vector<int>{100, 200, 300, 400, 500, 600}));
    EXPECT_EQ(marks.tatumX, (std::vector<int>{150, 250}));
    EXPECT_TRUE(marks.tickX.empty());

    // Snap: nearest bar, beat, tatum; a bar wins over a beat at equal distance.
    ruler()->setSnap(true);
    EXPECT_EQ(rulerTrack()->snapTime(1.05), 1.0);
    EXPECT_EQ(rulerTrack()->snapTime(2.3), 2.5);
    EXPECT_EQ(rulerTrack()->snapTime(4.5), 5.0); // beat 4 and bar 5 are equally near: the bar wins
    ruler()->setSnap(false);
    EXPECT_EQ(rulerTrack()->snapTime(2.3), 2.3);

    // Levels by choice: bars only.
    ruler()->getMenu()->Check(RulerVis::ID_Bars, true);
    sendMenu(rulerTrack(), RulerVis::ID_Bars);
    EXPECT_TRUE(ruler()->hasManualLevels());
    EXPECT_TRUE(ruler()->getMenu()->IsChecked(RulerVis::ID_MeterLevels));
    image = renderAt(0.0, 100.0);
    EXPECT_TRUE(dark(image, 100, h - 2));
    EXPECT_TRUE(light(image, 200, h - 3));
    EXPECT_TRUE(light(image, 150, h - 2));

    // Back to levels by zoom, wide enough that beats and tatums go.
    sendMenu(rulerTrack(), RulerVis::ID_MeterByZoom);
    image = renderAt(0.0, rulerTrack()->GetClientSize().x / 30.0);
    ruler()->getMeterMarks(marks);
    EXPECT_EQ(marks.barTimes, (std::vector<double>{1.0, 5.0}));
    EXPECT_TRUE(marks.beatTimes.empty());
    EXPECT_TRUE(marks.tatumTimes.empty());
    image = renderAt(0.0, rulerTrack()->GetClientSize().x / 29.9);
    ruler()->getMeterMarks(marks);
    EXPECT_EQ(marks.beatTimes.size(), 6u);
}

TEST_F(Ruler, ADenseMeterDrawsAtMostOneMarkPerPixelColumn)
{
    // 200,000 tatums in 5 s, shown by choice at 100 pixels per second: about
    // 400 marks per column.
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{1.0};
    result->beats = new std::vector<double>{1.0};
    result->tatums = new std::vector<double>;
    for (int i = 0; i < 200000; ++i)
        result->tatums->push_back(i * 5.0 / 200000);
    project()->setMeter(result);
    ruler()->getMenu()->Check(RulerVis::ID_Tatums, true);
    sendMenu(rulerTrack(), RulerVis::ID_Tatums);

    const wxImage image = renderAt(0.0, 100.0);
    MeterMarks marks;
    ruler()->getMeterMarks(marks);
    const int width = rulerTrack()->GetClientSize().x;
    EXPECT_LE(marks.tatumX.size(), static_cast<std::size_t>(width) + 1);
    std::vector<int> columns = marks.tatumX;
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(std::adjacent_find(columns.begin(), columns.end()), columns.end()) << "a column drawn twice";
    // Every column of the 5 s still shows its mark, and the snap search still
    // finds the nearest tatum.
    EXPECT_GE(columns.size(), 500u);
    const int h = image.GetHeight();
    EXPECT_TRUE(image.GetRed(250, h - 2) > 200 && image.GetGreen(250, h - 2) < 80);
    EXPECT_GT(marks.tatumTimes.size(), 190000u);
}

TEST_F(Ruler, TimeRulerSnapsToItsTicks)
{
    renderAt(0.0, 50.0);
    ruler()->setSnap(true);
    EXPECT_EQ(rulerTrack()->snapTime(3.3), 3.0);
    EXPECT_EQ(rulerTrack()->snapTime(3.6), 4.0);
}

TEST_F(Ruler, CustomGridAsksForDivisionsPerBeat)
{
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{1.0};
    result->beats = new std::vector<double>{1.0, 2.0};
    project()->setMeter(result);
    wxMenu* menu = ruler()->getMenu();

    const struct {
        int answer;
        bool grid;
    } cases[] = {{0, false}, {wxID_CANCEL, false}, {4, true}};
    for (const auto& c : cases) {
        guitest::ModalAnswer answer([&](wxDialog*) { return c.answer; });
        menu->Check(RulerVis::ID_CustomGrid, true);
        sendMenu(rulerTrack(), RulerVis::ID_CustomGrid);
        EXPECT_EQ(answer.count(), 1);
        EXPECT_EQ(menu->IsChecked(RulerVis::ID_CustomGrid), c.grid) << c.answer;
        EXPECT_EQ(ruler()->showsGrid(), c.grid) << c.answer;
    }
    // Three points between the two beats.
    EXPECT_EQ(project()->getMeter(MeterLevel::Grid, 0.0, 10.0), (std::vector<double>{1.0, 1.25, 1.5, 1.75, 2.0}));
    EXPECT_TRUE(ruler()->hasManualLevels());

    // Unchecking hides the grid and asks nothing.
    guitest::ModalAnswer none([](wxDialog*) { return 0; });
    menu->Check(RulerVis::ID_CustomGrid, false);
    sendMenu(rulerTrack(), RulerVis::ID_CustomGrid);
    EXPECT_EQ(none.count(), 0);
    EXPECT_FALSE(ruler()->showsGrid());
}

TEST_F(Ruler, DivisionsDialogAnswersTwoByDefaultAndNothingWhenClosed)
{
    {
        guitest::ModalAnswer answer([](wxDialog* dialog) {
            dialog->CallAfter([dialog] {
                wxCommandEvent ok(wxEVT_BUTTON, 1007);
                ok.SetEventObject(dialog);
                dialog->GetEventHandler()->ProcessEvent(ok);
            });
            return guitest::ModalAnswer::KeepRunning;
        });
        MeterGeneratorDialog dialog(frame, 1, "Create custom meter");
        EXPECT_EQ(dialog.ShowModal(), 2);
    }
    {
        guitest::ModalAnswer answer([](wxDialog* dialog) {
            guitest::closeByTitleBar(dialog);
            return guitest::ModalAnswer::KeepRunning;
        });
        MeterGeneratorDialog dialog(frame, 1, "Create custom meter");
        EXPECT_EQ(dialog.ShowModal(), 0);
    }
}

namespace {

// Binds one menu id on its track and records who received it.
class MenuVis : public RecordingVis {
public:
    using RecordingVis::RecordingVis;
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override
    {
        owner->getWindow()->Bind(wxEVT_MENU, &MenuVis::onCommand, this, 8500);
        auto* submenu = new wxMenu;
        submenu->Append(8500, "Do it");
        appendSubmenu(contextMenu, submenu, name);
    }
    void onCommand(wxCommandEvent&) { log->push_back("menu " + std::string(name.utf8_str())); }
};

} // namespace

TEST_F(Ruler, TheLastAttachedVisualisationGetsASharedMenuIdUntilItIsGone)
{
    std::vector<std::string> calls;
    auto* track = new PlainTrack("plain");
    plainTracks.push_back(track);
    const size_t before = track->getContextMenu()->GetMenuItemCount();
    auto* first = new MenuVis(track, "first", &calls);
    auto* second = new MenuVis(track, "second", &calls);
    track->addVisualisation(first, true);
    track->addVisualisation(second, true);
    EXPECT_EQ(track->getContextMenu()->GetMenuItemCount(), before + 2);
    sendMenu(track, 8500);
    EXPECT_EQ(calls, std::vector<std::string>{"menu second"});

    // Taken out and deleted: its entry goes and the command reaches the other.
    track->releaseVisualisation(second);
    delete second;
    EXPECT_EQ(track->getContextMenu()->GetMenuItemCount(), before + 1);
    EXPECT_NE(track->getContextMenu()->FindItem("first"), wxNOT_FOUND);
    EXPECT_EQ(track->getContextMenu()->FindItem("second"), wxNOT_FOUND);
    calls.clear();
    sendMenu(track, 8500);
    EXPECT_EQ(calls, std::vector<std::string>{"menu first"});
}

TEST_F(Ruler, ARealDragOnTheRulerZoomsIt)
{
    RulerTrack* track = rulerTrack();
    ASSERT_TRUE(waitForPaint(track));
    settle(track);
    ruler()->setSpan(0.0, 10.0);
    ASSERT_TRUE(waitForPaintOf(track, 0.0, 10.0));

    // Press at time 0, move 20 px up, release: the pointer goes back to the
    // press position after the step, and that motion changes nothing.
    const wxPoint anchor = track->ClientToScreen(wxPoint(0, 10));
    wxUIActionSimulator mouse;
    mouse.MouseMove(anchor);
    guitest::pump();
    mouse.MouseDown();
    guitest::pump();
    mouse.MouseMove(anchor + wxPoint(0, -20));
    guitest::pump();
    mouse.MouseUp();
    guitest::pump();
    const std::pair<double, double> span = spanOf(ruler());
    EXPECT_NEAR(span.first, 0.0, 1e-9);
    EXPECT_NEAR(span.second, 12.0, 1e-9);
    EXPECT_FALSE(track->HasCapture());
    EXPECT_FALSE(ruler()->isDragging());
    settle(track);
}
