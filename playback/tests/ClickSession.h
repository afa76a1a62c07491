#pragma once
// What the tests that play into the recorder share: a project of a ruler row
// and a 12 s click track, and a sequencer on JACK's devices whose MIDI goes
// to the recorder.

#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/tests/AudioTestFiles.h"
#include "playback/Sequencer.h"
#include "playback/tests/JackRecorder.h"
#include "playback/tests/JackSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace playbacktest {

// A ruler row and a mono 44.1 kHz track of 12 s written to `wavPath`, centred
// at full volume; `loud` tells the frames of the clicks.
inline std::unique_ptr<Project> clickTrackProject(const std::string& wavPath,
                                                  const std::function<bool(std::int64_t)>& loud)
{
    auto project = std::make_unique<Project>();
    project->addRulerTrack();
    audiotest::writeWav(wavPath, 1, 44100, 44100 * 12,
                        [&loud](int, std::int64_t f) -> std::int16_t { return loud(f) ? 30000 : 0; });
    ProjectTrack* track = project->importAudio(wavPath);
    if (track) {
        track->getAudioDataTrack()->setPan(0.0f);
        track->getAudioDataTrack()->setVolume(1.0f);
    }
    return project;
}

// Gives the sequencer JACK's default devices and the recorder's MIDI input
// as its port, and waits until the server has connected it (MIDI sent before
// is lost). False, with the reason, when a step failed.
inline bool playIntoRecorder(Sequencer& sequencer, JackRecorder& recorder, std::string& failure)
{
    const JackDevices devices = jackDevices();
    if (devices.output < 0) {
        failure = "PortAudio lists no JACK device";
        return false;
    }
    sequencer.setDevices(devices.input, devices.output);
    const wxArrayString ports = sequencer.getMidiOutputNames();
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (ports[i].Contains("korbelt-recorder:midi_in")) {
            sequencer.selectMidiOutput(static_cast<std::uint8_t>(i));
            if (!sequencer.isMidiOk()) {
                failure = "the recorder's MIDI input did not open";
                return false;
            }
            if (!runUntil([&recorder] { return recorder.midiConnected(); })) {
                failure = "the server never connected the recorder's MIDI input";
                return false;
            }
            return true;
        }
    failure = "RtMidi lists no port of the recorder";
    return false;
}

} // namespace playbacktest
