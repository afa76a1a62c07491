#include "model/AudioLibObject.h"

#include "model/AtomicFile.h"
#include "model/MixLock.h"
#include "model/ProjectHost.h"
#include "model/SampleRate.h"
#include "model/Serialize.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

namespace fs = std::filesystem;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool hostIsLittleEndian = false;
#else
constexpr bool hostIsLittleEndian = true;
#endif

void swapBytes(std::int16_t* values, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const auto u = static_cast<std::uint16_t>(values[i]);
        values[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
    }
}

std::string lastComponent(const std::string& path)
{
    // Both separators: a project written on another system may hold either.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool usableFileName(const std::string& fileName)
{
    return !fileName.empty() && fileName != "." && fileName != "..";
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string projectDir()
{
    ProjectHost* host = ProjectHost::getMain();
    return host ? host->getProjectDir() : std::string();
}

std::string joinPath(const std::string& dir, const std::string& fileName)
{
    if (dir.empty())
        return fileName;
    if (dir.back() == '/')
        return dir + fileName;
    return dir + '/' + fileName;
}

wxString fromUtf8(const std::string& text)
{
    wxString converted = wxString::FromUTF8(text.c_str());
    if (converted.empty() && !text.empty())
        converted = wxString::From8BitData(text.c_str());
    return converted;
}

// Writes n samples as 16-bit little-endian values.
void writeSamples(std::ostream& out, const std::int16_t* samples, std::size_t n)
{
    if (hostIsLittleEndian) {
        out.write(reinterpret_cast<const char*>(samples), static_cast<std::streamsize>(n * sizeof(std::int16_t)));
        return;
    }
    std::vector<std::int16_t> block;
    const std::size_t blockSize = 65536;
    for (std::size_t done = 0; done < n && out; done += blockSize) {
        const std::size_t count = std::min(blockSize, n - done);
        block.assign(samples + done, samples + done + count);
        swapBytes(block.data(), count);
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(count * sizeof(std::int16_t)));
    }
}

} // namespace

AudioLibObject::AudioLibObject(bool flag)
    : flag(flag)
{
}

AudioLibObject::~AudioLibObject() = default;

Serializable* AudioLibObject::create(std::istream& in)
{
    return Serialize::enterCreated(new AudioLibObject(true), in);
}

void AudioLibObject::FreeSamples::operator()(std::int16_t* memory) const
{
    std::free(memory);
}

AudioLibObject::SampleMemory AudioLibObject::makeSamples(std::uint32_t n, bool zeroed)
{
    const std::size_t bytes = std::max<std::size_t>(1, std::size_t(n) * sizeof(std::int16_t));
    // calloc hands out large blocks as fresh zero pages, with no pass over them.
    void* memory = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!memory)
        return nullptr;
    // Recordings take hundreds of megabytes: huge pages cut the page faults
    // of filling them (where the system gives them on request).
    const std::size_t page = 4096;
    const auto first = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) / page * page;
    const auto last = (reinterpret_cast<std::uintptr_t>(memory) + bytes) / page * page;
    if (bytes >= (std::size_t(4) << 20) && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return SampleMemory(static_cast<std::int16_t*>(memory));
}

void AudioLibObject::allocate(std::uint32_t n)
{
    samples.reset();
    sampleCount = 0;
    writePosition = 0;
    // Zero-filled: a file shorter than its header announces leaves silence,
    // not whatever the memory held.
    samples = makeSamples(n, true);
    if (!samples)
        throw std::bad_alloc();
    sampleCount = n;
}

std::uint32_t AudioLibObject::append(const std::int16_t* source, std::uint32_t n)
{
    const std::uint32_t room = sampleCount - writePosition;
    const std::uint32_t count = std::min(n, room);
    if (count > 0)
        std::memcpy(samples.get() + writePosition, source, count * sizeof(std::int16_t));
    writePosition += count;
    return count;
}

void AudioLibObject::fill(std::uint32_t start, std::int16_t value, std::uint32_t n)
{
    if (start >= sampleCount)
        return;
    const std::uint32_t count = std::min(n, sampleCount - start);
    std::fill(samples.get() + start, samples.get() + start + count, value);
}

