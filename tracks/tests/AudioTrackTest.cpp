// Audio track rows: the track window and its panel as the main window builds
// them, the panel's controls (events sent to the controls themselves, and
// real clicks), collapsing, and the project-file records of track, panel
// and editor, including damaged ones.

#include "model/AudioDataTrack.h"
#include "model/tests/AudioTestFiles.h"
#include "tracks/AudioTrack.h"
#include "tracks/AudioTrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/AudioTrackEditor.h"
#include "visualisations/PanelControl.h"

#include <wx/button.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace viewtest;

namespace {

// Sets the value before sending the event, so handlers that read GetValue see the new position.
// The event goes to the slider's own handler, and no shown window or pointer is needed.
void scroll(wxSlider* slider, wxEventType type, int position)
{
    slider->SetValue(position);
    wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
    event.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(event);
}

// Sends a button event straight to the button's handler, without a real click.
void click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Each test starts with the frame, the project and the log from ViewTest, and gets a temporary
// folder for its wave files.
class AudioTrackRows : public ViewTest {
protected:
    // One mono take of 0.5 s, imported as a track named "<name>_L".
    AudioTrack* importTake(const std::string& name, std::int16_t level)
    {
        const std::string path = dir.file(name + ".wav");
        // Writes 1 channel at 44100 Hz with 22050 frames, which is 0.5 s. Even frames get -level
        // and odd frames +level, so frame 0 holds -level, which the mix checks below depend on.
        audiotest::writeWav(path, 1, 44100, 22050, [level](int, std::int64_t f) {
            return static_cast<std::int16_t>(f % 2 ? level : -level);
        });
        auto* track = dynamic_cast<AudioTrack*>(frame->importAudio(path));
        EXPECT_NE(track, nullptr) << log.errorsText();
        return track;
    }

    // Gives null when the track's label is not an audio panel.
    static AudioTrackLabel* panelOf(Track* track) { return dynamic_cast<AudioTrackLabel*>(track->getLabel()); }

    // at() throws if the row is missing. In these tests the first audio track is row 1.
    AudioTrack* audioRow(size_t row) const { return dynamic_cast<AudioTrack*>(frame->getTrackRows().at(row).track); }

    // Closes the current project first, so a refused load leaves no project behind. The text is
    // written in binary mode, so its line endings reach the loader as given.
    bool load(const std::string& text)
    {
        frame->closeProject();
        std::ofstream(std::string(file("edited.qvt").fn_str()), std::ios::binary) << text;
        return frame->loadProject(file("edited.qvt"));
    }

    audiotest::TempDir dir;
};

} // namespace

TEST_F(AudioTrackRows, ANewTrackHasItsDataEditorAndPanel)
{
    struct Case {
        float pan, volume;
        int panPosition, volumePosition;
    };
    // The expected positions show that slider positions are truncated. 0.53f times 100 is just
    // under 53 in float, so the pan slider shows 52, not 53.
    const Case cases[] = {{0.5f, 0.8f, 50, 80}, {0.53f, 0.35f, 52, 35}, {0.0f, 1.0f, 0, 100}};
    for (const Case& c : cases) {
        auto* track = dynamic_cast<AudioTrack*>(frame->addAudioTrack("take", c.pan, c.volume));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->kind(), TrackKind::Audio);
        EXPECT_EQ(track->getName(), "take");
        // 65 pixels, or what the panel needs to show every control.
        EXPECT_GE(track->getPreferredHeight(), 65);
        // The row must also fit the panel's controls, whatever height they need.
        EXPECT_GE(track->getPreferredHeight(), panelOf(track)->getSizer()->GetMinSize().GetHeight());
        EXPECT_EQ(track->getRuler(), ruler());
        EXPECT_EQ(frame->getTrackRows().back().track, track);

        AudioDataTrack* data = track->getAudioDataTrack();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->getPan(), c.pan);
        EXPECT_EQ(data->getVolume(), c.volume);
        EXPECT_FALSE(data->isMuted());
        // A new audio track holds exactly one visualisation, its data editor.
        ASSERT_EQ(track->getVisualisations().size(), 1u);
        EXPECT_EQ(track->getVisualisations()[0], track->getEditor());
        EXPECT_EQ(track->getEditor()->getAudioDataTrack(), data);

        AudioTrackLabel* panel = panelOf(track);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getDataTrack(), data);
        EXPECT_EQ(panel->getVolumeSlider()->GetValue(), c.volumePosition);
        EXPECT_EQ(panel->getPanSlider()->GetValue(), c.panPosition);
        EXPECT_EQ(panel->getNameText()->GetValue(), "take");
        // "-" marks an expanded row, and collapsing changes it to "+".
        EXPECT_EQ(panel->getCollapseButton()->GetLabel(), "-");
    }
}

