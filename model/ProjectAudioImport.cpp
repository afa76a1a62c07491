// Project::importAudio: a sound file becomes audio tracks, one per channel or
// one mono mix, each holding one AudioLibObject placed over its whole length
// at 0 s.

#include "model/Project.h"

#include "model/AudioDataTrack.h"
#include "model/AudioImportUi.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/ProjectHost.h"
#include "model/ProjectRuler.h"
#include "model/ProjectTrack.h"
#include "model/SampleRate.h"

#include <sndfile.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

constexpr int blockFrames = 4096;
constexpr float importVolume = 0.8f;

wxString fromUtf8(const std::string& text)
{
    wxString converted = wxString::FromUTF8(text.c_str());
    if (converted.empty() && !text.empty())
        converted = wxString::From8BitData(text.c_str());
    return converted;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Suffix and pan of resulting channel k of n.
void channelLayout(int k, int n, bool monoMix, std::string& suffix, float& pan)
{
    if (!monoMix && k == 0) {
        suffix = "_L";
        pan = 0.0f;
    } else if (!monoMix && k == 1) {
        suffix = "_R";
        pan = 1.0f;
    } else {
        suffix = "_" + std::to_string(k + 1);
        pan = 0.5f;
    }
    if (n == 1)
        pan = 0.5f;
}

// libsndfile reads a WAV whose data chunk promises more than the file holds
// as the shorter file, and notes the header's figure in its log as
// "data : <promised> (should be <present>)". The promised byte count, or -1
// when the header was right.
std::int64_t promisedDataBytes(SNDFILE* file)
{
    char log[4096] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    const char* line = std::strstr(log, "\ndata");
    if (!line)
        line = std::strncmp(log, "data", 4) == 0 ? log : nullptr;
    if (!line)
        return -1;
    const char* end = std::strchr(line + 1, '\n');
    const std::string text(line, end ? end : line + std::strlen(line));
    long long promised = -1;
    long long present = -1;
    const std::size_t colon = text.find(':');
    const std::size_t should = text.find("(should be");
    if (colon == std::string::npos || should == std::string::npos)
        return -1;
    if (std::sscanf(text.c_str() + colon + 1, "%lld", &promised) != 1 ||
        std::sscanf(text.c_str() + should + 10, "%lld", &present) != 1)
        return -1;
    return promised > present ? promised : -1;
}

// Samples of full scale -1..1 as 16-bit samples, rounded; what lies outside
// (a float file may hold it) is clipped, as is a value that is not a number.
void toSixteenBits(const float* in, std::size_t n, short* out)
{
    for (std::size_t i = 0; i < n; ++i) {
        const float scaled = in[i] * 32767.0f;
        out[i] = !(scaled > -32768.0f) ? short(-32768)
                 : scaled >= 32767.0f  ? short(32767)
                                       : static_cast<short>(std::lrint(scaled));
    }
}

std::string rateText(int rate)
{
    return wxString::Format("%g kHz", rate / 1000.0).utf8_str().data();
}

} // namespace

