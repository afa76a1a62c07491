#pragma once
// Opening a JACK client of a test's own on the server the tests run with.

#include <jack/jack.h>

#include <chrono>
#include <thread>

namespace playbacktest {

// The client, or null when no server runs. A server that another, busy
// client keeps from answering in time refuses a new client now and then (it
// tells every client of the newcomer first); asked again later, it admits
// it. The attempts span about ten seconds.
inline jack_client_t* openTestClient(const char* name)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        jack_status_t status{};
        if (jack_client_t* client = jack_client_open(name, JackNoStartServer, &status))
            return client;
        if (status & JackServerFailed)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return nullptr;
}

} // namespace playbacktest