TEST_F(AudioTrackRows, PanelControlsCarryTheirWindowNames)
{
    AudioTrackLabel* a = panelOf(dynamic_cast<Track*>(frame->addAudioTrack("a", 0.5f, 0.8f)));
    const wxWindow* controls[] = {a->getCollapseButton(), a->getNameText(),   a->getMuteButton(),
                                  a->getSoloButton(),     a->getVolumeSlider(), a->getPanSlider()};
    // Each entry pairs with the control at the same place in controls, in the same order.
    const char* names[] = {"button", "text", "check", "check", "slider", "slider"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(controls[i]->GetName(), names[i]);
}

TEST_F(AudioTrackRows, ControlsChangeTheirOwnTracksData)
{
    auto* track = dynamic_cast<AudioTrack*>(frame->addAudioTrack("a", 0.5f, 0.8f));
    auto* other = dynamic_cast<AudioTrack*>(frame->addAudioTrack("b", 0.5f, 0.8f));
    AudioTrackLabel* panel = panelOf(track);
    AudioDataTrack* data = track->getAudioDataTrack();

    toggle(panel->getMuteButton(), true);
    EXPECT_TRUE(data->isMuted());
    toggle(panel->getMuteButton(), false);
    EXPECT_FALSE(data->isMuted());

    // The volume follows the thumb while it moves, and the pan a change.
    scroll(panel->getVolumeSlider(), wxEVT_SCROLL_THUMBTRACK, 35);
    EXPECT_EQ(data->getVolume(), 0.35f);
    scroll(panel->getPanSlider(), wxEVT_SCROLL_CHANGED, 0);
    EXPECT_EQ(data->getPan(), 0.0f);

    // The other row's data never hears of it, though the ids are close.
    EXPECT_FALSE(other->getAudioDataTrack()->isMuted());
    EXPECT_EQ(other->getAudioDataTrack()->getVolume(), 0.8f);
    EXPECT_EQ(other->getAudioDataTrack()->getPan(), 0.5f);
}

TEST_F(AudioTrackRows, ClicksOnTheMuteButtonFlipTheMute)
{
    AudioTrack* track = importTake("click", 1000);
    ASSERT_NE(track, nullptr);
    AudioTrackLabel* panel = panelOf(track);
    // Simulated input only reaches a window that is shown, on top and laid out.
    frame->Show();
    frame->Raise();
    frame->layoutTracks();
    guitest::pump();
    wxToggleButton* mute = panel->getMuteButton();
    ASSERT_TRUE(mute->IsShownOnScreen());

    wxUIActionSimulator simulator;
    for (bool expected : {true, false, true}) {
        // A point 6 pixels in from the button's corner, so the click lands inside it.
        simulator.MouseMove(mute->GetScreenRect().GetPosition() + wxPoint(6, 6));
        guitest::pump();
        simulator.MouseClick();
        // Polls every 10 ms for up to 30 s, because the simulated click arrives through the event
        // queue.
        for (int i = 0; i < 3000 && track->getAudioDataTrack()->isMuted() != expected; ++i) {
            wxMilliSleep(10);
            guitest::pump();
        }
        EXPECT_EQ(track->getAudioDataTrack()->isMuted(), expected);
        // The button's own state follows the mute as well.
        EXPECT_EQ(mute->GetValue(), expected);
    }
}

// A press on the volume thumb, a drag away and back to the pressed pixel,
// and the release, by the pointer: the thumb ends where it started, at its
// middle and at either edge, and the project has nothing new to save.
// GTK's own drag of the compact thumb came back 8 steps higher here.
TEST_F(AudioTrackRows, TheVolumeThumbDraggedBackToWhereItWasPressedKeepsItsValue)
{
    AudioTrack* track = importTake("drag", 1000);
    ASSERT_NE(track, nullptr);
    wxSlider* volume = panelOf(track)->getVolumeSlider();
    frame->Show();
    frame->Raise();
    frame->layoutTracks();
    guitest::pump();
    ASSERT_TRUE(volume->IsShownOnScreen());
    // Clears the changed flag, so the last check catches any edit the drag makes.
    frame->setProjectChanged(false);
    ASSERT_EQ(volume->GetValue(), 80);

    // Waits (up to thirty seconds, for a loaded machine) for what the
    // pointer's events lead to.
    auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            wxMilliSleep(10);
            guitest::pump();
        }
        return done();
    };
    // Bound after the slider's own handlers, so called before them.
    int releases = 0;
    // Counts the left-button releases that reach the slider, so each pass can wait until its own
    // release has been handled.
    volume->Bind(wxEVT_LEFT_UP, [&releases](wxMouseEvent& event) {
        ++releases;
        event.Skip();
    });
    wxUIActionSimulator simulator;
    const wxRect slider = volume->GetScreenRect();
    // compactThumbStart gives the thumb's left pixel for value 80 in the 0 to 100 range. The
    // offsets press the middle of the thumb, its left edge and its right edge.
    const int start = compactThumbStart(slider.width, 80, 0, 100);
    for (int offset : {compactThumbLength / 2, 0, compactThumbLength - 1}) {
        SCOPED_TRACE(offset);
        const wxPoint pressed(slider.x + start + offset, slider.y + slider.height / 2);
        simulator.MouseMove(pressed);
        simulator.MouseDown();
        // Moving 20 pixels left must lower the value, which proves the drag took hold.
        simulator.MouseMove(pressed - wxPoint(20, 0));
        EXPECT_TRUE(waitFor([&] { return volume->GetValue() < 80; })) << "the thumb did not follow the pointer";
        simulator.MouseMove(pressed);
        // The return is not checked here; the value after release is checked below.
        waitFor([&] { return volume->GetValue() >= 80; });
        // Remembers the count, so the wait below is for this release and not an earlier one.
        const int released = releases;
        simulator.MouseUp();
        EXPECT_TRUE(waitFor([&] { return releases > released; }));
        EXPECT_EQ(volume->GetValue(), 80);
        EXPECT_EQ(track->getAudioDataTrack()->getVolume(), 0.8f);
        EXPECT_FALSE(frame->isProjectChanged());
    }
}

