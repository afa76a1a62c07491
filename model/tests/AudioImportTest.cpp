/*
 * Tests importing a sound file into a project. Each channel becomes a store, a segment and an
 * audio track, unless the user answers the mono-mix question with yes and the channels are
 * averaged into one. A RecordingUi installed by the fixture stands in for the dialogs: it answers
 * that question and records rate refusals and progress calls. The fixture uninstalls it in its
 * destructor so no pointer to a destroyed object stays installed. Refused files are checked to
 * leave the rows, the tracks and the channel list as they were, and logged errors are matched by
 * text and level.
 */
#include "model/AudioDataTrack.h"
#include "model/AudioImportUi.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/Project.h"

#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeViews.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace audiotest;

namespace {

// Answers the import's questions and records what it showed.
class RecordingUi : public AudioImportUi {
public:
    // askMonoMix returns answerMonoMix and counts each call, so a test can tell that a mono file
    // was never asked.
    bool answerMonoMix = false;
    int questions = 0;
    int questionChannels = 0;
    std::vector<std::string> refusals;
    std::string progressTitle;
    // Starts at -1 so that a range of 0, which an empty file reports, differs from no
    // progressBegin call at all.
    int progressRange = -1;
    std::vector<int> progressSteps;
    int progressEnds = 0;

    bool askMonoMix(int channels) override
    {
        ++questions;
        questionChannels = channels;
        return answerMonoMix;
    }
    void rateRefused(const std::string& message) override { refusals.push_back(message); }
    void progressBegin(const std::string& title, int range) override
    {
        progressTitle = title;
        progressRange = range;
    }
    void progressStep(int value) override { progressSteps.push_back(value); }
    void progressEnd() override { ++progressEnds; }
};

class AudioImport : public ::testing::Test {
protected:
    AudioImport()
    {
        // Installed before anything imports, and cleared again in the destructor.
        AudioImportUi::install(&ui);
        host.projectDir = dir.path();
        project.addRulerTrack();
    }
    ~AudioImport() override { AudioImportUi::install(nullptr); }

    std::vector<FakeTrack*> audioTracks() const
    {
        std::vector<FakeTrack*> found;
        for (ProjectTrack* track : project.getTracks())
            if (track->kind() == TrackKind::Audio)
                found.push_back(static_cast<FakeTrack*>(track));
        return found;
    }

    // Expects exactly one segment per imported track and reads its whole store.
    static std::vector<std::int16_t> samplesOf(const ProjectTrack* track)
    {
        const AudioDataTrack* data = track->getAudioDataTrack();
        EXPECT_EQ(data->getSegmentCount(), 1);
        const AudioLibObject* store = data->getSegment(0)->getStore();
        std::uint32_t count = store->getLength();
        const std::int16_t* samples = store->getSamples(0, count);
        return std::vector<std::int16_t>(samples, samples + count);
    }

    TempDir dir;
    RecordingUi ui;
    FakeHost host;
    Project project;
};

} // namespace

