// Track windows driven as the main window and the user drive them: events
// sent to the window, the context menu's commands, painting into a bitmap,
// the play cursor, and the rows the main window keeps.

#include "model/MeterResult.h"
#include "playback/Sequencer.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/RulerTrackLabel.h"
#include "tracks/TrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"

#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/tglbtn.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace viewtest;

namespace {

class TrackWindow : public ViewTest {
protected:
    // A plain track on the project's ruler, not in any row, 500 x 100.
    PlainTrack* makePlainTrack(bool* destroyed = nullptr)
    {
        auto* track = new PlainTrack("plain", destroyed);
        track->setRuler(ruler());
        track->SetClientSize(500, 100);
        return track;
    }

    void forget(Track* track)
    {
        // The project must not keep a window that the test destroys.
        project()->setActiveTrack(rulerTrack());
        ruler()->removeTrack(track);
        track->Destroy();
    }
};

} // namespace

TEST_F(TrackWindow, VisualisationsGetPaintMouseAndKeysInListOrder)
{
    std::vector<std::string> calls;
    PlainTrack* track = makePlainTrack();
    track->addVisualisation(new RecordingVis(track, "B", &calls), true);
    track->addVisualisation(new RecordingVis(track, "C", &calls), true);
    auto* first = new RecordingVis(track, "A", &calls);
    track->addVisualisation(first, false); // a background layer

    renderTrack(track);
    sendMouse(track, wxEVT_MOTION, 250, 40, false);
    wxKeyEvent key(wxEVT_CHAR);
    key.SetEventObject(track);
    track->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(calls, (std::vector<std::string>{"draw A", "draw B", "draw C", "mouse A", "mouse B", "mouse C", "key A",
                                               "key B", "key C"}));

    // What the visualisations were told: 500 px for 0-10 s.
    EXPECT_EQ(first->lastPaint.width, 500);
    EXPECT_EQ(first->lastPaint.height, 100);
    EXPECT_DOUBLE_EQ(first->lastPaint.pixelsPerSecond, 50.0);
    EXPECT_EQ(first->lastMouse.time, 5.0);
    EXPECT_EQ(first->lastMouse.x, 250);
    EXPECT_EQ(first->lastMouse.y, 40);
    EXPECT_EQ(first->lastMouse.tool, frame->getTool());
    EXPECT_EQ(first->lastMouse.spanEnd, 10.0);

    // A right press activates the track and opens the menu; no visualisation
    // sees it.
    calls.clear();
    sendMouse(track, wxEVT_RIGHT_DOWN, 10, 10, false);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(track->popups, 1);
    EXPECT_EQ(project()->getActiveTrack(), static_cast<ProjectTrack*>(track));
    forget(track);
}

TEST_F(TrackWindow, AnEmptySpanDrawsNothingAndSaysSo)
{
    std::vector<std::string> calls;
    PlainTrack* track = makePlainTrack();
    track->addVisualisation(new RecordingVis(track, "A", &calls), true);
    ruler()->setSpan(3.0, 3.0);
    renderTrack(track);
    renderTrack(track);
    EXPECT_TRUE(calls.empty());
    int errors = 0;
    for (const auto& entry : log.entries())
        if (entry.level == wxLOG_Error && entry.text == "Track::onPaint for track with non-positive span.")
            ++errors;
    EXPECT_EQ(errors, 2);
    log.clear();
    ruler()->setSpan(0.0, 10.0);
    forget(track);
}

TEST_F(TrackWindow, DraggingIntoAnEdgeScrollsTheRuler)
{
    PlainTrack* track = makePlainTrack();
    track->SetClientSize(1000, 100);
    ruler()->setSpan(0.5, 10.5);
    renderTrack(track); // 100 pixels per second
    sendMouse(track, wxEVT_MOTION, 3, 50, true);
    double start = 0, end = 0;
    ruler()->getSpan(start, end);
    EXPECT_NEAR(start, 0.38, 1e-9);
    EXPECT_NEAR(end, 10.38, 1e-9);

    // Without the left button nothing scrolls.
    sendMouse(track, wxEVT_MOTION, 3, 50, false);
    ruler()->getSpan(start, end);
    EXPECT_NEAR(start, 0.38, 1e-9);
    forget(track);
}

