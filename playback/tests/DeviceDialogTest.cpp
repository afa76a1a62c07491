// The device dialogs under the test display: lists, preselection, OK and
// Cancel, the forced title, and the close box of the modal MIDI dialog.

#include "playback/AudioSettingsDialog.h"
#include "playback/MidiConfDia.h"
#include "playback/RtMidiPort.h"
#include "playback/tests/FakeDevices.h"
#include "playback/tests/JackRecorder.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

using namespace playbacktest;

namespace {

void click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

TEST(MidiConfDia, ListsThePortsUnderItsOwnTitleWithNothingSelected)
{
    MidiConfDia dialog(nullptr, wxArrayString{}, 1, "whatever the opener says");
    EXPECT_EQ(dialog.GetTitle(), "MIDI output device selection");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.getList()->GetId(), 1001);
    EXPECT_EQ(dialog.getOkButton()->GetName(), "okButton_");
    EXPECT_EQ(dialog.getCancelButton()->GetName(), "cancelButton_");
    EXPECT_EQ(dialog.getList()->GetName(), "listBox");
    EXPECT_EQ(dialog.getList()->GetSelection(), wxNOT_FOUND);
}

// An empty list gets a note that says why and what to do; a list with ports
// gets none.
TEST(MidiConfDia, SaysSoWhenThereIsNoPort)
{
    MidiConfDia empty(nullptr, wxArrayString{});
    ASSERT_NE(empty.getNoPortNote(), nullptr);
    // (Wrapped to the list's width: line breaks for blanks.)
    wxString note = empty.getNoPortNote()->GetLabel();
    note.Replace("\n", " ");
    EXPECT_EQ(note, MidiPort::noPortNote);
    EXPECT_TRUE(empty.getNoPortNote()->IsShown());
    // Inside the dialog, under the list.
    EXPECT_GE(empty.getNoPortNote()->GetPosition().y,
              empty.getList()->GetPosition().y + empty.getList()->GetSize().y);
    EXPECT_LE(empty.getNoPortNote()->GetRect().GetBottom(), empty.GetClientSize().y);

    wxArrayString ports;
    ports.Add("synth");
    MidiConfDia listed(nullptr, ports);
    EXPECT_EQ(listed.getNoPortNote(), nullptr);
}

// On JACK the MIDI output lists the other clients' MIDI inputs: the test
// server has none until the test's own client offers one. (Where the ALSA
// sequencer exists, MIDI goes there and lists its own ports.)
TEST(MidiConfDiaOnJack, ShowsTheNoteWithoutASinkAndListsTheTestsOwnMidiInput)
{
    try {
        if (RtMidiPort().apiName() != "JACK")
            GTEST_SKIP() << "MIDI goes through the ALSA sequencer here";
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no MIDI output: " << e.what();
    }
    auto* sequencer = new Sequencer;
    sequencer->setSweepPause(0);
    {
        MidiConfDia dialog(nullptr, sequencer->getMidiOutputNames());
        EXPECT_EQ(dialog.getList()->GetCount(), 0u) << dialog.getList()->GetString(0);
        EXPECT_NE(dialog.getNoPortNote(), nullptr);
    }
    {
        JackRecorder recorder;
        ASSERT_TRUE(recorder.ok());
        MidiConfDia dialog(nullptr, sequencer->getMidiOutputNames());
        ASSERT_EQ(dialog.getList()->GetCount(), 1u);
        EXPECT_EQ(dialog.getList()->GetString(0), recorder.midiPortName());
        EXPECT_EQ(dialog.getNoPortNote(), nullptr);
    }
    sequencer->Close();
}

// The modal result: the chosen index on OK; -1 on Cancel, on OK without a
// choice, and on the close box (which must not destroy the dialog under its
// own modal run).
TEST(MidiConfDia, ModalResults)
{
    wxArrayString ports;
    ports.Add("Midi Through");
    ports.Add("synth");
    const struct {
        const char* what;
        int select;   // -1: no selection
        int action;   // 0 OK, 1 Cancel, 2 close box
        int result;
    } cases[] = {{"OK", 1, 0, 1}, {"Cancel", 1, 1, -1}, {"OK without choice", -1, 0, -1}, {"close box", 0, 2, -1}};
    for (const auto& c : cases) {
        MidiConfDia dialog(nullptr, ports);
        ASSERT_EQ(dialog.getList()->GetCount(), 2u);
        dialog.CallAfter([&dialog, &c] {
            // (GTK highlights the first row when the list takes the focus;
            // the user then sees it chosen.)
            dialog.getList()->SetSelection(c.select >= 0 ? c.select : wxNOT_FOUND);
            if (c.action == 0)
                click(dialog.getOkButton());
            else if (c.action == 1)
                click(dialog.getCancelButton());
            else
                dialog.Close();
        });
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.what;
    }
}

class AudioSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        sequencer = new ManualSequencer(std::make_shared<FakeMidi::Shared>());
        sequencer->setSweepPause(0);
        devices = {{"system", 2, 2}, {"speakers", 0, 2}, {"system", 2, 2}, {"microphone", 1, 0}};
    }
    void TearDown() override
    {
        AudioSettingsDialog::closeAll();
        guitest::pump();
        if (sequencer)
            sequencer->Close();
    }
    ManualSequencer* sequencer = nullptr;
    std::vector<AudioDevice> devices;
};

