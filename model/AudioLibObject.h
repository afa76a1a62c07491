#pragma once
// One audio channel in memory as signed 16-bit samples, with its name and
// sample rate. The project file holds a small record; the samples go to a raw
// side file (16-bit little-endian, no header) named after the channel in the
// project folder.
//
// Threads: built, loaded, saved and normalized on the GUI thread. The audio
// callback reads samples (through AudioDataTrack::mix) under Project::mixLock,
// so every change of the samples of a store that a project mixes is made
// while holding that lock (append() callers hold it; normalize() takes it).

#include "model/Serializable.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class AudioLibObject : public Serializable {
public:
    explicit AudioLibObject(bool flag);
    ~AudioLibObject() override;

    AudioLibObject(const AudioLibObject&) = delete;
    AudioLibObject& operator=(const AudioLibObject&) = delete;

    // Load factory: a store with flag true, no name and no samples.
    static Serializable* create(std::istream& in);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;

    std::string getName() const { return name; }
    void setName(const std::string& newName) { name = newName; }
    std::uint32_t getSampleRate() const { return sampleRate; }
    void setSampleRate(std::uint32_t rate) { sampleRate = rate; }
    // The number of samples held.
    std::uint32_t getLength() const { return sampleCount; }
    bool getFlag() const { return flag; }

    // Frees any samples held and makes room for n samples, all 0; write
    // position 0. Throws std::bad_alloc when there is no memory for them.
    void allocate(std::uint32_t n);
    // Stores the sample at the write position and advances it; false (and
    // nothing stored) when the store is full.
    bool append(std::int16_t sample)
    {
        if (writePosition >= sampleCount)
            return false;
        samples[writePosition++] = sample;
        return true;
    }
    // Appends up to n samples; returns how many were stored.
    std::uint32_t append(const std::int16_t* source, std::uint32_t n);
    // Writes value into n samples from start on, stopping at the sample count.
    void fill(std::uint32_t start, std::int16_t value, std::uint32_t n);
    // Pointer to the sample at index; count is lowered to what the store holds
    // from there (0 at or past the end). The pointer stays valid until the
    // store is reallocated or destroyed.
    const std::int16_t* getSamples(std::uint32_t index, std::uint32_t& count) const;

    // Scales the samples so the peak lands just below full scale. Takes
    // Project::mixLock of the current project for the change.
    void normalize();

    // The side file's name: the last component of the store's name, so a
    // name can never lead the file out of the project folder.
    std::string sideFileName() const;

    // Loading: the largest sample end any segment asks of this store, so a
    // side file shorter than that is reported. Called by AudioSegment's load.
    void requireLength(std::uint32_t end);

private:
    void scaleToFullScale();
    // Registration pass of a save: renames the store when another store of
    // the save already uses its side file name, or when a file of that name
    // that is not this store's own is in the project folder.
    void takeOwnSideFileName() const;
    bool readSideFile(const std::string& path);
    void reportShortSideFile() const;

    // UTF-8 bytes. Mutable: the registration pass of a save renames a store
    // whose side file name another store of the same save already uses.
    mutable std::string name;
    std::uint32_t writePosition = 0;
    std::uint32_t sampleCount = 0;
    std::uint32_t sampleRate = 0;           // Hz
    bool flag;
    struct FreeSamples {
        void operator()(std::int16_t* memory) const;
    };
    using SampleMemory = std::unique_ptr<std::int16_t[], FreeSamples>;
    // n samples, all 0 when zeroed; null when there is no memory for them.
    static SampleMemory makeSamples(std::uint32_t n, bool zeroed);

    SampleMemory samples;

    // Loading state: whether the side file has been read, whether reading it
    // failed (then saving leaves the old file alone), and the longest range
    // the segments placed on this store ask for.
    bool loaded = false;
    bool sideFileMissing = false;
    std::uint32_t requiredLength = 0;
    // The side file (path, UTF-8) this store was loaded from or last saved
    // to: the one file of the folder that a save may replace under its name.
    mutable std::string ownSideFile;
};