TEST_F(TrackWindow, DeleteTrackRemovesTheRowAndDestroysTheWindowAfterTheCommand)
{
    bool destroyed = false;
    PlainTrack* track = makePlainTrack(&destroyed);
    std::vector<std::string> calls;
    track->addVisualisation(new RecordingVis(track, "first", &calls), true);
    track->addVisualisation(new RecordingVis(track, "second", &calls), true);
    auto* label = new TrackLabel;
    track->setLabel(label);
    ruler()->addTrack(track);
    frame->addTrackRow(track, label);
    frame->layoutTracks();
    ASSERT_EQ(frame->getTrackRows().size(), 2u);

    wxWeakRef<TrackLabel> panel(label);
    wxCommandEvent command(wxEVT_MENU, Track::ID_DeleteTrack);
    command.SetEventObject(track);
    track->GetEventHandler()->ProcessEvent(command);
    EXPECT_FALSE(destroyed); // still inside the command
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
    // The panel goes with the row; the window lets go of it.
    EXPECT_FALSE(panel);
    EXPECT_EQ(track->getLabel(), nullptr);
    const auto& users = ruler()->getUserTracks();
    EXPECT_EQ(std::count(users.begin(), users.end(), track), 0);

    guitest::pump();
    EXPECT_TRUE(destroyed);
    std::vector<std::string> messages;
    for (const auto& entry : log.entries())
        if (entry.text == "first" || entry.text == "second")
            messages.push_back(entry.text);
    EXPECT_EQ(messages, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// Nothing of a deleted row stays behind: its panel object (which the sanitizer
// build would report as a leak) and every window of the row, the panel's
// controls and static boxes included, are gone from the main window.
TEST_F(TrackWindow, DeletingATrackTakesItsPanelAndEveryWindowOfItsRow)
{
    const auto windowsOf = [](wxSizer* sizer) {
        std::vector<wxWeakRef<wxWindow>> found;
        std::vector<wxSizer*> pending{sizer};
        while (!pending.empty()) {
            wxSizer* next = pending.back();
            pending.pop_back();
            if (auto* boxed = dynamic_cast<wxStaticBoxSizer*>(next))
                found.emplace_back(boxed->GetStaticBox());
            for (wxSizerItem* item : next->GetChildren()) {
                if (item->GetWindow())
                    found.emplace_back(item->GetWindow());
                if (item->GetSizer())
                    pending.push_back(item->GetSizer());
            }
        }
        return found;
    };
    const struct {
        const char* kind;
        std::function<ProjectTrack*()> add;
    } kinds[] = {
        {"audio", [&] { return project()->createAudioTrack(); }},
        {"MIDI", [&] { return project()->addMidiTrack(nullptr, "notes"); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        const size_t childrenBefore = frame->GetChildren().GetCount();
        auto* track = dynamic_cast<Track*>(kind.add());
        ASSERT_NE(track, nullptr);
        frame->layoutTracks();
        wxWeakRef<TrackLabel> panel(track->getLabel());
        ASSERT_TRUE(panel);
        const std::vector<wxWeakRef<wxWindow>> controls = windowsOf(panel->getSizer());
        ASSERT_GT(controls.size(), 3u);

        guitest::sendMenuCommand(track, Track::ID_DeleteTrack);
        guitest::pump();
        EXPECT_FALSE(panel);
        for (const wxWeakRef<wxWindow>& control : controls)
            EXPECT_FALSE(control) << control->GetName();
        EXPECT_EQ(frame->GetChildren().GetCount(), childrenBefore);
        EXPECT_EQ(frame->getTrackRows().size(), 1u);
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(TrackWindow, RulerTracksCannotBeDeleted)
{
    guitest::ModalAnswer answer([](wxDialog*) { return wxID_OK; });
    wxCommandEvent command(wxEVT_MENU, Track::ID_DeleteTrack);
    rulerTrack()->GetEventHandler()->ProcessEvent(command);
    ASSERT_EQ(answer.count(), 1);
    EXPECT_EQ(answer.seen()[0], "Deletion of ruler tracks not supported yet.");
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
}

TEST_F(TrackWindow, RulerTracksAreNumberedForTheWholeRun)
{
    const int next = RulerTrack::nameCounter;
    EXPECT_EQ(rulerTrack()->getName(), "Ruler " + std::to_string(next - 1));
    EXPECT_EQ(rulerTrack()->getPreferredHeight(), 23);
    project()->addRulerTrack();
    EXPECT_EQ(rulerTrack(1)->getName(), "Ruler " + std::to_string(next));
    // The newest ruler is the active one, and a user of itself.
    EXPECT_EQ(project()->getActiveRuler(), static_cast<ProjectRuler*>(ruler(1)));
    EXPECT_EQ(ruler(1)->getUserTracks(), std::vector<TrackView*>{rulerTrack(1)});
    frame->closeProject();
    frame->newProject();
    EXPECT_EQ(rulerTrack()->getName(), "Ruler " + std::to_string(next + 1));
}

TEST_F(TrackWindow, RulerPanelDrivesTheRulerSwitches)
{
    project()->addRulerTrack();
    auto* panel = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getFollowButton()->GetLabel(), "follow");
    EXPECT_EQ(panel->getLoopButton()->GetLabel(), "loop");
    EXPECT_EQ(panel->getSnapButton()->GetLabel(), "snap");
    EXPECT_TRUE(panel->getFollowButton()->GetValue());
    EXPECT_FALSE(panel->getSnapButton()->GetValue());
    EXPECT_FALSE(panel->getSyncChoice()->IsShown());
    EXPECT_FALSE(panel->isSynced());

    auto toggle = [](wxToggleButton* button, bool on) {
        button->SetValue(on);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(on);
        button->GetEventHandler()->ProcessEvent(event);
    };
    toggle(panel->getSnapButton(), true);
    EXPECT_TRUE(ruler(1)->getSnap());
    toggle(panel->getFollowButton(), false);
    EXPECT_FALSE(ruler(1)->getFollow());

    // Loop over the span visible when pressed; zooming later keeps it.
    Sequencer* sequencer = frame->getSequencer();
    ASSERT_TRUE(sequencer);
    ruler(1)->setSpan(10.0, 25.0);
    toggle(panel->getLoopButton(), true);
    EXPECT_TRUE(sequencer->isLooping());
    EXPECT_EQ(sequencer->getLoopStart(), 10.0);
    EXPECT_EQ(sequencer->getLoopEnd(), 25.0);
    ruler(1)->setSpan(0.0, 5.0);
    EXPECT_EQ(sequencer->getLoopEnd(), 25.0);
    toggle(panel->getLoopButton(), false);
    EXPECT_FALSE(sequencer->isLooping());
}

TEST_F(TrackWindow, RulerPanelsSynchroniseTheirRulers)
{
    project()->addRulerTrack();
    auto* first = dynamic_cast<RulerTrackLabel*>(rulerTrack(0)->getLabel());
    auto* second = dynamic_cast<RulerTrackLabel*>(rulerTrack(1)->getLabel());
    ASSERT_TRUE(first && second);
    // Each panel offers the other ruler track, never its own.
    ASSERT_EQ(second->getSyncChoice()->GetCount(), 2u);
    EXPECT_EQ(second->getSyncChoice()->GetString(0), "No sync");
    EXPECT_EQ(second->getSyncChoice()->GetString(1), wxString::FromUTF8(rulerTrack(0)->getName()));
    EXPECT_EQ(second->getSyncChoice()->GetSelection(), 0);

    // The user picks the first ruler track in the choice.
    second->getSyncChoice()->SetSelection(1);
    wxCommandEvent pick(wxEVT_COMBOBOX, second->getSyncChoice()->GetId());
    pick.SetEventObject(second->getSyncChoice());
    pick.SetInt(1);
    second->getSyncChoice()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_TRUE(second->isSynced());
    EXPECT_EQ(ruler(1)->getSyncPartner(), ruler(0));
    EXPECT_EQ(ruler(0)->getLinkedRulers(), std::vector<RulerVis*>{ruler(1)});
    // A synchronised ruler is no longer offered as a partner.
    EXPECT_EQ(first->getSyncChoice()->GetCount(), 1u);
    EXPECT_EQ(second->getSyncChoice()->GetSelection(), 1);

    expectSpansLinked(0, 1);

    second->synchronise(0);
    EXPECT_FALSE(second->isSynced());
    EXPECT_TRUE(ruler(0)->getLinkedRulers().empty());
    EXPECT_EQ(first->getSyncChoice()->GetCount(), 2u);
}

TEST_F(TrackWindow, PanelShowsTheGroupsThatFit)
{
    auto label = std::make_unique<TrackLabel>();
    std::vector<wxPanel*> panels;
    for (int height : {20, 17, 20}) {
        auto* panel = new wxPanel(label->getWindow(), wxID_ANY);
        panel->SetMinSize(wxSize(10, height));
        auto* group = new wxBoxSizer(wxHORIZONTAL);
        group->Add(panel);
        label->addControl(group);
        panels.push_back(panel);
    }
    auto shown = [&] {
        std::vector<bool> flags;
        for (wxPanel* panel : panels)
            flags.push_back(panel->IsShown());
        return flags;
    };
    label->fitToHeight(60);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    label->fitToHeight(40);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    // A hidden group keeps counting with its height.
    label->fitToHeight(40);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, false}));
    label->fitToHeight(20);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    label->fitToHeight(60);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true}));
    // Deleting the panel destroys its controls and its window.
    std::vector<wxWeakRef<wxWindow>> windows(panels.begin(), panels.end());
    windows.emplace_back(label->getWindow());
    label.reset();
    for (const wxWeakRef<wxWindow>& window : windows)
        EXPECT_FALSE(window);
}

