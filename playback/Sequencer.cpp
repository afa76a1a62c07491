#include "playback/Sequencer.h"

#include "model/Project.h"
#include "playback/PlaybackRate.h"
#include "playback/RtMidiPort.h"
#include "playback/YinPitch.h"

#include <portaudio.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

Sequencer* Sequencer::current_ = nullptr;

wxBEGIN_EVENT_TABLE(Sequencer, wxEvtHandler)
    EVT_TIMER(Sequencer::timerId, Sequencer::onTimer)
wxEND_EVENT_TABLE()

namespace {

constexpr double streamSampleRate = 44100.0;
// Live pitch: window, lowest and highest frequency searched.
constexpr int yinWindow = 1023;
constexpr int yinLowest = 220;
constexpr int yinHighest = 2200;

int portAudioCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags, void* user)
{
    // A host that leaves the time at 0 gives none.
    const double now = time && time->currentTime > 0.0 ? time->currentTime : std::nan("");
    Sequencer::audioCallback(static_cast<const float*>(input), static_cast<float*>(output), frames,
                             *static_cast<PlaybackState*>(user), now);
    return paContinue;
}

} // namespace

Sequencer::Sequencer() : timer_(this, timerId)
{
    std::unique_ptr<MidiPort> midi;
    try {
        midi = std::make_unique<RtMidiPort>();
    } catch (const std::exception& e) {
        wxLogError("%s", e.what());
    }
    init(std::move(midi));
}

Sequencer::Sequencer(std::unique_ptr<MidiPort> midi) : timer_(this, timerId)
{
    init(std::move(midi));
}

void Sequencer::init(std::unique_ptr<MidiPort> midi)
{
    state_ = Stopped;
    current_ = this;
    PaError error = Pa_Initialize();
    // A JACK server refuses a new client now and then while the previous
    // engine's client is still being removed (a project closed and another
    // made at once); PortAudio then lists no JACK device. Asking again a
    // moment later finds it.
    for (int attempt = 1; error == paNoError && Pa_GetDefaultOutputDevice() == paNoDevice && attempt < 3;
         ++attempt) {
        Pa_Terminate();
        wxLogMessage("Sequencer: no output device yet, asking the audio system again (%i).", attempt);
        wxMilliSleep(100 * attempt);
        error = Pa_Initialize();
    }
    if (error != paNoError) {
        wxLogError("Portaudio initialization failed. Audio output not available.");
        inputDevice_ = outputDevice_ = -1;
    } else {
        portAudioOk_ = true;
        selectDefaultDevices();
    }

    state_ = Initialised;
    playback_ = std::make_unique<PlaybackState>();
    lastStreamTime_ = 0.0;

    midiOut_ = std::move(midi);
    if (!midiOut_)
        return;
    unsigned count = 0;
    try {
        count = midiOut_->portCount();
    } catch (const std::exception& e) {
        wxLogError("%s", e.what());
        return;
    }
    wxLogMessage("Autoselecting first available MIDI output:");
    for (unsigned i = 0; i < count; ++i) {
        try {
            wxLogMessage("MIDI output %u: %s <- trying next", i, wxString::FromUTF8(midiOut_->portName(i)));
            midiOut_->openPort(i);
            midiOk_ = true;
            midiPort_ = static_cast<std::uint8_t>(i);
            break;
        } catch (const std::exception& e) {
            wxLogError("Port open failed: %s", wxString::FromUTF8(e.what()));
            if (i + 1 == count) {
                wxLogError("MIDI initialization failed. MIDI not available.");
                midiOk_ = false;
                return;
            }
        }
    }
    wxLogMessage("MIDI initialization ok.");
    sounding_ = {};
}

Sequencer::~Sequencer()
{
    if (!closed_)
        shutDown();
}

Sequencer* Sequencer::getCurrent()
{
    return current_;
}

void Sequencer::setProject(Project* project)
{
    project_ = project;
    playback_->project.store(project);
    if (project_)
        project_->setSampleRate(44100);
}

// ---------------------------------------------------------------------------
// Transport

void Sequencer::play()
{
    if (state_ == Playing) {
        wxLogError("Sequencer::play called but sequencer already in play state.");
        return;
    }
    if (state_ == Waiting)
        return;
    reportMissingMidiPort();
    // The first block of the stream starts from a stretcher filled afresh,
    // and its report is the one the clock waits for.
    requestSeek(playback_->position(), true, false);
    startStream();
    startLatencyWait();
}

void Sequencer::pause()
{
    state_ = Stopped;
    closeStream();
    notesOff();
    seek(getTime());
}

void Sequencer::stop()
{
    pause();
}