TEST_F(AudioImport, ChannelsBecomeTracks)
{
    struct Case {
        const char* what;
        int channels;
        bool monoMix;
        std::vector<std::string> names;
        std::vector<float> pans;
    };
    const Case cases[] = {
        {"mono, not asked", 1, false, {"take_L"}, {0.5f}},
        {"stereo, separate", 2, false, {"take_L", "take_R"}, {0.0f, 1.0f}},
        {"four channels, separate", 4, false, {"take_L", "take_R", "take_3", "take_4"}, {0.0f, 1.0f, 0.5f, 0.5f}},
        {"stereo, mono mix", 2, true, {"take_1"}, {0.5f}},
    };
    // With 4096-frame blocks, 10000 frames read as 4096 + 4096 + 1808.
    const std::int64_t frames = 10000;   // two full blocks and a short one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host and project per case stop tracks from earlier cases adding to the counts,
        // and assigning a new RecordingUi clears the recorded calls.
        FakeHost caseHost;
        caseHost.projectDir = dir.path();
        Project caseProject;
        caseProject.addRulerTrack();
        ui = RecordingUi();
        ui.answerMonoMix = c.monoMix;
        const std::string path = dir.file("take.wav");
        writeWav(path, c.channels, 44100, frames);

        CapturingLog log;
        ProjectTrack* last = caseProject.importAudio(path);
        EXPECT_FALSE(log.hasErrors()) << log.errorsText();
        // Only files with more than one channel ask the question.
        EXPECT_EQ(ui.questions, c.channels > 1 ? 1 : 0);

        std::vector<ProjectTrack*> tracks;
        for (ProjectTrack* track : caseProject.getTracks())
            if (track->kind() == TrackKind::Audio)
                tracks.push_back(track);
        ASSERT_EQ(tracks.size(), c.names.size());
        EXPECT_EQ(last, tracks.back());
        EXPECT_EQ(caseProject.getAudioChannels().size(), c.names.size());
        for (std::size_t k = 0; k < tracks.size(); ++k) {
            const AudioDataTrack* data = tracks[k]->getAudioDataTrack();
            // The expected names and pans show the pattern: the first two channels are _L at pan 0
            // and _R at pan 1, further channels are numbered from 3 and centred, and a mono mix is
            // named _1 and centred.
            EXPECT_EQ(tracks[k]->getName(), c.names[k]);
            EXPECT_EQ(data->getSegment(0)->getStore()->getName(), c.names[k]);
            EXPECT_FLOAT_EQ(data->getPan(), c.pans[k]);
            EXPECT_FLOAT_EQ(data->getVolume(), 0.8f);
            EXPECT_DOUBLE_EQ(data->getSegmentBegin(0), 0.0);
            EXPECT_EQ(data->getPlacements()[0].startSample, 0u);
            EXPECT_EQ(data->getSegment(0)->getLength(), frames);
            EXPECT_EQ(data->getSegment(0)->getStore()->getSampleRate(), 44100u);
            if (!c.monoMix) {
                EXPECT_EQ(samplesOf(tracks[k]), expectedChannel(static_cast<int>(k), frames));
            }
        }
        if (c.monoMix) {
            std::vector<std::int16_t> mix;
            for (std::int64_t f = 0; f < frames; ++f)
                mix.push_back(static_cast<std::int16_t>((testSample(0, f) + testSample(1, f)) / 2));
            EXPECT_EQ(samplesOf(tracks[0]), mix);
        }
        // 10000 frames at 44100 Hz give about 0.2268 s.
        EXPECT_DOUBLE_EQ(caseProject.getLength(), frames / 44100.0f);
        EXPECT_GT(caseHost.layoutCalls, 0);
    }
}

TEST_F(AudioImport, MonoMixIsTheTruncatedMean)
{
    struct Case {
        int channels;
        std::vector<std::int16_t> frame;
        std::int16_t mixed;
    };
    // (-3 + -4) / 2 gives -3, not -4, so the mix truncates toward zero rather than flooring. Four
    // channels sum to -32768 × 3 + 5 = -98299, and -98299 / 4 = -24574.75, which truncates to
    // -24574.
    const Case cases[] = {
        {2, {3, 4}, 3},
        {2, {-3, -4}, -3},
        {2, {32767, 32767}, 32767},
        {2, {-32768, -32768}, -32768},
        {4, {32767, 32767, 32767, 32767}, 32767},   // a sum x 0.5 would leave 16 bits
        {4, {-32768, -32768, -32768, 5}, -24574},
    };
    ui.answerMonoMix = true;
    int n = 0;
    for (const Case& c : cases) {
        // Each case writes its own file so each import reads only its own frame.
        const std::string path = dir.file("mix" + std::to_string(n++) + ".wav");
        writeWav(path, c.channels, 44100, 3, [&c](int channel, std::int64_t) { return c.frame[channel]; });
        ProjectTrack* track = project.importAudio(path);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(samplesOf(track), std::vector<std::int16_t>(3, c.mixed)) << "frame " << n - 1;
    }
}

