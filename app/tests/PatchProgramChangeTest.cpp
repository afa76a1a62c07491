// A patch chosen in the MIDI panel's chooser reaches the MIDI port: the
// program change goes out through the open project's sequencer to a JACK
// MIDI input of the test's own (on the JACK dummy server the tests run with).

#include "model/MidiDataTrack.h"
#include "playback/Sequencer.h"
#include "playback/tests/JackClient.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/PatchSelectDialog.h"
#include "tracks/tests/ViewTestSupport.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <wx/button.h>
#include <wx/treectrl.h>

#include <array>
#include <atomic>

using namespace viewtest;

namespace programtest {

// Records the two-byte messages (program changes) arriving at one MIDI input,
// and counts the periods the server went on without it (on a starved machine:
// what arrived meanwhile is lost).
class ProgramRecorder {
public:
    ProgramRecorder()
    {
        client = playbacktest::openTestClient("korbelt-programs");
        if (!client)
            return;
        input = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &ProgramRecorder::process, this);
        jack_activate(client);
    }
    ~ProgramRecorder()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }

    bool ok() const { return client && input; }
    // The server connects ports at its next period: MIDI sent before that is lost.
    bool connected() const { return input && jack_port_connected(input) > 0; }
    int count() const { return received.load(); }
    int missedPeriods() const { return missed.load(); }
    std::array<unsigned char, 2> message(int i) const { return messages[static_cast<size_t>(i)]; }

private:
    static int process(jack_nframes_t frames, void* self)
    {
        auto* recorder = static_cast<ProgramRecorder*>(self);
        const jack_nframes_t start = jack_last_frame_time(recorder->client);
        if (recorder->running && start != recorder->nextStart)
            recorder->missed.fetch_add(1, std::memory_order_relaxed);
        recorder->running = true;
        recorder->nextStart = start + frames;
        void* buffer = jack_port_get_buffer(recorder->input, frames);
        const jack_nframes_t events = jack_midi_get_event_count(buffer);
        for (jack_nframes_t e = 0; e < events; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, e) != 0 || event.size != 2)
                continue;
            const int n = recorder->received.load(std::memory_order_relaxed);
            if (n < static_cast<int>(recorder->messages.size())) {
                recorder->messages[static_cast<size_t>(n)] = {event.buffer[0], event.buffer[1]};
                recorder->received.store(n + 1, std::memory_order_release);
            }
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* input = nullptr;
    std::array<std::array<unsigned char, 2>, 64> messages{};
    std::atomic<int> received{0};
    std::atomic<int> missed{0};
    bool running = false;             // process thread only
    jack_nframes_t nextStart = 0;     // process thread only
};

} // namespace programtest

using namespace programtest;

class PatchOnJack : public ViewTest {};

TEST_F(PatchOnJack, ChosenPatchSendsItsProgramChangeToTheMidiPort)
{
    ProgramRecorder recorder;
    ASSERT_TRUE(recorder.ok()) << "no JACK server";
    Sequencer* sequencer = frame->getSequencer();
    ASSERT_NE(sequencer, nullptr);
    const wxArrayString ports = sequencer->getMidiOutputNames();
    bool selected = false;
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].Contains("korbelt-programs:midi_in")) {
            sequencer->selectMidiOutput(static_cast<std::uint8_t>(i));
            selected = true;
        }
    ASSERT_TRUE(selected) << "the sequencer lists no port of the recorder";
    // The bound only keeps a broken build from hanging the run.
    for (int i = 0; i < 6000 && !recorder.connected(); ++i)
        wxMilliSleep(10);
    ASSERT_TRUE(recorder.connected());

    guitest::sendMenuCommand(frame, MainFrame::ID_NewMidiTrack);
    auto* track = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
    ASSERT_NE(track, nullptr);
    guitest::ModalAnswer answer([](wxDialog* dialog) {
        auto* chooser = dynamic_cast<PatchSelectDialog*>(dialog);
        if (!chooser)
            return static_cast<int>(wxID_CANCEL);
        chooser->CallAfter([chooser] {
            wxTreeCtrl* tree = chooser->getTree();
            tree->SelectItem(findTreeItem(tree, tree->GetRootItem(), "Trumpet"));
            pressButton(chooser->getSelectButton());
        });
        return static_cast<int>(guitest::ModalAnswer::KeepRunning);
    });
    const int missedBefore = recorder.missedPeriods();
    pressButton(track->getMidiLabel()->getPatchButton());
    ASSERT_EQ(answer.results(), std::vector<int>{56});

    // The JACK server delivers the message in a later period; the bound only
    // keeps a broken build from hanging the run.
    for (int i = 0; i < 6000 && recorder.count() == 0 && recorder.missedPeriods() == missedBefore; ++i)
        wxMilliSleep(10);
    if (recorder.count() == 0 && recorder.missedPeriods() > missedBefore)
        GTEST_SKIP() << "the recorder missed periods of the JACK server (a starved machine)";
    ASSERT_EQ(recorder.count(), 1);
    const int channel = track->getMidiDataTrack()->getChannel();
    EXPECT_EQ(recorder.message(0)[0], 0xC0 | channel);
    EXPECT_EQ(recorder.message(0)[1], 56);
}