TEST_F(AudioTrackRows, SoloLeavesOnlyTheSoloedTracksAudible)
{
    AudioTrack* a = importTake("a", 1000);
    AudioTrack* b = importTake("b", 3000);
    ASSERT_TRUE(a && b);
    // Mixes frames 0 to 3 and keeps the left channel of frame 0.
    auto mix = [&](float& left) {
        std::vector<float> l(4, 0.0f), r(4, 0.0f);
        project()->mixAudio(0, 4, l.data(), r.data());
        left = l[0];
    };
    // Frame 0 holds -level; pan 0.5, volume 0.8: left gets 0.4 x level / 32767.
    const float aOnly = static_cast<float>(0.5 * -1000.0 * 0.8f / 32767.0);
    // For example, a gives 0.5 × -1000 × 0.8 / 32767 ≈ -0.0122 and b about -0.0366, so both
    // together give about -0.0488.
    const float bOnly = static_cast<float>(0.5 * -3000.0 * 0.8f / 32767.0);
    float left = 0.0f;
    mix(left);
    EXPECT_NEAR(left, aOnly + bOnly, 1e-6);

    // With a soloed, b is left out of the mix, and releasing the solo brings b back.
    toggle(panelOf(a)->getSoloButton(), true);
    mix(left);
    EXPECT_NEAR(left, aOnly, 1e-6);
    toggle(panelOf(a)->getSoloButton(), false);
    mix(left);
    EXPECT_NEAR(left, aOnly + bOnly, 1e-6);
}