void Sequencer::seek(double seconds)
{
    playback_->time.store(seconds);
    sentUntil_ = seconds;
    if (project_) {
        project_->setPlayPosition(seconds, -1);
        // Past the project's end the project has already sought back to 0
        // and stopped; this seek's position would undo that.
        if (playback_->time.load() != seconds)
            return;
    }
    // While a stream runs the new place is prepared here, not in its block.
    requestSeek(seconds * playback_->sampleRate, state_ == Playing || state_ == Waiting, true);
    if (state_ == Playing)
        startLatencyWait();
    notesOff();
}

void Sequencer::setRate(double rate)
{
    const double clamped = PlaybackRate::clamp(rate);
    if (clamped != rate)
        wxLogMessage("Sequencer: rate %g is outside %g to %g; playing at %g.", rate, PlaybackRate::minimum,
                     PlaybackRate::maximum, clamped);
    rate = clamped;
    playback_->rate.store(static_cast<float>((rate > 0.95 && rate < 1.05) ? 1.0 : rate));
}

void Sequencer::setLoop(double start, double end)
{
    if (start > end)
        std::swap(start, end);
    if (!(end > start)) {
        wxLogMessage("Sequencer: empty loop %g to %g refused.", start, end);
        return;
    }
    loopOn_ = true;
    loopStart_ = start;
    loopEnd_ = end;
    publishLoop();
}

void Sequencer::clearLoop()
{
    loopOn_ = false;
    publishLoop();
}

void Sequencer::publishLoop()
{
    const double rate = playback_->sampleRate;
    const auto sample = [rate](double seconds) {
        return static_cast<std::uint32_t>(std::clamp(seconds * rate, 0.0, 4294967295.0));
    };
    const std::uint32_t start = sample(loopStart_), end = sample(loopEnd_);
    playback_->loop.store(loopOn_ && end > start ? PlaybackState::packLoop(start, end) : 0);
}

void Sequencer::setPitchDetection(bool on)
{
    playback_->pitchDetection.store(on);
}

void Sequencer::setYinThreshold(float threshold)
{
    playback_->yinThreshold.store(threshold);
}

void Sequencer::requestSeek(double samples, bool prepare, bool fadeOut)
{
    seekTicket_ = (seekTicket_ + 1) & 0x7fffffffu;
    const double largest = 4294967295.0;
    const std::uint32_t position = samples > 0 ? static_cast<std::uint32_t>(std::min(samples, largest)) : 0;
    lockPending_ = true;
    wrapsTaken_ = 0;
    seekOrigin_ = playback_->requestSeek(seekTicket_, position, prepare, fadeOut);
    const double sampleRate = playback_->sampleRate;
    targetCount_ = (static_cast<double>(position) - static_cast<double>(seekOrigin_)) / sampleRate;
    clockCount_ = targetCount_;
    wrapFloor_ = -std::numeric_limits<double>::infinity();
    playback_->clockCount.store(clockCount_);
    report_ = PlaybackState::Timeline();
    report_.ticket = seekTicket_;
    report_.origin = seekOrigin_;
}

bool Sequencer::readTimeline(PlaybackState::Timeline& line)
{
    return playback_->readTimeline(line);
}

// A report that cannot be read leaves the one read before, which holds every
// wrap the clock has taken: the clock goes on from it. (One of no wraps would
// put the clock where the audio would be had it never wrapped.)
const PlaybackState::Timeline& Sequencer::timeline()
{
    PlaybackState::Timeline line;
    if (playback_->reportedSeek.load() == seekTicket_ && readTimeline(line) && line.ticket == seekTicket_)
        report_ = line;
    return report_;
}

bool Sequencer::audioCount(double now, double& seconds) const
{
    if (playback_->reportedSeek.load() != seekTicket_)
        return false;
    // NaN when the stream gives no time.
    seconds = playback_->audioOrigin.load() + (now - outputLatency_) * playback_->rate.load();
    return true;
}

void Sequencer::startLatencyWait()
{
    latencyCountdown_ = outputLatency_;
    lastStreamTime_ = streamTime();
    state_ = Waiting;
}

// ---------------------------------------------------------------------------
// Devices and stream

void Sequencer::selectDefaultDevices()
{
    wxLogMessage("%i drivers found", static_cast<int>(Pa_GetDeviceCount()));
    outputDevice_ = Pa_GetDefaultOutputDevice();
    inputDevice_ = Pa_GetDefaultInputDevice();
    if (outputDevice_ == paNoDevice)
        wxLogError("No default output device found. Try setting it manually");
}

void Sequencer::setDevices(int input, int output)
{
    stop();
    state_ = Stopped;
    inputDevice_ = input;
    outputDevice_ = output;
}

