#pragma once
// The test's own JACK client: one audio input and one MIDI input, recorded on
// the server's one frame clock. The audio input keeps the frame of every
// click (a sample above the threshold after at least 0.2 s of quiet), the
// MIDI input the frame and bytes of every note on and note off, and, in a
// list of their own, of every channel message in the order it arrived.
//
// A server that does not wait for its clients (one started without --sync)
// goes on without a client a starved machine has held up: what reached the
// recorder's ports in that period is lost. The recorder counts the periods
// it did not see, so that a test can tell a gap in its recording from a
// fault of what it records.

#include "playback/tests/JackClient.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

namespace playbacktest {

class JackRecorder {
public:
    struct Note {
        std::uint32_t frame;
        unsigned char status, pitch, velocity;
    };
    // A channel message of one or two data bytes (the second 0 when there
    // is none: a program change).
    struct Message {
        std::uint32_t frame;
        unsigned char status, data1, data2;
    };
    static constexpr int capacity = 4096;

    JackRecorder()
    {
        client = openTestClient("korbelt-recorder");
        if (!client)
            return;
        audioIn = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        midiIn = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackRecorder::process, this);
        jack_activate(client);
    }
    ~JackRecorder()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }

    bool ok() const { return client && audioIn && midiIn; }
    std::string audioPortName() const { return jack_port_name(audioIn); }
    std::string midiPortName() const { return jack_port_name(midiIn); }
    // The server puts a new connection in place at its next period; MIDI
    // sent before that is lost.
    bool midiConnected() const { return midiIn && jack_port_connected(midiIn) > 0; }
    std::uint32_t now() const { return jack_frame_time(client); }
    std::uint32_t sampleRate() const { return jack_get_sample_rate(client); }
    std::uint32_t period() const { return jack_get_buffer_size(client); }

    // Connects the first output port whose full name matches the pattern to
    // our audio input. (PortAudio numbers its ports on from stream to stream:
    // out_0 and out_1 for the first, out_2 and out_3 for the next; the first
    // match is the left channel of the open stream.)
    bool connectAudioFrom(const std::string& pattern)
    {
        const char** ports = jack_get_ports(client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (!ports || !ports[0]) {
            if (ports)
                jack_free(ports);
            return false;
        }
        const int result = jack_connect(client, ports[0], jack_port_name(audioIn));
        jack_free(ports);
        return result == 0 || result == EEXIST;
    }

    // Connects two ports of other clients: the first output matching one
    // pattern to the first input matching the other.
    bool connectPorts(const std::string& fromPattern, const std::string& toPattern)
    {
        const char** from = jack_get_ports(client, fromPattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        const char** to = jack_get_ports(client, toPattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
        int result = -1;
        if (from && from[0] && to && to[0])
            result = jack_connect(client, from[0], to[0]);
        if (from)
            jack_free(from);
        if (to)
            jack_free(to);
        return result == 0 || result == EEXIST;
    }

    void reset()
    {
        clickCount = 0;
        noteCount = 0;
        messageCount = 0;
        peakLevel = 0.0f;
        missedCount = 0;
    }

    int clicks() const { return clickCount.load(); }
    std::uint32_t click(int i) const { return clickFrames[i]; }
    int notes() const { return noteCount.load(); }
    const Note& note(int i) const { return noteList[i]; }
    int messages() const { return messageCount.load(); }
    const Message& message(int i) const { return messageList[i]; }
    float peak() const { return peakLevel.load(); }
    // Periods between the first this client ran and the last whose buffers
    // it never saw.
    int missedPeriods() const { return missedCount.load(); }

    float threshold = 0.05f;

private:
    static int process(jack_nframes_t frames, void* self) { return static_cast<JackRecorder*>(self)->run(frames); }

    int run(jack_nframes_t frames)
    {
        const jack_nframes_t start = jack_last_frame_time(client);
        if (running && start != nextStart)
            missedCount.fetch_add(1, std::memory_order_relaxed);
        running = true;
        nextStart = start + frames;
        const float* audio = static_cast<const float*>(jack_port_get_buffer(audioIn, frames));
        const std::uint32_t quietNeeded = sampleRate() / 5;
        float peakNow = peakLevel.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const float level = std::fabs(audio[i]);
            peakNow = std::max(peakNow, level);
            if (level > threshold) {
                const int n = clickCount.load(std::memory_order_relaxed);
                if (quiet >= quietNeeded && n < capacity) {
                    clickFrames[n] = start + i;
                    clickCount.store(n + 1, std::memory_order_release);
                }
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        peakLevel.store(peakNow, std::memory_order_relaxed);
        void* midi = jack_port_get_buffer(midiIn, frames);
        const jack_nframes_t events = jack_midi_get_event_count(midi);
        for (jack_nframes_t e = 0; e < events; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, midi, e) != 0 || event.size < 2)
                continue;
            const int m = messageCount.load(std::memory_order_relaxed);
            if (m < capacity) {
                messageList[m] = {start + event.time, event.buffer[0], event.buffer[1],
                                  event.size > 2 ? event.buffer[2] : static_cast<unsigned char>(0)};
                messageCount.store(m + 1, std::memory_order_release);
            }
            if (event.size < 3)
                continue;
            const unsigned char kind = event.buffer[0] & 0xf0;
            if (kind != 0x90 && kind != 0x80)
                continue;
            const int n = noteCount.load(std::memory_order_relaxed);
            if (n < capacity) {
                noteList[n] = {start + event.time, event.buffer[0], event.buffer[1], event.buffer[2]};
                noteCount.store(n + 1, std::memory_order_release);
            }
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* audioIn = nullptr;
    jack_port_t* midiIn = nullptr;
    std::uint32_t quiet = 0;
    bool running = false;              // process thread only
    jack_nframes_t nextStart = 0;      // process thread only
    std::array<std::uint32_t, capacity> clickFrames{};
    std::array<Note, capacity> noteList{};
    std::array<Message, capacity> messageList{};
    std::atomic<int> clickCount{0};
    std::atomic<int> noteCount{0};
    std::atomic<int> messageCount{0};
    std::atomic<float> peakLevel{0.0f};
    std::atomic<int> missedCount{0};
};

} // namespace playbacktest
