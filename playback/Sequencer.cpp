#include "playback/Sequencer.h"

#include "model/Project.h"

#include <wx/log.h>

Sequencer* Sequencer::current_ = nullptr;

wxBEGIN_EVENT_TABLE(Sequencer, wxEvtHandler)
    EVT_CLOSE(Sequencer::onClose)
wxEND_EVENT_TABLE()

Sequencer::Sequencer()
{
    state_ = Stopped;
    current_ = this;
    // Device set-up (audio library, default devices, first MIDI port) goes
    // here; until it exists the engine is initialised without devices.
    state_ = Initialised;
}

Sequencer::~Sequencer()
{
    if (current_ == this)
        current_ = nullptr;
}

Sequencer* Sequencer::getCurrent()
{
    return current_;
}

void Sequencer::setProject(Project* project)
{
    project_ = project;
    if (project_)
        project_->setSampleRate(44100);
}

void Sequencer::play()
{
    if (state_ == Playing) {
        wxLogError("Sequencer::play called but sequencer already in play state.");
        return;
    }
    if (state_ == Waiting)
        return;
    startStream();
    startLatencyWait();
}

void Sequencer::pause()
{
    state_ = Stopped;
    closeStream();
    seek(time_);
}

void Sequencer::stop()
{
    pause();
}

void Sequencer::seek(double seconds)
{
    time_ = seconds;
    if (project_)
        project_->setPlayPosition(seconds, -1);
    samplePosition_ = seconds > 0 ? static_cast<unsigned long>(seconds * 44100.0) : 0;
    if (state_ == Playing)
        startLatencyWait();
}

void Sequencer::setRate(double rate)
{
    rate_ = (rate > 0.95 && rate < 1.05) ? 1.0 : rate;
}

void Sequencer::setLoop(double start, double end)
{
    loopOn_ = true;
    loopStart_ = start;
    loopEnd_ = end;
}

void Sequencer::clearLoop()
{
    loopOn_ = false;
}

// Opens and starts the audio stream. No device is opened yet, so no stream
// runs and the latency wait that follows does not end: the engine stays
// "starting" until Stop or Pause, as on a machine without an audio device.
void Sequencer::startStream()
{
    wxLogVerbose("Sequencer: no audio output in this build, playback waits.");
}

void Sequencer::closeStream() {}

void Sequencer::startLatencyWait()
{
    latencyCountdown_ = outputLatency_;
    state_ = Waiting;
}

bool Sequencer::Close(bool force)
{
    wxCloseEvent event(wxEVT_CLOSE_WINDOW);
    event.SetEventObject(this);
    event.SetCanVeto(!force);
    ProcessEvent(event);
    // Deleted here, after its handler has returned, not inside it.
    if (closed_)
        delete this;
    return true;
}

void Sequencer::onClose(wxCloseEvent&)
{
    closeStream();
    state_ = Stopped;
    project_ = nullptr;
    if (current_ == this)
        current_ = nullptr;
    closed_ = true;
}