const std::int16_t* AudioLibObject::getSamples(std::uint32_t index, std::uint32_t& count) const
{
    if (index >= sampleCount) {
        count = 0;
        return samples.get() + sampleCount;
    }
    count = std::min(count, sampleCount - index);
    return samples.get() + index;
}

void AudioLibObject::normalize()
{
    wxLogMessage(_("Normalizing audio"));
    auto lock = lockCurrentMix();
    scaleToFullScale();
}

void AudioLibObject::scaleToFullScale()
{
    std::uint32_t peak = 0;
    for (std::uint32_t i = 0; i < sampleCount; ++i)
        peak = std::max<std::uint32_t>(peak, static_cast<std::uint32_t>(std::abs(int(samples[i]))));
    // All silent (or empty): nothing to scale, and 32767 / 0 has no meaning.
    if (peak == 0)
        return;
    const long double factor = 32767.0L / peak - 0.001L;
    for (std::uint32_t i = 0; i < sampleCount; ++i)
        samples[i] = static_cast<std::int16_t>(std::trunc(samples[i] * factor));
}

std::string AudioLibObject::sideFileName() const
{
    return lastComponent(name);
}

void AudioLibObject::requireLength(std::uint32_t end)
{
    requiredLength = std::max(requiredLength, end);
    // Normally the side file is read after the segments that use it (the
    // store's record follows theirs); a file edited by hand may differ.
    if (loaded && !sideFileMissing && sampleCount < end)
        reportShortSideFile();
}

void AudioLibObject::takeOwnSideFileName() const
{
    // Each store needs a side file of its own: two channels named alike (the
    // same file imported twice, or names differing only in case on a
    // case-insensitive disk) would otherwise write one file, and a reload
    // would give both the same samples.
    std::set<std::string> taken;
    for (const auto& entry : oidMap)
        if (auto* other = dynamic_cast<const AudioLibObject*>(entry.first); other && other != this)
            taken.insert(lowerAscii(other->sideFileName()));
    // Nor may it replace a file of the folder that this store did not load or
    // save: another project saved there holds its samples in files named after
    // its channels, and two recordings of one file name would share them. A
    // store whose samples failed to load writes nothing and keeps its name.
    const std::string dir = projectDir();
    const auto usedElsewhere = [&](const std::string& fileName) {
        if (taken.count(lowerAscii(fileName)) != 0)
            return true;
        if (sideFileMissing)
            return false;
        const fs::path candidate = fs::path(joinPath(dir, fileName));
        std::error_code error;
        if (!fs::exists(candidate, error))
            return false;
        return ownSideFile.empty() || !fs::equivalent(candidate, fs::path(ownSideFile), error);
    };
    std::string base = usableFileName(sideFileName()) ? name : std::string("audio");
    std::string unique = base;
    for (int k = 2; usedElsewhere(lastComponent(unique)); ++k)
        unique = base + "_" + std::to_string(k);
    if (unique != name) {
        wxLogMessage("AudioLibObject::serialize channel \"%s\" saved as \"%s\" so its sample file is its own.",
                     fromUtf8(name), fromUtf8(unique));
        name = unique;
    }
}

// The file opened: it is short, and the message says so in one visible line.
void AudioLibObject::reportShortSideFile() const
{
    wxLogError("AudioLibObject::serialize the audio data file \"%s\" is too short: it holds %u samples, its "
               "segments use %u; the rest stays silent.",
               fromUtf8(joinPath(projectDir(), sideFileName())), unsigned(sampleCount), unsigned(requiredLength));
}

