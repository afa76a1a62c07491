// The transport, the edit tool, the playback rate and the device choices as
// a user reaches them: menus, the rate slider, SPACE typed on the keyboard
// and the device dialogs, on the JACK dummy server of the test run.

#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "app/Startup.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "playback/AudioSettingsDialog.h"
#include "playback/MidiConfDia.h"
#include "playback/Sequencer.h"
#include "playback/tests/FakeDevices.h"
#include "playback/tests/JackClient.h"
#include "session/ProjectSession.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/TempHome.h"
#include "tracks/AudioTrack.h"
#include "tracks/AudioTrackLabel.h"
#include "tracks/RulerTrack.h"
#include "tracks/RulerTrackLabel.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

class TransportCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.enter("korbelt-transport"));
        registerApplicationFactories();
        frame = createMainWindow();
        guitest::pump();
    }

    void TearDown() override
    {
        guitest::closeWindow(frame);
        home.leave();
    }

    wxString path(const wxString& name) const { return home.file(name); }
    template <typename T> T* control(int id) const { return static_cast<T*>(frame->FindWindow(id)); }
    bool checked(int id) const { return frame->GetMenuBar()->IsChecked(id); }

    AudioTrack* importTake(int seconds = 4)
    {
        const std::string file = std::string(path("take.wav").fn_str());
        audiotest::writeWav(file, 1, 44100, 44100 * seconds);
        guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
        return dynamic_cast<AudioTrack*>(frame->importAudio(file));
    }

    // Pumps events (the sequencer's timer among them) until done is true. A
    // loaded machine under a sanitizer may take seconds to start a stream; the
    // bound of a minute only keeps a broken build from hanging the run.
    static bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 6000 && !done(); ++i) {
            guitest::pump();
            wxMilliSleep(10);
        }
        return done();
    }

    static void scrollTo(wxSlider* slider, int value)
    {
        slider->SetValue(value);
        wxScrollEvent event(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), value, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    }

    CapturingLog log;
    MainFrame* frame = nullptr;
    TempHome home;
};

// A JACK MIDI client of the test's own that receives on "<name>:input".
// In the test's process, so that it is gone from the server when the test
// ends (a killed monitor program lingers there, and new clients fail).
class MidiSink {
public:
    explicit MidiSink(const char* name)
    {
        client = playbacktest::openTestClient(name);
        if (client)
            port = jack_port_register(client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (port)
            jack_activate(client);
    }
    ~MidiSink()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    MidiSink(const MidiSink&) = delete;
    MidiSink& operator=(const MidiSink&) = delete;

    bool ok() const { return client && port; }
    // The server changes its connections at its next period, not when asked.
    bool isConnected() const { return port && jack_port_connected(port) > 0; }

private:
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

} // namespace

TEST_F(TransportCommands, ToolsMenuChoosesTheEditToolFromSegment)
{
    wxMenuBar* bar = frame->GetMenuBar();
    const int tools = bar->FindMenu("&Tools");
    ASSERT_NE(tools, wxNOT_FOUND);
    std::vector<int> ids;
    for (wxMenuItem* item : bar->GetMenu(tools)->GetMenuItems()) {
        EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
        ids.push_back(item->GetId());
    }
    EXPECT_EQ(ids, (std::vector<int>{1010, 1011, 1012}));
    EXPECT_EQ(frame->getTool(), MainFrame::SegmentTool);
    EXPECT_TRUE(checked(1012));

    const struct {
        int id, tool;
    } choices[] = {{1010, 0}, {1011, 1}, {1012, 2}, {1010, 0}};
    for (const auto& choice : choices) {
        guitest::postMenuCommand(frame, choice.id);
        EXPECT_EQ(frame->getTool(), choice.tool);
        EXPECT_TRUE(checked(choice.id));
        EXPECT_TRUE(control<wxToggleButton>(1074 + choice.tool + (choice.tool == 2))->GetValue());
    }
    // The hidden toggles keep the menu in step.
    frame->setTool(MainFrame::PenTool);
    EXPECT_TRUE(checked(1011));
}

TEST_F(TransportCommands, RateSliderSetsTheRateAndEveryProjectStartsAtOne)
{
    auto* rate = control<wxSlider>(MainFrame::ID_RateSlider);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->GetMin(), -50);
    EXPECT_EQ(rate->GetMax(), 50);
    EXPECT_EQ(rate->GetValue(), 0);
    EXPECT_FALSE(rate->IsEnabled());
    scrollTo(rate, 20); // no project: nothing to set
    rate->SetValue(0);

    frame->newProject();
    EXPECT_TRUE(rate->IsEnabled());
    const struct {
        int value;
        double rate;
    } steps[] = {{-20, 0.8}, {50, 1.5}, {-50, 0.5}, {4, 1.0}, {-4, 1.0}, {5, 1.05}, {30, 1.3}};
    for (const auto& step : steps) {
        scrollTo(rate, step.value);
        // The rate is kept in single precision.
        EXPECT_NEAR(frame->getSequencer()->getRate(), step.rate, 1e-6) << step.value;
    }

