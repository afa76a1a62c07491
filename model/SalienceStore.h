#pragma once
// What the model and the views know of an audio data track's pitch-salience
// store. The store itself (Storage) belongs to the analysis engine, which the
// model must not include: the analysis library registers a factory here
// (Storage::registerFactory) and AudioDataTrack builds its store through it.
// Without a registered factory tracks have no store (model tests, tools).
//
// Threads: every operation runs on the GUI thread. A store computes on a
// worker of its own; it asks for a repaint through the repaint handler, on the
// GUI thread, whenever new rows may be shown (at most about ten times a second
// while it computes, and once when a run ends).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioDataTrack;

class SalienceStore {
public:
    virtual ~SalienceStore() = default;

    // Pixels of the salience between times t0 and t1 (seconds, left to right)
    // and frequencies fLow and fHigh (Hz, bottom to top), as rows of 8-bit
    // red, green, blue triples, top row first: max(width, 1) x max(height, 1)
    // pixels, black where nothing is known. The first call starts the first
    // calculation.
    virtual void render(double t0, double t1, double fLow, double fHigh, int width, int height,
                        std::vector<std::uint8_t>& rgb) = 0;
    // Store the value and make sure a calculation with it follows.
    virtual void setNegWeight(double value) = 0;
    virtual void setGain(double value) = 0;

    virtual double getNegWeight() const = 0;
    virtual double getGain() const = 0;
    // A worker runs (or a restart follows the running one).
    virtual bool isCalculating() const = 0;
    // At least one calculation has completed.
    virtual bool isFinished() const = 0;
    // Changes whenever a render could give another picture (rows arrived, the
    // matrix was made anew); an unchanged number with unchanged arguments
    // gives the same pixels, so a view may keep its last picture.
    virtual unsigned long getVersion() const = 0;

    using Factory = std::function<std::unique_ptr<SalienceStore>(AudioDataTrack& track)>;
    // Installs the factory (an empty one removes it).
    static void setFactory(Factory factory);
    // A new store for track, null when no factory is installed.
    static std::unique_ptr<SalienceStore> make(AudioDataTrack& track);

    using RepaintHandler = std::function<void(SalienceStore& store)>;
    // The main window installs the handler that repaints the views showing a
    // store, and removes it (empty handler) before it goes.
    static void setRepaintHandler(RepaintHandler handler);
    // Stores call it on the GUI thread; without a handler it does nothing.
    static void requestRepaint(SalienceStore& store);
};