void Sequencer::renewStretcher()
{
    stop();
    wxLogMessage("Stretcher renewed.");
    playback_->stretcher = std::make_unique<TimeStretcher>(PlaybackState::blockSize);
}

void Sequencer::clearBuffers()
{
    std::fill(playback_->scratchLeft.begin(), playback_->scratchLeft.end(), 0.0f);
    std::fill(playback_->scratchRight.begin(), playback_->scratchRight.end(), 0.0f);
}

void Sequencer::startStream()
{
    if (openStream())
        timer_.Start(tickMilliseconds, wxTIMER_CONTINUOUS);
}

bool Sequencer::openStream()
{
    if (outputDevice_ == -1)
        wxLogError("SEQUENCER: Stream start failed: No audio device selected.");
    const PaDeviceInfo* info = portAudioOk_ && outputDevice_ >= 0 ? Pa_GetDeviceInfo(outputDevice_) : nullptr;
    if (!info) {
        wxLogError("SEQUENCER: No device info available.");
        return false;
    }
    PaStreamParameters output{};
    output.device = outputDevice_;
    output.channelCount = 2;
    output.sampleFormat = paFloat32;
    output.suggestedLatency = info->defaultHighOutputLatency;
    PaStreamParameters input{};
    input.device = inputDevice_;
    input.channelCount = 1;
    input.sampleFormat = paFloat32;
    input.suggestedLatency = 0.01;

    const PaDeviceInfo* inputInfo = inputDevice_ >= 0 ? Pa_GetDeviceInfo(inputDevice_) : nullptr;
    bool duplex = inputInfo && inputInfo->maxInputChannels >= 1;
    PaStream* stream = nullptr;
    PaError error = paNoError;
    if (duplex) {
        error = Pa_OpenStream(&stream, &input, &output, streamSampleRate, PlaybackState::blockSize, paClipOff,
                              portAudioCallback, playback_.get());
        if (error != paNoError) {
            // Input and output of different host APIs cannot share a stream.
            wxLogMessage("Sequencer: input device %d does not open with output device %d (%s); "
                         "playing without live pitch.", inputDevice_, outputDevice_, Pa_GetErrorText(error));
            duplex = false;
        }
    } else {
        wxLogMessage("Sequencer: no input device; playing without live pitch.");
    }
    if (!duplex)
        error = Pa_OpenStream(&stream, nullptr, &output, streamSampleRate, PlaybackState::blockSize, paClipOff,
                              portAudioCallback, playback_.get());
    if (error != paNoError) {
        // An error, not a message: Play would otherwise silently do nothing.
        wxLogError("SEQUENCER: audio device \"%s\" did not open: %s", wxString::FromUTF8(info->name),
                   Pa_GetErrorText(error));
        return false;
    }
    stream_ = stream;
    streamHasInput_ = duplex;
    const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream);
    outputLatency_ = streamInfo ? streamInfo->outputLatency : 0.0;

    error = Pa_StartStream(stream);
    if (error != paNoError) {
        wxLogError("%s", Pa_GetErrorText(error));
        return true;
    }
    if (!Pa_GetStreamInfo(stream)) {
        wxLogError("SEQUENCER: paStreamInfo returns null");
        return true;
    }
    const PaError stopped = Pa_IsStreamStopped(stream);
    if (stopped == 1)
        wxLogError("SEQUENCER: paStream is stopped though it was started");
    else if (stopped < 0)
        wxLogError("%s", Pa_GetErrorText(stopped));
    return true;
}

void Sequencer::closeStream()
{
    if (!stream_)
        return;
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
    streamHasInput_ = false;
}

double Sequencer::streamTime()
{
    return stream_ ? Pa_GetStreamTime(static_cast<PaStream*>(stream_)) : 0.0;
}

// ---------------------------------------------------------------------------
// Closing

bool Sequencer::Close(bool)
{
    shutDown();
    delete this;
    return true;
}

// In this order: no tick may run on a closed stream or a deleted project,
// the callback must have stopped before the notes go off and PortAudio ends.
void Sequencer::shutDown()
{
    if (closed_)
        return;
    timer_.Stop();
    state_ = Stopped;
    closeStream();
    notesOff();
    if (portAudioOk_) {
        Pa_Terminate();
        portAudioOk_ = false;
    }
    midiOut_.reset();
    midiOk_ = false;
    project_ = nullptr;
    playback_->project.store(nullptr);
    if (current_ == this)
        current_ = nullptr;
    closed_ = true;
}

// ---------------------------------------------------------------------------
// Audio callback

