// The sequencer's scheduler and MIDI output: the 6 ms tick that drives the
// clock from the stream time and locks it to the audio, the sending of the
// MIDI events of each elapsed window, note previews, program changes and the
// notes-off sweeps, and the choice of the MIDI output port.

#include "playback/MidiPort.h"
#include "playback/Sequencer.h"

#include "model/Project.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The scheduler pulls its clock toward the audio by this much per tick and
// leaves a difference of at most this much alone.
constexpr double clockSlew = 0.001;

} // namespace

void Sequencer::onTimer(wxTimerEvent&)
{
    tick();
}

void Sequencer::tick()
{
    PlaybackState& playback = *playback_;
    const double rate = playback.rate.load();
    if (state_ == Waiting) {
        const double now = streamTime();
        double countdown = latencyCountdown_ - (now - lastStreamTime_);
        lastStreamTime_ = now;
        double audio;
        if (audioCount(now, audio) && !std::isnan(audio)) {
            // The block that took the seek has been handed over: its audio
            // reaches the seek's position this much later, and within one
            // output latency at most. Counted from the seek, not compared as
            // positions: a loop wrap of the audio cannot put it a loop behind.
            countdown = std::min((targetCount_ - audio) / rate, outputLatency_);
        }
        if (!(countdown < 0.0)) {
            latencyCountdown_ = countdown;
            return;
        }
        latencyCountdown_ = 0.0;
        state_ = Playing;
    }
    if (state_ != Playing)
        return;

    playback.previousTime = playback.time.load();
    const double now = streamTime();
    double count = clockCount_ + (now - lastStreamTime_) * rate;

    double audio;
    bool reset = false;
    if (lockPending_) {
        // The first lock after Play or a seek takes the audio's count at
        // once: the clock has run from the seek's position since the wait
        // ended, which put it where the audio is only as far as the wait
        // matched the device. (Pulled 1 ms per tick, a 100 ms error would
        // take 0.6 s to go.) Until the seek's block has reported there is
        // nothing to lock to.
        if (audioCount(now, audio)) {
            // Without a stream time, the pull alone locks the clock.
            if (!std::isnan(audio))
                count = audio;
            lockPending_ = false;
            ++clockEpoch_;
            reset = true;
        }
    } else if (playback.offsetEpoch.load() == clockEpoch_) {
        // The block the callback has just handed over sounds one output
        // latency of wall time later, when the clock has moved on by that
        // latency times the rate: the clock is locked to that point. Offsets
        // taken before the clock was last set are left alone.
        const double error = playback.clockOffset.load() + outputLatency_ * rate;
        if (std::fabs(error) > clockSlew) {
            const double step = error > 0.0 ? -clockSlew : clockSlew;
            count += step;
            playback.nudgeClockOffset(step);
        }
    }
    lastStreamTime_ = now;
    // Pulled back over a wrap it has followed, the clock would play the end
    // of the pass again.
    count = std::max(count, wrapFloor_);

    const PlaybackState::Timeline line = timeline();
    const double sampleRate = playback.sampleRate;
    // The wraps the audio made up to the clock's count, each with the bounds
    // it wrapped at, whatever the loop is now: the events up to the end, the
    // notes of this pass off, and on from the start. A loop shorter than a
    // tick makes several; the passes between them are gone by at once, and
    // their sweeps do not pause (a pause per pass would hold the scheduler up
    // longer than the passes last).
    bool firstSweep = true;
    while (wrapsTaken_ < line.wraps) {
        const PlaybackState::Wrap wrap = line.wrap(wrapsTaken_);
        const double at = static_cast<double>(wrap.at) / sampleRate;
        if (at > count)
            break;
        ++wrapsTaken_;
        ++loopWraps_;
        wrapFloor_ = at;
        playback.time.store(wrap.end / sampleRate);
        sendMidiEvents();
        switchOffSounding(firstSweep);
        firstSweep = false;
        playback.previousTime = wrap.start / sampleRate;
        sentUntil_ = playback.previousTime;
    }
    double time = line.positionAt(count, sampleRate);

    const std::uint32_t loopEndSample = PlaybackState::loopEnd(playback.loop.load());
    if (loopOn_ && time >= loopEnd_) {
        // Where the audio's mixing stands now: short of the loop end it
        // wraps there, at or past it the audio plays on past the end.
        const double mixedTo = line.positionAt(static_cast<double>(line.mixed) / sampleRate, sampleRate);
        if (line.mixed > 0 && mixedTo * sampleRate >= loopEndSample) {
            // The loop was set behind the audio: the loop start is sought as
            // any place.
            seek(loopStart_);
            return;
        }
        if (count * sampleRate > static_cast<double>(line.mixed)) {
            // Ahead of what the audio has mixed: it wraps when it gets to the
            // end, and the clock waits there for its report.
            count -= time - loopEnd_;
            time = loopEnd_;
        }
    }
    clockCount_ = count;
    playback.clockCount.store(count);
    if (time < 0.0)
        time = 0.0;
    playback.time.store(time);
    if (reset)
        playback.clockEpoch.store(clockEpoch_);

    sendMidiEvents();
    if (project_)
        project_->setPlayPosition(time, playback.pitch.load());
}

