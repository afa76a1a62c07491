/*
 * Wraps one RtMidiOut, made on the first API that opens (ALSA, then JACK), and forwards port
 * listing, opening, closing and sending to it, with guarded turning RtMidi's errors into
 * std::runtime_error. Every method dereferences out, which only a constructor that returned has
 * set.
 */
#include "playback/RtMidiPort.h"

#include <rtmidi/RtMidi.h>

#include <stdexcept>

namespace {

// Runs f, turning the library's error into std::runtime_error.
template <typename F>
auto guarded(F f) -> decltype(f())
{
    try {
        // Returning a void call is allowed, so void lambdas pass through guarded as well.
        return f();
    } catch (const RtMidiError& e) {
        throw std::runtime_error(e.getMessage());
    }
}

} // namespace

RtMidiPort::RtMidiPort()
{
    std::string failures;
    for (RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        try {
            out = std::make_unique<RtMidiOut>(api, "Korbelt");
            return;
        } catch (const RtMidiError& e) {
            // Each API's failure is kept, so the final error names both.
            failures += e.getMessage() + " ";
        }
    }
    throw std::runtime_error("no MIDI output API available: " + failures);
}

RtMidiPort::~RtMidiPort() = default;

unsigned RtMidiPort::portCount()
{
    return guarded([this] { return out->getPortCount(); });
}

std::string RtMidiPort::portName(unsigned port)
{
    return guarded([this, port] { return out->getPortName(port); });
}

void RtMidiPort::openPort(unsigned port)
{
    guarded([this, port] { out->openPort(port, "Korbelt MIDI out"); });
    // An open that fails without throwing still becomes an error here.
    if (!out->isPortOpen())
        throw std::runtime_error("MIDI port " + std::to_string(port) + " did not open");
}

void RtMidiPort::closePort()
{
    guarded([this] { out->closePort(); });
}

void RtMidiPort::send(const std::vector<unsigned char>& message)
{
    if (!out->isPortOpen())
        throw std::runtime_error("no MIDI output port open");
    guarded([this, &message] { out->sendMessage(&message); });
}

std::string RtMidiPort::apiName() const
{
    // Any API but ALSA reads as "JACK", the only other one the constructor tries.
    return out->getCurrentApi() == RtMidi::LINUX_ALSA ? "ALSA" : "JACK";
}