TEST_F(AudioImport, RefusedFilesChangeNothing)
{
    // cut.wav keeps only the first 30 bytes of a valid file. folder.wav is a directory with a
    // sound file's name. rate.wav is valid but at 48000 Hz.
    writeWav(dir.file("rate.wav"), 2, 48000, 1000);
    writeBytes(dir.file("empty.wav"), "");
    writeBytes(dir.file("text.wav"), "This is not a sound file.\nIt only has a sound file's name.\n");
    writeWav(dir.file("whole.wav"), 2, 44100, 1000);
    writeBytes(dir.file("cut.wav"), readBytes(dir.file("whole.wav")).substr(0, 30));
    std::filesystem::create_directory(dir.file("folder.wav"));

    struct Case {
        std::string file;
        std::vector<std::string> errors;
        bool refusedRate;
    };
    const Case cases[] = {
        {"missing.wav", {"Project::importAudio: Unable to open file for reading.", dir.file("missing.wav")}, false},
        {"empty.wav", {"Project::importAudio: soundfile open failed"}, false},
        {"text.wav", {"Project::importAudio: soundfile open failed"}, false},
        {"cut.wav", {"Project::importAudio: soundfile open failed"}, false},
        {"folder.wav", {"Project::importAudio: soundfile open failed"}, false},
        {"rate.wav", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ui = RecordingUi();
        CapturingLog log;
        // The row count taken before each import lets the case check that a refused file adds no
        // row.
        const std::size_t rows = host.rows.size();
        EXPECT_EQ(project.importAudio(dir.file(c.file)), nullptr);
        for (const std::string& error : c.errors)
            EXPECT_TRUE(log.contains(error, wxLOG_Error)) << error;
        // A refused rate is reported only through the UI, so that case expects no logged error at
        // all.
        EXPECT_EQ(log.hasErrors(), !c.errors.empty());
        if (c.refusedRate) {
            ASSERT_EQ(ui.refusals.size(), 1u);
            EXPECT_EQ(ui.refusals[0], "Sample rate of audio file is not 44.1kHz. Resampling is not implemented in "
                                      "this version of Korbelt.");
        } else {
            EXPECT_TRUE(ui.refusals.empty());
        }
        EXPECT_EQ(ui.questions, 0);
        EXPECT_EQ(host.rows.size(), rows);
        EXPECT_TRUE(audioTracks().empty());
        EXPECT_TRUE(project.getAudioChannels().empty());
    }
}

TEST_F(AudioImport, ProgressCountsBlocks)
{
    struct Case {
        std::int64_t frames;
        bool monoMix;
        std::string title;
        int range;
        std::vector<int> steps;
    };
    // The range is the frame count divided by 4096 and rounded down: 4096 × 200 + 5 gives 200. The
    // title counts the channels kept after the mono choice.
    const Case cases[] = {
        {4096 * 3, false, "Caching 2 channels, 44.1 kHz", 3, {}},
        {4096 * 3, true, "Caching 1 channels, 44.1 kHz", 3, {}},
        // A step every 100 blocks; the final empty read counts as a block.
        {4096 * 200 + 5, false, "Caching 2 channels, 44.1 kHz", 200, {100, 200}},
        {0, false, "Caching 2 channels, 44.1 kHz", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        ui = RecordingUi();
        ui.answerMonoMix = c.monoMix;
        writeWav(dir.file("blocks.wav"), 2, 44100, c.frames);
        ProjectTrack* track = project.importAudio(dir.file("blocks.wav"));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(ui.progressTitle, c.title);
        EXPECT_EQ(ui.progressRange, c.range);
        EXPECT_EQ(ui.progressSteps, c.steps);
        // progressEnd is expected once even for an empty file.
        EXPECT_EQ(ui.progressEnds, 1);
        EXPECT_EQ(track->getAudioDataTrack()->getSegment(0)->getLength(), c.frames);
    }
}

TEST_F(AudioImport, SameFileTwiceGetsDistinctChannelNames)
{
    writeWav(dir.file("Take.wav"), 2, 44100, 100);
    project.importAudio(dir.file("Take.wav"));
    writeWav(dir.file("take.wav"), 2, 44100, 100);
    project.importAudio(dir.file("take.wav"));
    std::vector<std::string> stores;
    for (AudioLibObject* store : project.getAudioChannels())
        stores.push_back(store->getName());
    // Take.wav and take.wav differ only in case, yet the second import's channels get _2, so the
    // test expects name clashes to be found regardless of case.
    EXPECT_EQ(stores, (std::vector<std::string>{"Take_L", "Take_R", "take_L_2", "take_R_2"}));
    // The tracks keep the file's name.
    const auto tracks = audioTracks();
    ASSERT_EQ(tracks.size(), 4u);
    // Only the stores are renamed, and the third track keeps the plain name.
    EXPECT_EQ(tracks[2]->getName(), "take_L");
}

// The messages name the file and the cause in one visible error.
TEST_F(AudioImport, ImportErrorsNameTheFileAndTheCause)
{
    writeBytes(dir.file("text.wav"), "This is not a sound file.\n");
    const struct {
        std::string file;
        std::string cause;
    } cases[] = {
        {dir.file("missing.wav"), std::strerror(ENOENT)},
        {dir.file("text.wav"), "Format not recognised"},
    };
    for (const auto& c : cases) {
        CapturingLog log;
        EXPECT_EQ(project.importAudio(c.file), nullptr);
        // Counts error entries to check that each failure gives exactly one error, which names
        // both the path and the cause.
        const auto errors = std::count_if(log.entries().begin(), log.entries().end(),
                                          [](const CapturingLog::Entry& e) { return e.level == wxLOG_Error; });
        EXPECT_EQ(errors, 1) << log.errorsText();
        EXPECT_TRUE(log.contains(c.file, wxLOG_Error)) << log.errorsText();
        EXPECT_TRUE(log.contains(c.cause, wxLOG_Error)) << log.errorsText();
    }
}

// libsndfile reads such a file as the shorter one it is; the user hears of it.
TEST_F(AudioImport, WavPromisingMoreThanItHoldsIsReported)
{
    writeWav(dir.file("whole.wav"), 1, 44100, 1000);
    std::string bytes = readBytes(dir.file("whole.wav"));
    // The four bytes after the data tag hold the chunk size, overwritten here with 200000 so the
    // header promises more than the 1000 frames the file holds.
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::uint32_t promised = 200000;
    std::memcpy(&bytes[data + 4], &promised, 4);
    writeBytes(dir.file("promise.wav"), bytes);

    CapturingLog log;
    ProjectTrack* track = project.importAudio(dir.file("promise.wav"));
    ASSERT_NE(track, nullptr);
    // The import still yields the 1000 frames present and logs an error naming the file.
    EXPECT_EQ(samplesOf(track).size(), 1000u);
    EXPECT_TRUE(log.contains(dir.file("promise.wav"), wxLOG_Error)) << log.errorsText();
    EXPECT_TRUE(log.contains("shorter than its header says", wxLOG_Error)) << log.errorsText();

    // An honest file says nothing.
    CapturingLog quiet;
    ASSERT_NE(project.importAudio(dir.file("whole.wav")), nullptr);
    EXPECT_FALSE(quiet.hasErrors()) << quiet.errorsText();
}

TEST_F(AudioImport, FloatFilesImportAtTheirOwnLevel)
{
    // A sine of peak 0.5 and one sample beyond full scale: the imported samples
    // are the source's times 32767, within one step of rounding, and clipped.
    const std::int64_t frames = 10000;
    std::vector<double> source(frames);
    for (std::int64_t f = 0; f < frames; ++f)
        source[f] = 0.5 * std::sin(0.01 * static_cast<double>(f));
    // 1.5 lies beyond full scale and must clip to 32767. It is left out of the peak, which should
    // stay near 0.5 × 32767 ≈ 16383.5.
    source[123] = 1.5;
    const struct {
        const char* what;
        int subtype;
    } cases[] = {{"float32", SF_FORMAT_FLOAT}, {"float64", SF_FORMAT_DOUBLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(std::string(c.what) + ".wav");
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 44100;
        info.format = SF_FORMAT_WAV | c.subtype;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // libsndfile converts the doubles to the float32 or float64 subtype chosen for the case.
        ASSERT_EQ(sf_writef_double(file, source.data(), frames), frames);
        sf_close(file);

        ProjectTrack* track = project.importAudio(path);
        ASSERT_NE(track, nullptr);
        const std::vector<std::int16_t> samples = samplesOf(track);
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames));
        int peak = 0;
        for (std::int64_t f = 0; f < frames; ++f) {
            if (f != 123)
                peak = std::max(peak, std::abs(int(samples[f])));
            // Each sample must be within one step of the source times 32767, with the source
            // clipped at 1.0.
            ASSERT_NEAR(samples[f], std::min(source[f], 1.0) * 32767.0, 1.0) << "frame " << f;
        }
        EXPECT_NEAR(peak, 0.5 * 32767.0, 1.0);
        EXPECT_EQ(samples[123], 32767);
    }
}