namespace {

// The stretcher that plays from a seek's position: the spare the GUI thread
// filled from there, swapped in, or, when none was handed over, the one in
// place restarted (its output then starts from its first frames). What
// sounded before fades out: the old stretcher's next output, or in bypass
// the old place's next samples.
void takeSeek(PlaybackState& state, std::int64_t oldPosition, std::int64_t position, int n)
{
    TimeStretcher& old = *state.stretcher;
    const int fade = TimeStretcher::fadeLength;
    float* fadeLeft = state.fadeLeft.data();
    float* fadeRight = state.fadeRight.data();
    bool fades = state.fadeAtSeek.load();
    if (fades && !old.peekOutput(fadeLeft, fadeRight, fade)) {
        if (old.getLatency() == 0 && old.bypasses(n)) {
            state.mix(oldPosition, fade, fadeLeft, fadeRight);
            for (int i = 0; i < fade; ++i) {
                fadeLeft[i] *= 0.5f;
                fadeRight[i] *= 0.5f;
            }
        } else {
            fades = false;
        }
    }
    if (state.spareHandedOver.load()) {
        std::swap(state.stretcher, state.spare);
        // The preparation's own wraps of the loop, and a fade-out it began.
        state.callback = state.prepared;
        state.spareHandedOver.store(false);
    } else {
        state.stretcher->restart(n, false);
        state.callback = PlaybackState::LoopCursor();
        state.callback.mixing.origin = position;
    }
    if (fades)
        state.stretcher->fadeFrom(fadeLeft, fadeRight);
}

} // namespace

void Sequencer::audioCallback(const float* input, float* output, unsigned long frames, PlaybackState& state,
                              double streamTime)
{
    const double sampleRate = state.sampleRate;
    if (input && state.pitchDetection.load() &&
        frames >= static_cast<unsigned long>(yinInputLength(yinWindow, yinLowest, sampleRate))) {
        const float threshold = state.yinThreshold.load();
        const YinResult yin = yinPitch(input, yinWindow, yinLowest, yinHighest, threshold, sampleRate);
        if (threshold > yin.aperiodicity)
            state.pitch.store(yin.pitch);
        else
            --state.unvoicedCountdown;
        if (state.unvoicedCountdown == 0) {
            state.unvoicedCountdown = 2;
            state.pitch.store(0.0f);
        }
    }

    const int capacity = static_cast<int>(state.scratchLeft.size());
    const float rate = state.rate.load();
    const int n = std::clamp(PlaybackRate::projectSamples(frames, rate), 0, capacity);
    float* left = state.scratchLeft.data();
    float* right = state.scratchRight.data();
    std::int64_t position = state.samplePosition.load();
    PlaybackState::LoopCursor& cb = state.callback;
    const std::int64_t seek = state.pendingSeek.exchange(-1);
    if (seek >= 0) {
        takeSeek(state, position, PlaybackState::seekPosition(seek), n);
        position = PlaybackState::seekPosition(seek);
        state.callbackTicket = PlaybackState::seekTicket(seek);
    }
    TimeStretcher& stretcher = *state.stretcher;
    const std::int64_t next =
        state.mixLooped(position, n, left, right, cb, state.fadeLeft.data(), state.fadeRight.data(), true);
    const TimeStretcher::Output out = stretcher.process(left, right, n);
    state.samplePosition.store(static_cast<std::uint32_t>(std::max<std::int64_t>(next, 0)));

    // The samples still inside the stretcher were mixed but not yet played.
    // (Counted in bypass too, the rings' leftovers from the last stretch would
    // put the MIDI a quarter of a second late at rate 1, reached by a drift.)
    // Counted from the seek's origin, straight through the wraps: the
    // scheduler finds the position from the wraps reported with it.
    const double audible = (static_cast<double>(cb.mixing.mixed) - stretcher.heldInput()) / sampleRate;
    cb.mixing.ticket = state.callbackTicket;
    state.publishTimeline(cb.mixing);
    const std::uint32_t epoch = state.clockEpoch.load();
    state.clockOffset.store(state.clockCount.load() - audible);
    state.offsetEpoch.store(epoch);
    state.audioOrigin.store(audible - streamTime * rate);
    if (seek >= 0)
        state.reportedSeek.store(PlaybackState::seekTicket(seek));

    const unsigned long produced = std::min<unsigned long>(frames, PlaybackState::blockSize);
    for (unsigned long k = 0; k < produced; ++k) {
        output[2 * k] = out.left[k];
        output[2 * k + 1] = out.right[k];
    }
    std::fill(output + 2 * produced, output + 2 * frames, 0.0f);
    stretcher.clearOutput();
}