    // A new project and a loaded one come with a new sequencer at rate 1, and
    // the slider goes back to 0 with it.
    frame->newProject();
    EXPECT_EQ(rate->GetValue(), 0);
    EXPECT_DOUBLE_EQ(frame->getSequencer()->getRate(), 1.0);
    ASSERT_TRUE(frame->saveProject(path("p.qvt")));
    scrollTo(rate, -30);
    EXPECT_NEAR(frame->getSequencer()->getRate(), 0.7, 1e-6);
    ASSERT_TRUE(frame->loadProject(path("p.qvt")));
    EXPECT_EQ(rate->GetValue(), 0);
    EXPECT_DOUBLE_EQ(frame->getSequencer()->getRate(), 1.0);

    frame->closeProject();
    EXPECT_FALSE(rate->IsEnabled());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// SPACE typed with the keyboard: on a track it plays and pauses; in a name
// field it is a blank like any other character.
TEST_F(TransportCommands, SpacePlaysOnATrackAndTypesABlankInANameField)
{
    // The stream's clock moves only when the test moves it: while a key is on
    // its way, the take can neither leave the latency wait nor play to its
    // end and stop by itself.
    frame->getSession().setSequencerFactory(playbacktest::manualSequencers());
    AudioTrack* track = importTake();
    ASSERT_NE(track, nullptr) << log.errorsText();
    auto* sequencer = dynamic_cast<playbacktest::ManualSequencer*>(frame->getSequencer());
    ASSERT_NE(sequencer, nullptr);
    auto* panel = dynamic_cast<AudioTrackLabel*>(track->getLabel());
    ASSERT_NE(panel, nullptr);
    wxTextCtrl* name = panel->getNameText();
    frame->Raise();
    frame->layoutTracks();
    guitest::pump();
    ASSERT_TRUE(track->IsShownOnScreen());
    ASSERT_TRUE(name->IsShownOnScreen());

    wxUIActionSimulator user;
    auto clickOn = [&](wxWindow* window) {
        user.MouseMove(window->GetScreenRect().GetPosition() + wxPoint(8, 8));
        guitest::pump();
        user.MouseClick();
        waitFor([window] { return wxWindow::FindFocus() == window; });
    };

    clickOn(track);
    ASSERT_EQ(wxWindow::FindFocus(), track);
    user.Char(' ');
    EXPECT_TRUE(waitFor([&] { return sequencer->getState() == Sequencer::Waiting; })) << log.errorsText();
    sequencer->advance(sequencer->latency + 0.001);
    sequencer->advance(0.5);
    EXPECT_TRUE(sequencer->isPlaying());
    user.Char(' ');
    EXPECT_TRUE(waitFor([&] { return sequencer->getState() == Sequencer::Stopped; }));
    const double pausedAt = sequencer->getTime();
    EXPECT_NEAR(pausedAt, 0.5, 1e-9);

    clickOn(name);
    ASSERT_EQ(wxWindow::FindFocus(), name);
    const wxString before = name->GetValue();
    name->SetInsertionPointEnd();
    user.Char(' ');
    user.Char('x');
    EXPECT_TRUE(waitFor([&] { return name->GetValue() == before + " x"; })) << name->GetValue();
    guitest::pump();
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_EQ(sequencer->getTime(), pausedAt);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(TransportCommands, MidiPreferencesListThePortsAndTheChoiceIsUsed)
{
    // The ports exist before the sequencer looks for them (JACK lists only
    // other clients' inputs).
    MidiSink first("kb-sink-a");
    MidiSink second("kb-sink-b");
    ASSERT_TRUE(first.ok() && second.ok());
    wxArrayString listed;
    int answer = -1;
    guitest::ModalAnswer answers([&](wxDialog* dialog) {
        auto* midi = dynamic_cast<MidiConfDia*>(dialog);
        if (!midi)
            return static_cast<int>(wxID_CANCEL);
        EXPECT_EQ(dialog->GetTitle(), "MIDI output device selection");
        listed = midi->getList()->GetStrings();
        return answer;
    });

    // With no project open the command makes one (its sequencer is what it sets).
    guitest::sendMenuCommand(frame, MainFrame::ID_MidiPreferences);
    ASSERT_NE(frame->getProject(), nullptr);
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
    Sequencer* sequencer = frame->getSequencer();
    int sinkB = -1;
    for (size_t i = 0; i < listed.size(); ++i)
        if (listed[i].Contains("kb-sink-b"))
            sinkB = static_cast<int>(i);
    ASSERT_GE(sinkB, 0) << listed.size() << " ports";
    ASSERT_GE(listed.size(), 2u);
    const int portBefore = sequencer->getMidiPort();

    // Cancel (or the close box: both -1) keeps the port.
    answer = -1;
    guitest::sendMenuCommand(frame, MainFrame::ID_MidiPreferences);
    EXPECT_EQ(sequencer->getMidiPort(), portBefore);

    answer = sinkB;
    guitest::sendMenuCommand(frame, MainFrame::ID_MidiPreferences);
    EXPECT_EQ(frame->getSequencer(), sequencer);
    EXPECT_EQ(sequencer->getMidiPort(), sinkB);
    EXPECT_TRUE(sequencer->isMidiOk());
    // Our output now feeds that sink, and only that one (the old port was
    // disconnected before the new one was connected).
    EXPECT_TRUE(waitFor([&] { return second.isConnected(); }));
    EXPECT_FALSE(first.isConnected());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(TransportCommands, AudioPreferencesChooseTheDevicesForTheNextPlayAndCloseWithTheProject)
{
    guitest::postMenuCommand(frame, MainFrame::ID_AudioPreferences);
    ASSERT_NE(frame->getProject(), nullptr);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(MainFrame::ID_PlayPause));
    guitest::postMenuCommand(frame, MainFrame::ID_AudioPreferences);
    EXPECT_EQ(AudioSettingsDialog::openCount(), 2u);

    std::vector<AudioSettingsDialog*> dialogs;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<AudioSettingsDialog*>(window))
            dialogs.push_back(dialog);
    ASSERT_EQ(dialogs.size(), 2u);
    AudioSettingsDialog* dialog = dialogs.back();
    EXPECT_EQ(dialog->GetTitle(), "Audio Settings");
    EXPECT_TRUE(dialog->IsShown());
    // The JACK dummy server's one device, "system", both ways.
    const int output = dialog->getOutputList()->FindString("system");
    const int input = dialog->getInputList()->FindString("system");
    ASSERT_NE(output, wxNOT_FOUND);
    ASSERT_NE(input, wxNOT_FOUND);
    const int outputDevice = dialog->getOutputDevices()[output];
    const int inputDevice = dialog->getInputDevices()[input];
    dialog->getOutputList()->SetSelection(output);
    dialog->getInputList()->SetSelection(input);
    wxCommandEvent ok(wxEVT_BUTTON, dialog->getOkButton()->GetId());
    ok.SetEventObject(dialog->getOkButton());
    dialog->getOkButton()->GetEventHandler()->ProcessEvent(ok);
    guitest::pump();
    EXPECT_EQ(AudioSettingsDialog::openCount(), 1u); // OK closed it

    Sequencer* sequencer = frame->getSequencer();
    EXPECT_EQ(sequencer->getOutputDevice(), outputDevice);
    EXPECT_EQ(sequencer->getInputDevice(), inputDevice);
    EXPECT_FALSE(sequencer->isStreamOpen());
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    EXPECT_TRUE(sequencer->isStreamOpen());
    EXPECT_TRUE(sequencer->hasInput());
    EXPECT_TRUE(waitFor([&] { return sequencer->isPlaying(); }));

    // Closing the project closes the dialog left open, so it can never hand
    // its devices to a sequencer that is gone.
    frame->closeProject();
    EXPECT_EQ(AudioSettingsDialog::openCount(), 0u);
    guitest::pump();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    // A device that does not open is an error the user sees.
    frame->newProject();
    frame->getSequencer()->setDevices(-1, 4711);
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    EXPECT_TRUE(log.hasErrors());
    EXPECT_FALSE(frame->getSequencer()->isPlaying());
}

// Closing while playing stops the timer, closes the stream and sends the
// notes off before the engine goes (the sanitizer runs watch the order).
// The take is as long as the wait's own bound, so that it cannot play to its
// end, and stop, between two looks at the state.
TEST_F(TransportCommands, ClosingOrQuittingWhilePlayingIsClean)
{
    const int takeSeconds = 60;
    ASSERT_NE(importTake(takeSeconds), nullptr);
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    ASSERT_TRUE(waitFor([&] { return frame->getSequencer()->isPlaying(); })) << log.errorsText();
    frame->setProjectChanged(false);
    guitest::sendMenuCommand(frame, MainFrame::ID_CloseProject);
    EXPECT_EQ(frame->getProject(), nullptr);
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
    guitest::pump();

    ASSERT_NE(importTake(takeSeconds), nullptr);
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    ASSERT_TRUE(waitFor([&] { return frame->getSequencer()->isPlaying(); })) << log.errorsText();
    frame->setProjectChanged(false);
    bool destroyed = false;
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == frame)
            destroyed = true;
        event.Skip();
    });
    guitest::postMenuCommand(frame, MainFrame::ID_Quit);
    EXPECT_TRUE(waitFor([&] { return destroyed; }));
    frame = nullptr;
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}
