#pragma once
// Test stand-ins around the salience image: a main window whose MIDI tracks
// count their repaints, and a salience store with a known picture that
// records what reaches it.

#include "app/MainFrame.h"
#include "model/Project.h"
#include "model/SalienceStore.h"
#include "tracks/MidiTrack.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// A MIDI track that counts the repaints asked of it.
class MidiRow : public MidiTrack {
public:
    MidiRow(MidiDataTrack* data, const std::string& trackName) : MidiTrack(data, trackName) {}

    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        MidiTrack::Refresh(eraseBackground, rect);
    }

    int refreshes = 0;
};

// The program's main window, whose MIDI rows count their repaints.
class Frame : public MainFrame {
public:
    Frame() : MainFrame(nullptr, 1, "Korbelt", wxPoint(0, 0), wxSize(1000, 700)) { Show(true); }

    ProjectTrack* addMidiTrack(MidiDataTrack* data, const std::string& name) override
    {
        auto* track = new MidiRow(data, name);
        addTrackRow(track, track->getLabel());
        Project::markCurrentChanged();
        return track;
    }
};

// A store whose picture is a known gradient: pixel (x, y) is
// (x mod 256, y mod 256, 77), or all black before the first render.
class FakeStore : public SalienceStore {
public:
    struct Render {
        double t0, t1, fLow, fHigh;
        int width, height;
    };

    void render(double t0, double t1, double fLow, double fHigh, int width, int height,
                std::vector<std::uint8_t>& rgb) override
    {
        renders.push_back({t0, t1, fLow, fHigh, width, height});
        started = true;
        const int w = std::max(width, 1);
        const int h = std::max(height, 1);
        rgb.assign(static_cast<size_t>(w) * h * 3, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = static_cast<std::uint8_t>(x % 256);
                p[1] = static_cast<std::uint8_t>(y % 256);
                p[2] = 77;
            }
    }
    void setNegWeight(double value) override { negWeights.push_back(value); }
    void setGain(double value) override { gains.push_back(value); }
    double getNegWeight() const override { return negWeights.empty() ? 0.0 : negWeights.back(); }
    double getGain() const override { return gains.empty() ? 1.9 : gains.back(); }
    bool isCalculating() const override { return started; }
    bool isFinished() const override { return false; }
    unsigned long getVersion() const override { return version; }

    std::vector<Render> renders;
    std::vector<double> negWeights;
    std::vector<double> gains;
    unsigned long version = 1;
    bool started = false;
};

// While it lives, audio tracks placed get a FakeStore; the program's own
// factory comes back afterwards (registerFactory of the caller's choice).
class FakeStoreFactory {
public:
    explicit FakeStoreFactory(void (*restore)())
        : restoreFactory(restore)
    {
        SalienceStore::setFactory([](AudioDataTrack&) { return std::unique_ptr<SalienceStore>(new FakeStore); });
    }
    ~FakeStoreFactory() { restoreFactory(); }

private:
    void (*restoreFactory)();
};

} // namespace standin
