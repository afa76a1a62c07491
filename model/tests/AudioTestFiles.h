#pragma once
// Helpers for the audio tests: a temporary folder, WAV files written with
// libsndfile, and raw file contents.

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korbelt-audio-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sample of channel c at frame f.
using SampleFunction = std::function<std::int16_t(int c, std::int64_t f)>;

inline std::int16_t testSample(int c, std::int64_t f)
{
    // Distinct per channel and frame, covering both signs.
    return static_cast<std::int16_t>((f * 37 + c * 1000) % 60000 - 30000);
}

// Writes a 16-bit PCM WAV file.
inline void writeWav(const std::string& path, int channels, int rate, std::int64_t frames,
                     const SampleFunction& sample = testSample)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> block;
    const std::int64_t blockFrames = 65536;
    for (std::int64_t done = 0; done < frames; done += blockFrames) {
        const std::int64_t n = std::min(blockFrames, frames - done);
        block.resize(static_cast<std::size_t>(n * channels));
        for (std::int64_t f = 0; f < n; ++f)
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(f * channels + c)] = sample(c, done + f);
        ASSERT_EQ(sf_writef_short(file, block.data(), n), n);
    }
    sf_close(file);
}

// The samples writeWav wrote for channel c, frame by frame.
inline std::vector<std::int16_t> expectedChannel(int c, std::int64_t frames)
{
    std::vector<std::int16_t> samples;
    for (std::int64_t f = 0; f < frames; ++f)
        samples.push_back(testSample(c, f));
    return samples;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Raw 16-bit little-endian samples.
inline std::string littleEndian(const std::vector<std::int16_t>& samples)
{
    std::string bytes;
    for (std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<char>(u & 0xff));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

} // namespace audiotest