// A device with both kinds of channels is in both lists; equal names map by
// position; the current devices are preselected.
TEST_F(AudioSettings, ListsByKindAndPreselectsTheCurrentDevices)
{
    sequencer->setDevices(3, 2);
    auto* dialog = new AudioSettingsDialog(nullptr, devices);
    EXPECT_EQ(dialog->GetTitle(), "Audio Settings");
    EXPECT_EQ(dialog->getInputDevices(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(dialog->getOutputDevices(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dialog->getInputList()->GetString(1), "system");
    EXPECT_EQ(dialog->getInputList()->GetSelection(), 2);
    EXPECT_EQ(dialog->getOutputList()->GetSelection(), 2);
    dialog->Close();
    guitest::pump();
    EXPECT_EQ(AudioSettingsDialog::openCount(), 0u);

    // A current device beyond the table, or without channels of that kind,
    // leaves its list without a selection.
    sequencer->setDevices(1, 99);
    dialog = new AudioSettingsDialog(nullptr, devices);
    EXPECT_EQ(dialog->getInputList()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(dialog->getOutputList()->GetSelection(), wxNOT_FOUND);
}

TEST_F(AudioSettings, OkAppliesTheChosenPairAndCancelNothing)
{
    sequencer->setDevices(0, 0);
    auto* dialog = new AudioSettingsDialog(nullptr, devices);
    dialog->getInputList()->SetSelection(2);
    dialog->getOutputList()->SetSelection(1);
    click(dialog->getCancelButton());
    guitest::pump();
    EXPECT_EQ(sequencer->getInputDevice(), 0);
    EXPECT_EQ(AudioSettingsDialog::openCount(), 0u);

    dialog = new AudioSettingsDialog(nullptr, devices);
    dialog->getInputList()->SetSelection(2);
    dialog->getOutputList()->SetSelection(1);
    click(dialog->getOkButton());
    guitest::pump();
    EXPECT_EQ(sequencer->getInputDevice(), 3);
    EXPECT_EQ(sequencer->getOutputDevice(), 1);
    EXPECT_EQ(AudioSettingsDialog::openCount(), 0u);

    // One list without a selection: nothing is applied.
    dialog = new AudioSettingsDialog(nullptr, devices);
    dialog->getInputList()->SetSelection(wxNOT_FOUND);
    dialog->getOutputList()->SetSelection(0);
    click(dialog->getOkButton());
    guitest::pump();
    EXPECT_EQ(sequencer->getOutputDevice(), 1);
}

// Without input devices the output is applied alone; with the project (and
// its sequencer) gone, OK applies nothing and says so.
TEST_F(AudioSettings, OutputOnlyMachinesAndAClosedProject)
{
    auto* dialog = new AudioSettingsDialog(nullptr, std::vector<AudioDevice>{{"speakers", 0, 2}});
    dialog->getOutputList()->SetSelection(0);
    click(dialog->getOkButton());
    guitest::pump();
    EXPECT_EQ(sequencer->getInputDevice(), -1);
    EXPECT_EQ(sequencer->getOutputDevice(), 0);

    dialog = new AudioSettingsDialog(nullptr, devices);
    sequencer->Close();
    sequencer = nullptr;
    CapturingLog log;
    dialog->getInputList()->SetSelection(0);
    dialog->getOutputList()->SetSelection(0);
    click(dialog->getOkButton());
    guitest::pump();
    EXPECT_TRUE(log.hasErrors());
    EXPECT_EQ(AudioSettingsDialog::openCount(), 0u);
}

// The real table over the JACK dummy server lists its device in both lists,
// and a device that does not open is an error the user sees at the next Play.
TEST(AudioSettingsOnJack, ListsTheJackDeviceAndAFailedOpenIsVisible)
{
    auto* sequencer = new Sequencer(nullptr);
    sequencer->setSweepPause(0);
    const std::vector<AudioDevice> table = AudioSettingsDialog::portAudioDevices();
    bool both = false;
    for (const AudioDevice& d : table)
        both = both || (d.inputChannels > 0 && d.outputChannels > 0);
    if (!both) {
        sequencer->Close();
        GTEST_SKIP() << "no duplex audio device (no JACK server)";
    }
    auto* dialog = new AudioSettingsDialog(nullptr);
    EXPECT_GT(dialog->getInputList()->GetCount(), 0u);
    EXPECT_GT(dialog->getOutputList()->GetCount(), 0u);
    dialog->Close();
    guitest::pump();

    // An input-only device chosen as output.
    int inputOnly = -1;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].outputChannels == 0)
            inputOnly = static_cast<int>(i);
    sequencer->setDevices(-1, inputOnly >= 0 ? inputOnly : static_cast<int>(table.size()));
    CapturingLog log;
    sequencer->play();
    EXPECT_TRUE(log.hasErrors());
    EXPECT_FALSE(sequencer->isStreamOpen());
    sequencer->stop();
    sequencer->Close();
}

} // namespace