TEST_F(AudioTrackRows, CollapsingKeepsTheTopRowAndExpandingRestoresTheHeight)
{
    auto* track = dynamic_cast<AudioTrack*>(frame->addAudioTrack("a", 0.5f, 0.8f));
    AudioTrackLabel* panel = panelOf(track);
    // The top row's minimum height is what a collapsed row keeps.
    const int topRow = panel->getTopRow()->GetMinSize().GetHeight();
    ASSERT_GT(topRow, 0);
    const int expanded = track->getPreferredHeight();
    ASSERT_LT(topRow, expanded);

    click(panel->getCollapseButton());
    EXPECT_TRUE(track->isCollapsed());
    EXPECT_EQ(track->getPreferredHeight(), topRow);
    EXPECT_EQ(panel->getCollapseButton()->GetLabel(), "+");

    click(panel->getCollapseButton());
    EXPECT_FALSE(track->isCollapsed());
    EXPECT_EQ(track->getPreferredHeight(), expanded);
    EXPECT_EQ(panel->getCollapseButton()->GetLabel(), "-");
}

TEST_F(AudioTrackRows, RecordsHoldTheFieldsInOrder)
{
    AudioTrack* track = importTake("take", 1000);
    ASSERT_NE(track, nullptr);
    AudioTrackLabel* panel = panelOf(track);
    scroll(panel->getVolumeSlider(), wxEVT_SCROLL_CHANGED, 35);
    toggle(panel->getMuteButton(), true);
    const int expandedHeight = track->getPreferredHeight();
    click(panel->getCollapseButton());
    const int collapsedHeight = track->getPreferredHeight();

    // save gives the file's text; each record is one line.
    const std::vector<std::string> saved = lines(save("a.qvt"));
    // AudioTrack id name label editor ruler collapsed height visualisations...
    const std::vector<std::string> t = words(saved[findRecord(saved, "AudioTrack")]);
    // Field 9 is the visualisation count and field 10 its one id, the editor's.
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[2] + " " + t[3], "6 take_L");
    const std::string trackId = t[1], labelId = t[4], editorId = t[5];
    EXPECT_EQ(t[7], "true");
    // The collapsed height is what gets saved, not the expanded one.
    EXPECT_EQ(t[8], std::to_string(collapsedHeight));
    EXPECT_EQ(t[9], "1");
    EXPECT_EQ(t[10], editorId);

    const std::vector<std::string> l = words(saved[findRecord(saved, "AudioTrackLabel")]);
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[1], labelId);
    EXPECT_EQ(l[2], trackId);
    const std::string dataId = l[3];
    // The fields are the mute, the expanded height, the volume position and the pan position. join
    // leaves a space after each word, hence the trailing space.
    EXPECT_EQ(join({l[4], l[5], l[6], l[7]}), "true " + std::to_string(expandedHeight) + " 35 50 ");

    const size_t e = findRecord(saved, "AudioTrackEditor");
    // The editor record holds its own id, its track and its data, and ends with a space.
    EXPECT_EQ(saved[e], "AudioTrackEditor " + editorId + " " + trackId + " " + dataId + " ");
    // The track registers first, then its panel, the panel its data, then
    // the editor: the panel's record comes before the data's.
    EXPECT_LT(std::stoi(trackId), std::stoi(labelId));
    EXPECT_LT(std::stoi(labelId), std::stoi(dataId));
    EXPECT_LT(std::stoi(dataId), std::stoi(editorId));
}

