#pragma once
// The playback engine of one open project: the transport (play, pause, stop,
// seek, loop, rate), the audio stream with its callback, the MIDI output
// port, and the scheduler that sends the MIDI events in time with the audio.
//
// Threads: every member function runs on the GUI thread except
// audioCallback, which PortAudio's callback thread runs for every block of
// 4096 frames while a stream is open. The callback reaches the engine only
// through the PlaybackState; it allocates, logs and waits for nothing, and
// reaches the project through Project::mixAudio, which only try-locks the
// model (a busy model gives a silent block, while the stretcher and the
// clocks still move on). stop(), pause(), setDevices() and renewStretcher()
// close the stream before they touch what the callback uses.
//
// Devices: PortAudio, with the default devices unless setDevices chose
// others; where there is no input device the stream opens output-only and
// the live pitch is skipped. MIDI goes out through RtMidi (ALSA sequencer,
// else JACK) to the first port that opens, or the one selectMidiOutput chose.
//
// The engine is an event handler of the toolkit's base library (for its 6 ms
// scheduler timer), not a window, so it builds and runs without a display.
// The main window ends it with Close(): the timer stops, the stream closes,
// sounding notes are switched off, PortAudio is shut down, and the engine
// deletes itself.
//
// The audio callback runs on the device's thread and must never make it
// wait. It may:
// - read and write the buffers it was given and buffers made before the stream
//   started (no allocation or freeing, no container that may grow);
// - reach the model only through Project::mixAudio, which try-locks mixLock and
//   leaves the block silent when the GUI thread holds it; it takes no other lock
//   and never waits on one (no lock(), no condition variable, no join, no sleep);
// - hand positions to the GUI thread through atomics only.
// It never logs (wxLog allocates and locks), never touches a window, a track
// window or any wx object, and never throws out of the callback.

#include "model/MidiEvent.h"
#include "playback/PlaybackState.h"

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class MidiPort;
class Project;

class Sequencer : public wxEvtHandler {
public:
    // Transport states, as the scheduler and the audio side see them.
    enum State { Waiting = 0, Initialised = 1, Stopped = 3, Playing = 4 };

    // Initialises PortAudio, picks the default devices and opens the first
    // MIDI output port that opens; every failure is logged and playback goes
    // on as far as it can.
    Sequencer();
    // The same with a MIDI output of the caller's (null: none at all).
    explicit Sequencer(std::unique_ptr<MidiPort> midi);
    ~Sequencer() override;

    // The engine made last; null once it has been closed.
    static Sequencer* getCurrent();

    // Binds the engine to the project it plays and sets the project's
    // playback sample rate to 44100 Hz.
    void setProject(Project* project);
    Project* getProject() const { return project_; }

    // Starts playback from the play position: opens the stream and waits out
    // its output latency before the clock runs. While playing it logs an
    // error and changes nothing; while still waiting it does nothing.
    void play();
    // Stops playback (stream closed, notes off) and keeps the play position.
    void pause();
    // The same effect as pause(); the main window's Stop command seeks to 0
    // afterwards.
    void stop();
    // Moves the play position (seconds), and with it the play cursors of the
    // shown tracks; switches sounding notes off. While playing, the clock
    // waits out the output latency again.
    void seek(double seconds);
    // True only while playback runs (not while waiting out the latency).
    bool isPlaying() const { return state_ == Playing; }
    int getState() const { return state_; }

    // The play position in seconds.
    double getTime() const { return playback_->time.load(); }

    // Playback rate factor, held to PlaybackRate's range (a clamped rate is
    // logged); anything strictly between 0.95 and 1.05 is exactly 1.
    void setRate(double rate);
    double getRate() const { return playback_->rate.load(); }

    // Loop range in seconds. The bounds are ordered; an empty range is
    // refused (logged) and leaves the loop as it was.
    void setLoop(double start, double end);
    void clearLoop();
    bool isLooping() const { return loopOn_; }
    // Loop wraps the clock has made since the engine was made.
    std::uint64_t getLoopWraps() const { return loopWraps_; }
    double getLoopStart() const { return loopStart_; }
    double getLoopEnd() const { return loopEnd_; }

    // Live input pitch: estimation on or off, its threshold, the estimate
    // (Hz, 0 when none). Take effect at the next audio block.
    void setPitchDetection(bool on);
    void setYinThreshold(float threshold);
    float getPitch() const { return playback_->pitch.load(); }

