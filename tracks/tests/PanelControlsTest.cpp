// Every control of a track's panel can be seen at the track's default height:
// shown, inside the panel's row, and at least as large as the toolkit needs
// to draw it. For each track kind's own panel, and for a MIDI track with each
// kind of view that adds controls to it.

#include "tracks/MidiTrack.h"
#include "tracks/TrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/BandAccents.h"
#include "visualisations/Drumtrans.h"
#include "visualisations/SalienceVisualisation.h"
#include "visualisations/YinVis.h"

#include <wx/slider.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <functional>

using namespace viewtest;

namespace {

// The windows a sizer places, nested sizers and static boxes included.
void collectWindows(wxSizer* sizer, std::vector<wxWindow*>& windows)
{
    if (auto* boxed = dynamic_cast<wxStaticBoxSizer*>(sizer))
        windows.push_back(boxed->GetStaticBox());
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->IsWindow())
            windows.push_back(item->GetWindow());
        else if (item->IsSizer())
            collectWindows(item->GetSizer(), windows);
    }
}

std::string describe(const wxWindow* window)
{
    std::string text(wxString(window->GetClassInfo()->GetClassName()).utf8_str());
    if (!window->GetLabel().empty())
        text += " \"" + std::string(window->GetLabel().utf8_str()) + "\"";
    return text;
}

struct PanelCase {
    const char* what;
    // Adds the row (and its views) to the project; returns its track.
    std::function<Track*(MainFrame*)> addRow;
};

Track* midiTrackWith(MainFrame* frame, const std::function<Visualisation*(Track*)>& makeView)
{
    auto* track = dynamic_cast<Track*>(frame->addMidiTrack(nullptr, "drums"));
    if (track && makeView)
        track->addVisualisation(makeView(track), true);
    return track;
}

class PanelControls : public ViewTest {};

} // namespace

TEST_F(PanelControls, EveryControlShowsWholeAtTheTracksDefaultHeight)
{
    const PanelCase cases[] = {
        {"ruler track", [](MainFrame* f) { return dynamic_cast<Track*>(f->addRulerTrack()); }},
        {"audio track", [](MainFrame* f) { return dynamic_cast<Track*>(f->addAudioTrack("take", 0.5f, 0.8f)); }},
        {"MIDI track", [](MainFrame* f) { return midiTrackWith(f, nullptr); }},
        {"MIDI track with a salience image",
         [](MainFrame* f) {
             return midiTrackWith(f, [](Track* t) -> Visualisation* { return new SalienceVisualisation(t); });
         }},
        {"MIDI track with a drum strip",
         [](MainFrame* f) { return midiTrackWith(f, [](Track* t) -> Visualisation* { return new Drumtrans(t, 36); }); }},
        {"MIDI track with the band accents",
         [](MainFrame* f) { return midiTrackWith(f, [](Track* t) -> Visualisation* { return new BandAccents(t); }); }},
        {"MIDI track with the live pitch view",
         [](MainFrame* f) { return midiTrackWith(f, [](Track* t) -> Visualisation* { return new YinVis(t); }); }},
        {"MIDI track with three drum strips",
         [](MainFrame* f) {
             Track* track = midiTrackWith(f, nullptr);
             for (int key : {36, 38, 42})
                 track->addVisualisation(new Drumtrans(track, key), true);
             return track;
         }},
    };
    frame->SetSize(0, 0, 1200, 900);
    frame->Show();
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alone under the project's ruler, so that it has the room.
        frame->setProjectChanged(false);
        frame->closeProject();
        frame->newProject();
        Track* track = c.addRow(frame);
        ASSERT_NE(track, nullptr);
        frame->layoutTracks();
        // Once the track has painted, the toolkit has also styled and placed
        // the controls made before it.
        ASSERT_TRUE(waitForPaint(track));

        ASSERT_EQ(track->GetSize().y, track->getPreferredHeight()) << "not shown at its default height";
        wxSizer* panel = track->getLabel()->getSizer();
        const int rowHeight = track->getPreferredHeight();
        EXPECT_EQ(panel->GetSize().y, rowHeight) << "the panel needs more than its row";
        const wxRect panelRect(panel->GetContainingWindow()->ClientToScreen(panel->GetPosition()),
                               wxSize(panel->GetSize().x, rowHeight));

        std::vector<wxWindow*> windows;
        collectWindows(panel, windows);
        ASSERT_FALSE(windows.empty());
        for (wxWindow* window : windows) {
            SCOPED_TRACE(describe(window));
            EXPECT_TRUE(window->IsShownOnScreen());
            EXPECT_TRUE(panelRect.Contains(window->GetScreenRect()))
                << "at " << window->GetScreenRect().x << "," << window->GetScreenRect().y << " size "
                << window->GetSize().x << "x" << window->GetSize().y << ", the panel at " << panelRect.x << ","
                << panelRect.y << " size " << panelRect.width << "x" << panelRect.height;
            window->InvalidateBestSize();
            const wxSize best = window->GetBestSize();
            const wxSize size = window->GetSize();
            EXPECT_GE(size.y, best.y) << "best height " << best.y;
            // The toolkit library gives sliders and text fields a default
            // length of its own, which they do not need.
            if (!dynamic_cast<wxSlider*>(window) && !dynamic_cast<wxTextCtrl*>(window)) {
                EXPECT_GE(size.x, best.x) << "best width " << best.x;
            }
        }
    }
}