void AudioLibObject::serialize(std::ostream& out) const
{
    if (!Serialize::beginRecord(this, "AudioLibObject", out, [this] { takeOwnSideFileName(); }))
        return;
    Serialize::writeInt(static_cast<int>(sampleRate), out);
    Serialize::writeBool(flag, out);
    Serialize::writeString(name, out);
    out << '\n';

    const std::string path = joinPath(projectDir(), sideFileName());
    if (sideFileMissing) {
        // Writing the empty store would destroy a file the user may still
        // restore; the segments keep their ranges for that.
        wxLogMessage("AudioLibObject::serialize did not write \"%s\": the channel's samples failed to load, "
                     "and an empty file would replace them when the file comes back.",
                     fromUtf8(path));
        return;
    }
    // Written to a temporary file, renamed into place only when the whole
    // save was written: a save that fails on a later channel or on the project
    // file leaves the previous save's samples and project file together.
    auto file = std::make_unique<AtomicFile>(path);
    if (!file->isOpen()) {
        wxLogError("AudioLibObject::serialize unable to open audio data file for writing. Save failed. (\"%s\": %s)",
                   fromUtf8(path), file->error());
        Serialize::reportSaveFailure("cannot write the audio data file " + path + " (" + file->error() + ")");
        return;
    }
    // The cause names a full disk, which a buffered write may report only
    // when the file is flushed.
    errno = 0;
    writeSamples(file->stream(), samples.get(), sampleCount);
    const int writeCause = file->stream() ? 0 : errno;
    // Finished (closed and on the disk) at once: a project of many channels
    // holds no file open for the rest of the save.
    if (!file->stream() || !file->finish()) {
        const std::string why = writeCause != 0 ? std::string(std::strerror(writeCause))
                                : file->error().empty() ? std::string("writing failed (is the disk full?)")
                                                        : file->error();
        wxLogError("AudioLibObject::serialize unable to write audio data file \"%s\": %s. Save failed.",
                   fromUtf8(path), why);
        Serialize::reportSaveFailure("cannot write the audio data file " + path + " (" + why + ")");
        return;
    }
    Serialize::addSideFile(std::move(file), [this, path] { ownSideFile = path; });
}

void AudioLibObject::serialize(std::istream& in)
{
    const int rate = Serialize::readInt(in);
    flag = Serialize::readBool(in);
    name = Serialize::readString(in);
    if (!in || rate < 0) {
        Serialize::reportDamage("AudioLibObject: bad sample rate or name");
        return;
    }
    // The import refuses every other rate, and the mix, the views and the
    // analyses count samples at this one.
    if (rate != projectSampleRate) {
        Serialize::reportDamage("AudioLibObject: a sample rate of " + std::to_string(rate) + " Hz; channels are at " +
                                std::to_string(projectSampleRate) + " Hz");
        return;
    }
    sampleRate = static_cast<std::uint32_t>(rate);

    loaded = true;
    ownSideFile = joinPath(projectDir(), sideFileName());
    sideFileMissing = !usableFileName(sideFileName()) || !readSideFile(ownSideFile);
    if (sideFileMissing) {
        wxLogError("AudioLibObject::serialize unable to open audio data file. Load failed.");
        wxLogError("AudioLibObject::serialize the audio data file \"%s\" is missing or unreadable in \"%s\".",
                   fromUtf8(sideFileName()), fromUtf8(projectDir()));
        return;
    }
    if (sampleCount < requiredLength)
        reportShortSideFile();
}

bool AudioLibObject::readSideFile(const std::string& path)
{
    samples.reset();
    sampleCount = 0;
    writePosition = 0;

    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    const std::uintmax_t bytes = fs::file_size(path, error);
    if (error)
        return false;
    // A channel holds at most 2^32 - 1 samples; an odd last byte is no sample.
    const std::uintmax_t count = bytes / 2;
    if (count > std::numeric_limits<std::uint32_t>::max())
        return false;

    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    SampleMemory data = makeSamples(static_cast<std::uint32_t>(count), false);
    const bool read = data && std::fread(data.get(), sizeof(std::int16_t), count, file) == count;
    std::fclose(file);
    if (!read)
        return false;
    if (!hostIsLittleEndian)
        swapBytes(data.get(), count);
    samples = std::move(data);
    sampleCount = static_cast<std::uint32_t>(count);
    writePosition = sampleCount;
    return true;
}