void Sequencer::sendMidiEvents()
{
    const double end = playback_->time.load();
    // The window chains from the clock, which the lock to the audio may have
    // pulled back below time already sent.
    const double start = std::max(playback_->previousTime, sentUntil_);
    if (!(end > start))
        return;
    std::vector<MidiEvent> events;
    if (eventSource_)
        events = eventSource_(start, end - start);
    else if (project_)
        events = project_->getMidiEvents(start, end - start);
    sentUntil_ = end;
    for (const MidiEvent& event : events) {
        const std::uint8_t channel = event.channel & 0x0f;
        const std::uint8_t pitch = event.pitch & 0x7f;
        switch (event.kind) {
        case MidiEvent::NoteOn:
            sounding_[channel][pitch] = 1;
            sendMessage({static_cast<unsigned char>(0x90 | channel), pitch, event.velocity});
            break;
        case MidiEvent::NoteOff:
            sounding_[channel][pitch] = 0;
            sendMessage({static_cast<unsigned char>(0x80 | channel), pitch, event.velocity});
            break;
        case MidiEvent::ProgramChange:
            sendMessage({static_cast<unsigned char>(0xC0 | channel), event.program});
            break;
        default:
            break;
        }
    }
}

void Sequencer::sendNoteOn(std::uint8_t channel, std::uint8_t velocity, std::uint8_t pitch)
{
    channel &= 0x0f;
    pitch &= 0x7f;
    sounding_[channel][pitch] = 1;
    sendMessage({static_cast<unsigned char>(0x90 | channel), pitch, velocity});
}

void Sequencer::sendProgramChange(std::uint8_t channel, std::uint8_t program)
{
    sendMessage({static_cast<unsigned char>(0xC0 | (channel & 0x0f)), program});
}

// False only when the library refused the message. With no port open the
// message is skipped: there is nothing to play it, and the missing port was
// reported when it went missing.
bool Sequencer::sendMessage(const std::vector<unsigned char>& message)
{
    if (!midiOut_ || !midiOk_)
        return true;
    try {
        midiOut_->send(message);
        sendFailing_ = false;
        return true;
    } catch (const std::exception& e) {
        // Once per run of failures: a refusing port would otherwise log
        // every event of every tick.
        if (!sendFailing_)
            wxLogError("Sequencer: MIDI output failed: %s", wxString::FromUTF8(e.what()));
        sendFailing_ = true;
        return false;
    }
}

void Sequencer::sweepPause()
{
    if (sweepPauseMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sweepPauseMs_));
}

// The pause gives a slow device time to take a channel's note-offs; after a
// channel with nothing to switch off it would only hold up the scheduler,
// which sweeps at every seek and loop wrap (sixteen pauses are 160 ms during
// which no tick runs, and the first notes after a wrap would come that late).
void Sequencer::notesOff()
{
    switchOffSounding(true);
}

void Sequencer::switchOffSounding(bool pause)
{
    for (int channel = 0; channel < 16; ++channel) {
        bool sent = false;
        for (int pitch = 0; pitch < 128; ++pitch) {
            if (!sounding_[channel][pitch])
                continue;
            sounding_[channel][pitch] = 0;
            if (!sendMessage({static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(pitch), 0}))
                return;   // the notes not reached stay marked
            sent = true;
        }
        if (sent && pause)
            sweepPause();
    }
}

void Sequencer::allNotesOff()
{
    for (int channel = 0; channel < 16; ++channel) {
        for (int pitch = 0; pitch < 128; ++pitch)
            if (!sendMessage({static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(pitch), 0}))
                return;
        sweepPause();
    }
}

wxArrayString Sequencer::getMidiOutputNames()
{
    wxArrayString names;
    if (!midiOut_)
        return names;
    try {
        const unsigned count = midiOut_->portCount();
        for (unsigned i = 0; i < count; ++i)
            names.Add(wxString::FromUTF8(midiOut_->portName(i)));
    } catch (const std::exception& e) {
        wxLogError("%s", wxString::FromUTF8(e.what()));
    }
    return names;
}

// A warning, so that the user sees it: the MIDI tracks stay silent while the
// audio plays, and the way out is in Preferences > MIDI. Once while the state
// stays as it is: every Play would otherwise repeat it. A project without MIDI
// tracks has nothing to miss.
void Sequencer::reportMissingMidiPort()
{
    if (midiOk_) {
        missingPortReported_ = nullptr;
        return;
    }
    if (!eventSource_ && !(project_ && project_->hasMidiTracks()))
        return;
    bool listed = false;
    if (midiOut_) {
        try {
            listed = midiOut_->portCount() > 0;
        } catch (const std::exception&) {
            // A count that fails lists nothing to choose.
        }
    }
    const char* message = listed ? MidiPort::noPortChosenMessage : MidiPort::noPortMessage;
    if (message != missingPortReported_)
        wxLogWarning("%s", message);
    missingPortReported_ = message;
}

void Sequencer::selectMidiOutput(std::uint8_t port)
{
    midiPort_ = port;
    if (!midiOut_)
        return;
    if (midiOk_) {
        try {
            midiOut_->closePort();
        } catch (const std::exception& e) {
            wxLogMessage("Sequencer: closing the MIDI port: %s", wxString::FromUTF8(e.what()));
        }
    }
    // No port is open until the new one opens.
    midiOk_ = false;
    try {
        midiOut_->openPort(port);
        midiOk_ = true;
        sendFailing_ = false;
        missingPortReported_ = nullptr;
        // The program changes went to the port open before, or nowhere: the
        // instruments of this one would stay at their defaults (piano).
        if (project_)
            project_->markMidiProgramsUnsent();
    } catch (const std::exception&) {
        wxLogError("Sequencer: MIDI device open failed, please try another.");
    }
}