    // Audio devices (PortAudio indices, -1 for none). setDevices stops as
    // stop() does; the next Play opens the new devices.
    void setDevices(int input, int output);
    int getInputDevice() const { return inputDevice_; }
    int getOutputDevice() const { return outputDevice_; }
    void selectDefaultDevices();
    bool isAudioAvailable() const { return portAudioOk_; }
    // Seconds of output latency of the stream opened last; 0 before.
    double getOutputLatency() const { return outputLatency_; }
    bool isStreamOpen() const { return stream_ != nullptr; }
    // True while the open stream has an input channel (the live pitch runs).
    bool hasInput() const { return streamHasInput_; }

    // MIDI output ports by name, in port order; empty without a MIDI output.
    // When no port is open and there is MIDI to play, Play warns once
    // (MidiPort::noPortMessage when none is listed, noPortChosenMessage when
    // some are); again only when that changes or after a port was open. The
    // audio plays all the same.
    wxArrayString getMidiOutputNames();
    // Closes the open port and opens this one; a failure is logged as an
    // error and leaves no port open. Once it is open, every MIDI track of
    // the project sends its program change again with its next events.
    void selectMidiOutput(std::uint8_t port);
    bool isMidiOk() const { return midiOk_; }
    std::uint8_t getMidiPort() const { return midiPort_; }

    // Stops as stop() does and puts a fresh time stretcher in place.
    void renewStretcher();
    void clearBuffers();

    // MIDI output. A note previewed with sendNoteOn sounds until the next
    // notes-off sweep. Sends failing (no port, a refused message) are logged
    // once per run of failures and skipped.
    void sendNoteOn(std::uint8_t channel, std::uint8_t velocity, std::uint8_t pitch);
    void sendProgramChange(std::uint8_t channel, std::uint8_t program);
    // Note-off for every note marked sounding, then clears the marks; a
    // pause of sweepPause after each channel that had notes to switch off.
    // allNotesOff: every note of every channel, a pause after each, marks
    // untouched.
    void notesOff();
    void allNotesOff();
    bool isSounding(int channel, int pitch) const { return sounding_[channel][pitch] != 0; }
    // The pause after each channel of a sweep (10 ms); tests shorten it.
    void setSweepPause(int milliseconds) { sweepPauseMs_ = milliseconds; }

    // Where the scheduler takes its MIDI events from: the project's MIDI
    // tracks unless a stand-in source is set.
    using EventSource = std::function<std::vector<MidiEvent>(double start, double duration)>;
    void setEventSource(EventSource source) { eventSource_ = std::move(source); }

    // One scheduler step, as the 6 ms timer runs it: ends the latency wait,
    // advances the clock by the stream time at the rate, keeps it locked to
    // the audio, follows the audio's loop wraps, sends the MIDI events of the
    // elapsed window and moves the play position.
    //
    // The clock runs on the count of samples the audio mixed since the seek
    // (PlaybackState::Timeline), not on project positions: the position is
    // read from the wraps the audio reported, with the bounds it wrapped at,
    // so that a loop changed or switched off while a wrap is mixed but not yet
    // heard cannot put the clock a loop away from the audio. When the clock
    // reaches the count of a wrap it sends the events up to that wrap's end,
    // switches the sounding notes off and goes on from its start in the same
    // tick, with no wait; a loop shorter than a tick has each of its wraps
    // taken so, as the clock's count passes it. When the report cannot be
    // read (the callback was pre-empted while writing it) the clock goes on
    // from the last one read. A clock at the loop end that the audio has not
    // wrapped for (it plays past the end: the loop was set behind it) seeks to
    // the loop start; one ahead of what the audio has mixed waits there for it.
    //
    // After Play or a seek the clock waits until the audio reaches its
    // position: one output latency, or, once the block that took the seek has
    // reported, until the audio's count reaches the position's. The first
    // lock after that takes the audio's count at once; from then on the clock
    // is pulled toward the audio by 1 ms per tick.
    void tick();

    // Ends the engine: stops the timer and the stream and releases the
    // devices, then deletes the engine. The pointer is invalid afterwards.
    // Always true.
    bool Close(bool force = false);

