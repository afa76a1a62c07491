#pragma once
// A salience store that computes nothing: it records which track it was made
// for and counts the stores alive, so tests see when the model makes and
// frees them. FakeSalienceFactory installs its factory for one scope.

#include "model/SalienceStore.h"

#include <vector>

class FakeSalienceStore : public SalienceStore {
public:
    explicit FakeSalienceStore(AudioDataTrack& track, double lengthAtBirth) : track(&track), lengthAtBirth(lengthAtBirth)
    {
        ++alive;
    }
    ~FakeSalienceStore() override { --alive; }

    void render(double, double, double, double, int width, int height, std::vector<std::uint8_t>& rgb) override
    {
        rgb.assign(static_cast<std::size_t>(width > 0 ? width : 1) * (height > 0 ? height : 1) * 3, 0);
    }
    void setNegWeight(double value) override { negWeight = value; }
    void setGain(double value) override { gain = value; }
    double getNegWeight() const override { return negWeight; }
    double getGain() const override { return gain; }
    bool isCalculating() const override { return false; }
    bool isFinished() const override { return false; }
    unsigned long getVersion() const override { return 0; }

    AudioDataTrack* track;
    double lengthAtBirth;   // the track's length when the store was made
    double negWeight = 0.0;
    double gain = 1.9;
    static inline int alive = 0;
};

class FakeSalienceFactory {
public:
    FakeSalienceFactory()
    {
        SalienceStore::setFactory([](AudioDataTrack& track) {
            return std::make_unique<FakeSalienceStore>(track, track.getLength());
        });
    }
    ~FakeSalienceFactory() { SalienceStore::setFactory(nullptr); }
    FakeSalienceFactory(const FakeSalienceFactory&) = delete;
    FakeSalienceFactory& operator=(const FakeSalienceFactory&) = delete;
};