ProjectTrack* Project::importAudio(const std::string& path)
{
    // One message with the file and the cause: the log shows only the last
    // error of a series in full.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        const std::string cause = error ? error.message() : std::strerror(ENOENT);
        wxLogError("Project::importAudio: Unable to open file for reading. (\"%s\": %s)", fromUtf8(path), cause);
        return nullptr;
    }

    SF_INFO info{};
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        wxLogError("Project::importAudio: soundfile open failed (\"%s\": %s)", fromUtf8(path), sf_strerror(nullptr));
        return nullptr;
    }
    const std::int64_t promised = promisedDataBytes(file.get());

    AudioImportUi& ui = AudioImportUi::get();
    if (info.samplerate != projectSampleRate) {
        ui.rateRefused(_("Sample rate of audio file is not 44.1kHz. Resampling is not implemented in this version of Korbelt.")
                           .utf8_str()
                           .data());
        return nullptr;
    }
    // Positions and counts are 32-bit in the model and signed in the project
    // file, so longer channels (over 13 hours) are refused.
    const sf_count_t maxFrames = std::numeric_limits<std::int32_t>::max();
    if (info.channels < 1 || info.frames < 0 || info.frames > maxFrames) {
        wxLogError("Project::importAudio: %s is too long or has no channels.", fromUtf8(path));
        return nullptr;
    }
    if (!mainFrame) {
        wxLogError("Project::importAudio: no main window to show the tracks in. Shouldn't happen.");
        return nullptr;
    }

    const int fileChannels = info.channels;
    const bool monoMix = fileChannels > 1 && ui.askMonoMix(fileChannels);
    const int n = monoMix ? 1 : fileChannels;
    const auto frames = static_cast<std::uint32_t>(info.frames);

    // Each channel needs a side file of its own, so a name already used by a
    // store of this project gets a number.
    std::set<std::string> takenNames;
    for (AudioLibObject* store : audioChannels)
        takenNames.insert(lowerAscii(store->getName()));
    for (ProjectTrack* track : tracks)
        if (AudioDataTrack* data = track->getAudioDataTrack())
            for (const AudioSegmentEntry& entry : data->getPlacements())
                if (AudioLibObject* store = entry.segment->getStore())
                    takenNames.insert(lowerAscii(store->getName()));

    // Every channel is allocated before any row is made, so running out of
    // memory changes nothing.
    const std::string baseName = std::filesystem::path(path).stem().string();
    std::vector<std::unique_ptr<AudioLibObject>> channels;
    std::vector<std::string> names;
    std::vector<float> pans;
    try {
        for (int k = 0; k < n; ++k) {
            std::string suffix;
            float pan = 0.5f;
            channelLayout(k, n, monoMix, suffix, pan);
            const std::string name = baseName + suffix;
            std::string storeName = name;
            for (int copy = 2; takenNames.count(lowerAscii(storeName)) != 0; ++copy)
                storeName = name + "_" + std::to_string(copy);
            takenNames.insert(lowerAscii(storeName));

            wxLogMessage(_("Creating AudioLibObject."));
            auto channel = std::make_unique<AudioLibObject>(true);
            channel->setName(storeName);
            channel->setSampleRate(static_cast<std::uint32_t>(info.samplerate));
            channel->allocate(frames);
            channels.push_back(std::move(channel));
            names.push_back(name);
            pans.push_back(pan);
        }
    } catch (const std::bad_alloc&) {
        wxLogError("Project::importAudio: not enough memory for the samples of %s.", fromUtf8(path));
        return nullptr;
    }

    ProjectTrack* lastTrack = nullptr;
    std::vector<AudioLibObject*> stores;
    std::vector<AudioDataTrack*> dataTracks;
    for (int k = 0; k < n; ++k) {
        ProjectTrack* track = mainFrame->addAudioTrack(names[k], pans[k], importVolume);
        AudioDataTrack* data = track ? track->getAudioDataTrack() : nullptr;
        if (!data) {
            wxLogError("Project::importAudio: the audio track could not be made. Shouldn't happen.");
            break;
        }
        AudioLibObject* channel = channels[k].release();
        audioChannels.push_back(channel);
        ownedAudio.keep(channel);
        stores.push_back(channel);
        dataTracks.push_back(data);
        tracks.push_back(track);
        if (activeRuler)
            activeRuler->addTrack(track);

        // The placement is made first, then the track joins the list the
        // audio callback walks; each step swaps in a list built beforehand
        // under the mix lock, so the callback never sees a half-made change.
        auto* segment = new AudioSegment(channel, 0, frames);
        ownedAudio.keep(segment);
        data->addSegment(segment, 0.0, 0);
        std::vector<ProjectTrack*> nextAudioTracks = audioTracks;
        nextAudioTracks.push_back(track);
        setAudioTracks(std::move(nextAudioTracks));
        lastTrack = track;
    }

    wxLogMessage("Malloc disk buffer...");
    std::vector<short> buffer(static_cast<std::size_t>(blockFrames) * fileChannels);
    // Floating-point files (a common export format) hold samples in -1..1,
    // which libsndfile reads as shorts unscaled (all 0 or +-1); its own scaling
    // option (SFC_SET_SCALE_FLOAT_INT_READ) raises each file to its own peak
    // instead. They are read as floats and brought to the 16-bit range here,
    // so their level stays what it was.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool floatSamples = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    std::vector<float> floatBuffer(floatSamples ? buffer.size() : 0);
    // One block per resulting channel, filled outside the lock so the lock is
    // held only for copying it in.
    std::vector<std::vector<std::int16_t>> blocks(stores.size(), std::vector<std::int16_t>(blockFrames));

    const std::string title = "Caching " + std::to_string(n) + " channels, " + rateText(info.samplerate);
    ui.progressBegin(title, static_cast<int>(frames / blockFrames));

    sf_count_t framesRead = 0;
    int blocksRead = 0;
    sf_count_t got = 0;
    do {
        if (floatSamples) {
            got = sf_readf_float(file.get(), floatBuffer.data(), blockFrames);
            if (got < 0)
                got = 0;
            toSixteenBits(floatBuffer.data(), static_cast<std::size_t>(got) * fileChannels, buffer.data());
        } else {
            got = sf_readf_short(file.get(), buffer.data(), blockFrames);
            if (got < 0)
                got = 0;
        }
        const short* frame = buffer.data();
        for (sf_count_t f = 0; f < got; ++f, frame += fileChannels) {
            if (monoMix) {
                // The mean of the channels, truncated toward zero: for two
                // channels (left + right) x 0.5, and never outside 16 bits.
                int sum = 0;
                for (int c = 0; c < fileChannels; ++c)
                    sum += frame[c];
                if (!blocks.empty())
                    blocks[0][f] = static_cast<std::int16_t>(sum / fileChannels);
            } else {
                for (std::size_t c = 0; c < blocks.size(); ++c)
                    blocks[c][f] = frame[c];
            }
        }
        {
            std::lock_guard<std::mutex> lock(mixLock);
            for (std::size_t c = 0; c < stores.size(); ++c)
                stores[c]->append(blocks[c].data(), static_cast<std::uint32_t>(got));
        }
        framesRead += got;
        ++blocksRead;
        if (blocksRead % 100 == 0)
            ui.progressStep(blocksRead);
    } while (got == blockFrames);

    ui.progressEnd();
    file.reset();
    if (framesRead < static_cast<sf_count_t>(frames))
        wxLogError("Project::importAudio: %s ended after %lld of %lld frames; the rest is silent.",
                   fromUtf8(path), static_cast<long long>(framesRead), static_cast<long long>(frames));
    else if (promised >= 0)
        wxLogError("Project::importAudio: \"%s\" is shorter than its header says: the header promises %lld bytes of "
                   "samples, the file holds %lld frames; only those were imported.",
                   fromUtf8(path), static_cast<long long>(promised), static_cast<long long>(framesRead));
    for (AudioDataTrack* data : dataTracks)
        data->markChanged();

    updateLength();
    mainFrame->layoutTracks();
    return lastTrack;
}

void Project::collectAudio()
{
    for (AudioLibObject* channel : audioChannels)
        ownedAudio.keep(channel);
    for (ProjectTrack* track : tracks)
        if (AudioDataTrack* data = track->getAudioDataTrack())
            ownedAudio.keepAll(*data);
}
