#pragma once
// The playback engine of one open project: transport (play, pause, stop,
// seek), the loop range and the playback rate.
//
// Threads: every operation here runs on the GUI thread. This engine opens no
// audio device and no MIDI port yet: Play starts the wait for the output
// latency, and with no stream open that wait never ends, so the engine stays
// "starting" until Stop or Pause, exactly as it behaves on a machine without
// an audio device. The device side (stream, audio callback, scheduler timer,
// MIDI output) plugs in behind startStream() and closeStream().
//
// The engine is an event handler (for its scheduler timer and its close
// request), not a window, so it builds and runs without a display. The main
// window ends it with Close(): the close handler shuts the devices down, and
// the engine deletes itself once the handler has run.
//
// The audio callback (when the stream plugs in) runs on the device's thread and
// must never make it wait. It may:
// - read and write the buffers it was given and buffers made before the stream
//   started (no allocation or freeing, no container that may grow);
// - reach the model only through Project::mixAudio, which try-locks mixLock and
//   leaves the block silent when the GUI thread holds it; it takes no other lock
//   and never waits on one (no lock(), no condition variable, no join, no sleep);
// - hand positions to the GUI thread through atomics only.
// It never logs (wxLog allocates and locks), never touches a window, a track
// window or any wx object, and never throws out of the callback.

#include <wx/event.h>

class Project;

class Sequencer : public wxEvtHandler {
public:
    // Transport states, as the scheduler and the audio side see them.
    enum State { Waiting = 0, Initialised = 1, Stopped = 3, Playing = 4 };

    Sequencer();
    ~Sequencer() override;

    // The engine made last; null once it has been closed.
    static Sequencer* getCurrent();

    // Binds the engine to the project it plays and sets the project's
    // playback sample rate to 44100 Hz.
    void setProject(Project* project);
    Project* getProject() const { return project_; }

    // Starts playback from the play position. While playing it logs an
    // error and changes nothing; while still waiting out the output latency
    // it does nothing.
    void play();
    // Stops playback and keeps the play position.
    void pause();
    // The same effect as pause(); the main window's Stop command seeks to 0
    // afterwards.
    void stop();
    // Moves the play position (seconds), and with it the play cursors of the
    // shown tracks.
    void seek(double seconds);
    // True only while playback runs (not while waiting out the latency).
    bool isPlaying() const { return state_ == Playing; }
    int getState() const { return state_; }

    // The play position in seconds.
    double getTime() const { return time_; }

    // Playback rate factor; anything strictly between 0.95 and 1.05 is
    // stored as exactly 1.
    void setRate(double rate);
    double getRate() const { return rate_; }

    // Asks the engine to close, as a window is asked: the close handler
    // stops playback and releases the devices, then the engine is deleted.
    // The pointer is invalid afterwards. Always true: the engine never vetoes.
    bool Close(bool force = false);

    // Loop range in seconds.
    void setLoop(double start, double end);
    void clearLoop();
    bool isLooping() const { return loopOn_; }
    double getLoopStart() const { return loopStart_; }
    double getLoopEnd() const { return loopEnd_; }

private:
    void onClose(wxCloseEvent& event);
    void startStream();
    void closeStream();
    void startLatencyWait();

    Project* project_ = nullptr;
    int state_ = Stopped;
    double time_ = 0.0;            // seconds: the play position
    unsigned long samplePosition_ = 0; // project sample index of the next audio block
    double rate_ = 1.0;
    bool loopOn_ = false;
    double loopStart_ = 0.0;
    double loopEnd_ = 0.0;
    double outputLatency_ = 0.0;   // seconds; 0 until a stream has opened
    double latencyCountdown_ = 0.0;

    bool closed_ = false;

    static Sequencer* current_;

    wxDECLARE_EVENT_TABLE();
};