TEST_F(AudioTrackRows, LoadShowsTheSavedStateOnceEverythingIsRead)
{
    AudioTrack* track = importTake("take", 1000);
    ASSERT_NE(track, nullptr);
    AudioTrackLabel* panel = panelOf(track);
    scroll(panel->getVolumeSlider(), wxEVT_SCROLL_CHANGED, 35);
    toggle(panel->getMuteButton(), true);
    const int expandedHeight = track->getPreferredHeight();
    click(panel->getCollapseButton());
    const std::string first = save("a.qvt");
    frame->closeProject();

    ASSERT_TRUE(frame->loadProject(file("a.qvt"))) << log.errorsText();
    // The ruler row and the one audio row.
    ASSERT_EQ(frame->getTrackRows().size(), 2u);
    AudioTrack* loaded = audioRow(1);
    ASSERT_NE(loaded, nullptr);
    std::vector<Visualisation*> list = loaded->getVisualisations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], loaded->getEditor());
    AudioDataTrack* data = loaded->getAudioDataTrack();
    ASSERT_NE(data, nullptr);
    // 22050 frames at 44100 Hz gives 0.5 s.
    EXPECT_EQ(data->getLength(), 0.5);
    EXPECT_TRUE(data->isMuted());
    EXPECT_EQ(data->getVolume(), 0.35f);
    EXPECT_EQ(project()->getAudioTrackNames(), std::vector<std::string>{"take_L"});

    AudioTrackLabel* loadedPanel = panelOf(loaded);
    ASSERT_NE(loadedPanel, nullptr);
    EXPECT_EQ(loadedPanel->getDataTrack(), data);
    EXPECT_EQ(loadedPanel->getNameText()->GetValue(), "take_L");
    EXPECT_TRUE(loadedPanel->getMuteButton()->GetValue()); // muted, and shown so
    EXPECT_FALSE(loadedPanel->getSoloButton()->GetValue());
    EXPECT_EQ(loadedPanel->getVolumeSlider()->GetValue(), 35);
    EXPECT_EQ(loadedPanel->getPanSlider()->GetValue(), 50);
    EXPECT_TRUE(loaded->isCollapsed());
    EXPECT_EQ(loadedPanel->getCollapseButton()->GetLabel(), "+");

    // The first click releases the button and unmutes.
    toggle(loadedPanel->getMuteButton(), false);
    EXPECT_FALSE(data->isMuted());
    toggle(loadedPanel->getMuteButton(), true);

    // Saved again, the file is the same; expanding restores the height.
    EXPECT_EQ(save("b.qvt"), first);
    click(loadedPanel->getCollapseButton());
    EXPECT_EQ(loaded->getPreferredHeight(), expandedHeight);
}

// Each case changes one record of a good two-track file. A load must then fail completely: an
// error in the log, no project and no rows.
TEST_F(AudioTrackRows, DamagedAudioRecordsAreRefused)
{
    ASSERT_NE(importTake("a", 1000), nullptr);
    ASSERT_NE(importTake("b", 2000), nullptr);
    const std::vector<std::string> saved = lines(save("two.qvt"));
    auto edited = [&](size_t index, const std::vector<std::string>& record) {
        return withRecord(saved, index, record);
    };
    const size_t track = findRecord(saved, "AudioTrack");
    const size_t label = findRecord(saved, "AudioTrackLabel");
    const size_t editor = findRecord(saved, "AudioTrackEditor");
    const size_t secondEditor = findRecord(saved, "AudioTrackEditor", 1);
    const std::vector<std::string> t = words(saved[track]);
    const std::vector<std::string> l = words(saved[label]);
    const std::vector<std::string> e = words(saved[editor]);
    const std::vector<std::string> e2 = words(saved[secondEditor]);

    std::vector<std::string> noEditor = t;
    noEditor[5] = "-1";
    std::vector<std::string> editorNotShown = t;
    // The count drops to 0 and the trailing editor id goes, so the record stays consistent apart
    // from leaving its editor out.
    editorNotShown[9] = "0";
    editorNotShown.pop_back();
    std::vector<std::string> editorIsThePanel = t;
    editorIsThePanel[5] = t[4];
    std::vector<std::string> noData = e;
    noData[3] = "-1";
    std::vector<std::string> sharedData = e2;
    // The second editor now names the first editor's data track.
    sharedData[3] = e[3];
    std::vector<std::string> panelWithoutTrack = l;
    panelWithoutTrack[2] = "-1";
    std::vector<std::string> loudSlider = l;
    // 150 lies past the volume slider's 0 to 100 range.
    loudSlider[6] = "150";
    std::vector<std::string> panelOnTheEditor = l;
    // The panel's data id names the first editor instead of a data track.
    panelOnTheEditor[3] = e[1];

    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"an audio track without its editor", edited(track, noEditor)},
        {"an audio track that does not show its editor", edited(track, editorNotShown)},
        {"an editor reference naming the panel", edited(track, editorIsThePanel)},
        {"an editor without its data", edited(editor, noData)},
        {"two editors owning one data track", edited(secondEditor, sharedData)},
        {"a panel without its track", edited(label, panelWithoutTrack)},
        {"a slider past its range", edited(label, loudSlider)},
        {"a panel whose data is an editor", edited(label, panelOnTheEditor)},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so hasErrors reflects this load alone.
        log.clear();
        EXPECT_FALSE(load(c.text)) << c.what;
        EXPECT_TRUE(log.hasErrors()) << c.what;
        EXPECT_EQ(frame->getProject(), nullptr) << c.what;
        EXPECT_TRUE(frame->getTrackRows().empty()) << c.what;
    }

    // The undamaged file still loads.
    std::string text;
    for (const std::string& line : saved)
        text += line + "\n";
    EXPECT_TRUE(load(text)) << log.errorsText();
    // The ruler row and both audio rows.
    EXPECT_EQ(frame->getTrackRows().size(), 3u);
}