    // The audio callback's work for one buffer: live pitch of the input (null
    // on an output-only stream), mix, stretch, clocks, interleaved output.
    // streamTime: the stream's clock when the callback was called, NaN when
    // the stream gives none. The block that takes a seek swaps in the
    // stretcher the seek filled from its new place (or restarts its own), so
    // that nothing mixed before the seek sounds after it; what sounded fades
    // out over its first samples. The loop wraps inside the block, at its
    // end sample. No block stretches more than a normal one.
    static void audioCallback(const float* input, float* output, unsigned long frames, PlaybackState& state,
                              double streamTime = std::numeric_limits<double>::quiet_NaN());

    PlaybackState& playbackState() { return *playback_; }

    static constexpr int timerId = 21;
    static constexpr int tickMilliseconds = 6;

protected:
    // The stream's clock in seconds (0 with no open stream); tests replace it.
    virtual double streamTime();
    // Opens and starts the stream; false when none runs. Tests replace it.
    virtual bool openStream();
    virtual void closeStream();
    // The pause after a channel of a notes-off sweep; tests count them.
    virtual void sweepPause();
    // The callback's latest report; false when it was being rewritten for
    // every try. Tests make it fail.
    virtual bool readTimeline(PlaybackState::Timeline& line);
    void setOutputLatency(double seconds) { outputLatency_ = seconds; }

private:
    void init(std::unique_ptr<MidiPort> midi);
    void shutDown();
    void onTimer(wxTimerEvent& event);
    void startStream();
    void startLatencyWait();
    // Hands a sample position to the callback with a new ticket; with
    // prepare the spare stretcher is filled from there first.
    void requestSeek(double samples, bool prepare, bool fadeOut);
    // The loop as the callback wraps it.
    void publishLoop();
    // Where the audio is at this stream time, as a count of the latest seek
    // (seconds), once the block of that seek has reported (NaN on a stream
    // that gives no time).
    bool audioCount(double now, double& seconds) const;
    // The callback's report for the latest seek: the last one read; one with
    // only the seek's origin while none has come.
    const PlaybackState::Timeline& timeline();
    void sendMidiEvents();
    // The sweep of notesOff, with the pause after each channel or without.
    void switchOffSounding(bool pause);
    bool sendMessage(const std::vector<unsigned char>& message);
    void reportMissingMidiPort();

    Project* project_ = nullptr;
    int state_ = Stopped;
    bool portAudioOk_ = false;
    bool midiOk_ = false;
    bool loopOn_ = false;
    double loopStart_ = 0.0;
    double loopEnd_ = 0.0;
    double outputLatency_ = 0.0;   // seconds; 0 until a stream has opened
    std::unique_ptr<MidiPort> midiOut_;
    std::uint8_t midiPort_ = 0;
    wxTimer timer_;
    double latencyCountdown_ = 0.0;
    double lastStreamTime_ = 0.0;
    // Scheduler time up to which MIDI events have been sent: a clock pulled
    // back by the lock to the audio must not send them again.
    double sentUntil_ = 0.0;
    std::uint32_t seekTicket_ = 0;
    // The clock has not been set to the audio since the last seek; until it
    // is, the offsets the callback reports are against a clock that waited.
    bool lockPending_ = true;
    std::uint32_t clockEpoch_ = 0;
    // The clock as a count of the latest seek (seconds): from its origin,
    // the project sample the mixing began at.
    double clockCount_ = 0.0;
    std::int64_t seekOrigin_ = 0;
    // The seek's position as a count: the wait ends when the audio is there.
    double targetCount_ = 0.0;
    // The audio's loop wraps since the latest seek that the clock has
    // followed, and the count of the last: the pull never takes it back
    // over one.
    std::uint64_t wrapsTaken_ = 0;
    double wrapFloor_ = 0.0;
    std::uint64_t loopWraps_ = 0;
    // The last report read of the latest seek.
    PlaybackState::Timeline report_;
    int inputDevice_ = -1;
    int outputDevice_ = -1;
    void* stream_ = nullptr;       // PaStream
    bool streamHasInput_ = false;
    std::array<std::array<std::uint8_t, 128>, 16> sounding_{};
    bool sendFailing_ = false;
    // The warning Play gave last about a missing port; null since a port
    // was open.
    const char* missingPortReported_ = nullptr;
    int sweepPauseMs_ = 10;
    EventSource eventSource_;
    std::unique_ptr<PlaybackState> playback_;

    bool closed_ = false;

    static Sequencer* current_;

    wxDECLARE_EVENT_TABLE();
};