TEST_F(TrackWindow, PlayCursorFollowsThePlayPosition)
{
    RulerTrack* track = rulerTrack();
    ASSERT_TRUE(track->isShown());
    double start = 0, end = 0;
    auto span = [&] {
        ruler()->getSpan(start, end);
        return std::make_pair(start, end);
    };

    // No bar passes without a meter: the view pages when the cursor leaves it.
    project()->setPlayPosition(9.9, -1);
    EXPECT_EQ(span(), std::make_pair(0.0, 10.0));
    project()->setPlayPosition(10.0, -1);
    EXPECT_EQ(span(), std::make_pair(10.0, 20.0));
    ruler()->setSpan(0.0, 10.0);
    project()->setPlayPosition(12.5, -1);
    EXPECT_EQ(span(), std::make_pair(12.5, 22.5));

    // With a bar at every second the view centres the cursor, kept inside
    // the project's 60 s.
    auto* result = new MeterResult;
    result->bars = new std::vector<double>;
    for (int second = 0; second < 60; ++second)
        result->bars->push_back(second);
    project()->setMeter(result);
    ruler()->setSpan(0.0, 10.0);
    const struct {
        double from, to, start, end;
    } steps[] = {{2.5, 3.0, 0, 10}, {4.9, 5.0, 0, 10}, {22.9, 23.0, 18, 28}, {56.9, 57.0, 50, 60}};
    for (const auto& step : steps) {
        project()->setPlayPosition(step.from, -1);
        project()->setPlayPosition(step.to, -1);
        EXPECT_EQ(span(), std::make_pair(step.start, step.end)) << step.to;
    }
    // A span wider than the project asks for a negative start: refused.
    ruler()->setSpan(0.0, 100.0);
    project()->setPlayPosition(54.9, -1);
    project()->setPlayPosition(55.0, -1);
    EXPECT_EQ(span(), std::make_pair(0.0, 100.0));

    // Follow off: the view stays.
    ruler()->setFollow(false);
    ruler()->setSpan(0.0, 10.0);
    project()->setPlayPosition(30.0, -1);
    EXPECT_EQ(span(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(track->getCursorTime(), 30.0);
    EXPECT_FALSE(track->isCursorDrawn());
}

TEST_F(TrackWindow, CursorLineIsTheInvertedColumnUnderIt)
{
    PlainTrack* track = makePlainTrack();
    std::vector<std::string> calls;
    // Half black, half white, so the inverted column differs on both.
    class Halves : public RecordingVis {
    public:
        using RecordingVis::RecordingVis;
        void draw(const PaintInfo& info) override
        {
            info.dc->SetBrush(*wxWHITE_BRUSH);
            info.dc->SetPen(*wxTRANSPARENT_PEN);
            info.dc->DrawRectangle(0, 0, info.width, info.height);
            info.dc->SetBrush(*wxBLACK_BRUSH);
            info.dc->DrawRectangle(0, 0, info.width, info.height / 2);
        }
    };
    track->addVisualisation(new Halves(track, "halves", &calls), true);
    auto* label = new TrackLabel;
    track->setLabel(label);
    ruler()->addTrack(track);
    frame->addTrackRow(track, label);
    frame->layoutTracks();
    ASSERT_TRUE(waitForPaint(track));

    track->setPlayCursor(5.0, -1);
    ASSERT_TRUE(track->isCursorDrawn());
    const int x = track->getCursorX();
    EXPECT_EQ(x, static_cast<int>(5.0 * track->getPixelsPerSecond()));

    wxBitmap copy = track->getPaintBuffer().GetSubBitmap(
        wxRect(0, 0, track->getPaintBuffer().GetWidth(), track->getPaintBuffer().GetHeight()));
    {
        wxMemoryDC dc(copy);
        track->drawCursorLine(dc);
    }
    wxImage image = copy.ConvertToImage();
    const int h = image.GetHeight();
    EXPECT_TRUE(light(image, x, 2));       // black above, inverted
    EXPECT_TRUE(dark(image, x, h - 3));    // white below, inverted
    EXPECT_TRUE(dark(image, x + 1, 2));    // neighbours untouched
    EXPECT_TRUE(light(image, x + 1, h - 3));
    // The buffer keeps the pixels under the line.
    wxImage buffer = track->getPaintBuffer().ConvertToImage();
    EXPECT_TRUE(dark(buffer, x, 2));

    // A cursor time outside the span removes the line.
    track->setPlayCursor(50.0, -1);
    EXPECT_FALSE(track->isCursorDrawn());

    // The row's removal took the panel.
    frame->removeTrack(track);
    forget(track);
}