TEST_F(AudioTrackRows, DeletingATrackTakesItsDataAndKeepsTheRest)
{
    AudioTrack* a = importTake("a", 1000);
    AudioTrack* b = importTake("b", 3000);
    ASSERT_TRUE(a && b);
    toggle(panelOf(a)->getSoloButton(), true);
    // The weak reference turns null once the panel window is destroyed.
    wxWeakRef<AudioTrackLabel> panel(panelOf(a));
    // The same command the track's "delete track" menu entry sends.
    wxCommandEvent remove(wxEVT_MENU, Track::ID_DeleteTrack);
    a->GetEventHandler()->ProcessEvent(remove);
    // Lets any destruction put off to the event loop run before the checks.
    guitest::pump();

    ASSERT_EQ(frame->getTrackRows().size(), 2u);
    EXPECT_EQ(audioRow(1), b);
    EXPECT_EQ(project()->getAudioTrackNames(), std::vector<std::string>{"b_L"});
    // The deleted track's solo went with it: the other track sounds again.
    std::vector<float> left(4, 0.0f), right(4, 0.0f);
    project()->mixAudio(0, 4, left.data(), right.data());
    // Only b's share at frame 0 remains, about -0.0366.
    EXPECT_NEAR(left[0], static_cast<float>(0.5 * -3000.0 * 0.8f / 32767.0), 1e-6);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    // The panel went with its row.
    EXPECT_FALSE(panel);
}

// A row stored lower than its panel needs (the pan slider of an audio row
// saved at 65 pixels lay below it) grows to the panel on load.
TEST_F(AudioTrackRows, ARowStoredLowerThanItsPanelNeedsGrowsOnLoad)
{
    AudioTrack* track = importTake("take", 1000);
    ASSERT_NE(track, nullptr);
    const int needed = track->getPreferredHeight();
    ASSERT_GT(needed, 65) << "the panel fits the stored height: nothing to grow";
    std::vector<std::string> fileLines = lines(save("a.qvt"));
    const size_t record = findRecord(fileLines, "AudioTrack");
    std::vector<std::string> fields = words(fileLines[record]);
    // Field 8 is the row height, saved at what the panel needs.
    ASSERT_EQ(fields.at(8), std::to_string(needed));
    fields[8] = "65";

    ASSERT_TRUE(load(withRecord(fileLines, record, fields))) << log.errorsText();
    AudioTrack* loaded = audioRow(1);
    EXPECT_EQ(loaded->getPreferredHeight(), needed);
    // The height a load grows to must not count as a change to save.
    EXPECT_FALSE(frame->isProjectChanged()) << "growing is no edit";
    // The frame is made large enough for the whole row to be on screen before the pan slider is
    // checked.
    frame->SetSize(0, 0, 1200, 900);
    frame->layoutTracks();
    ASSERT_TRUE(waitForPaint(loaded));
    EXPECT_TRUE(panelOf(loaded)->getPanSlider()->IsShownOnScreen());
}
