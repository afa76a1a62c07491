#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/Project.h"
#include "model/ProjectFile.h"

#include "model/tests/AudioTestFiles.h"
#include "model/tests/FakeSalienceStore.h"
#include "model/tests/FakeViews.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace audiotest;

namespace {

std::vector<std::int16_t> storeSamples(const AudioLibObject& store)
{
    std::uint32_t count = store.getLength();
    const std::int16_t* samples = store.getSamples(0, count);
    return std::vector<std::int16_t>(samples, samples + count);
}

// A project loaded from a file, with its rows; frees what the load built the
// way closing a project does: rows first, then the project.
struct Loaded {
    Project* project = nullptr;
    std::vector<ProjectTrack*> rows;
    std::string error;

    explicit Loaded(const std::string& path)
    {
        registerFakeViewFactories();
        project = loadProjectFile(path, rows, error);
        if (project)
            project->afterLoad();
    }
    ~Loaded()
    {
        for (ProjectTrack* row : rows)
            delete row;
        delete project;
    }

    const AudioDataTrack* audio(std::size_t k) const
    {
        std::size_t seen = 0;
        for (ProjectTrack* row : rows)
            if (row->kind() == TrackKind::Audio && seen++ == k)
                return row->getAudioDataTrack();
        return nullptr;
    }
};

std::string lineStartingWith(const std::string& text, const std::string& token)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(token + " ", 0) == 0)
            return line;
    return std::string();
}

// Replaces the n-th item (0 = the token) of the first record with that token.
std::string withItem(const std::string& text, const std::string& token, int n, const std::string& value)
{
    const std::string line = lineStartingWith(text, token);
    std::istringstream in(line);
    std::vector<std::string> items;
    for (std::string item; in >> item;)
        items.push_back(item);
    items.at(n) = value;
    std::string changed;
    for (const std::string& item : items)
        changed += item + " ";
    std::string result = text;
    result.replace(result.find(line), line.size(), changed);
    return result;
}

class AudioProjectFile : public ::testing::Test {
protected:
    AudioProjectFile()
    {
        project = std::make_unique<Project>();
        project->addRulerTrack();
        writeWav(dir.file("take.wav"), 2, 44100, frames);
        project->importAudio(dir.file("take.wav"));
    }

    bool save(const std::string& path)
    {
        std::string error;
        const bool saved = saveProjectFile(path, *project, host.rows, error);
        EXPECT_TRUE(saved) << error;
        return saved;
    }

    static constexpr std::int64_t frames = 5000;
    TempDir dir;
    FakeHost host;
    std::unique_ptr<Project> project;
};

} // namespace

TEST_F(AudioProjectFile, SideFilesAreRawLittleEndianAndStableAcrossSaves)
{
    ASSERT_TRUE(save(dir.file("a.qvt")));
    EXPECT_EQ(readBytes(dir.file("take_L")), littleEndian(expectedChannel(0, frames)));
    EXPECT_EQ(readBytes(dir.file("take_R")), littleEndian(expectedChannel(1, frames)));
    EXPECT_TRUE(std::filesystem::exists(dir.file("take_L")));

    {
        Loaded loaded(dir.file("a.qvt"));
        ASSERT_NE(loaded.project, nullptr) << loaded.error;
        ASSERT_NE(loaded.audio(1), nullptr);
        EXPECT_EQ(storeSamples(*loaded.audio(0)->getSegment(0)->getStore()), expectedChannel(0, frames));
        EXPECT_EQ(storeSamples(*loaded.audio(1)->getSegment(0)->getStore()), expectedChannel(1, frames));
        EXPECT_FLOAT_EQ(loaded.audio(1)->getPan(), 1.0f);
        EXPECT_FLOAT_EQ(loaded.audio(1)->getVolume(), 0.8f);

        // A second save, into another folder, writes the same bytes.
        TempDir other;
        std::string error;
        ASSERT_TRUE(saveProjectFile(other.file("b.qvt"), *loaded.project, loaded.rows, error)) << error;
        EXPECT_EQ(readBytes(other.file("take_L")), readBytes(dir.file("take_L")));
        EXPECT_EQ(readBytes(other.file("take_R")), readBytes(dir.file("take_R")));
        EXPECT_EQ(lineStartingWith(readBytes(other.file("b.qvt")), "AudioDataTrack"),
                  lineStartingWith(readBytes(dir.file("a.qvt")), "AudioDataTrack"));
    }
}

TEST_F(AudioProjectFile, ChannelsNamedAlikeKeepTheirOwnSideFiles)
{
    // Two channels that claim one side file (as an older project could), and one
    // whose name has a folder part: each gets a file of its own beside the project.
    auto channels = project->getAudioChannels();
    ASSERT_EQ(channels.size(), 2u);
    channels[0]->setName("same");
    channels[1]->setName("sub/SAME");
    CapturingLog log;
    ASSERT_TRUE(save(dir.file("a.qvt")));
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    EXPECT_EQ(channels[0]->getName(), "same");
    EXPECT_EQ(channels[1]->getName(), "sub/SAME_2");
    EXPECT_EQ(readBytes(dir.file("same")), littleEndian(expectedChannel(0, frames)));
    EXPECT_EQ(readBytes(dir.file("SAME_2")), littleEndian(expectedChannel(1, frames)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub")));

    Loaded loaded(dir.file("a.qvt"));
    ASSERT_NE(loaded.project, nullptr) << loaded.error;
    EXPECT_EQ(storeSamples(*loaded.audio(0)->getSegment(0)->getStore()), expectedChannel(0, frames));
    EXPECT_EQ(storeSamples(*loaded.audio(1)->getSegment(0)->getStore()), expectedChannel(1, frames));
}

TEST_F(AudioProjectFile, MissingOrShortSideFileLoadsSilentAndKeepsTheRange)
{
    ASSERT_TRUE(save(dir.file("a.qvt")));
    const std::string segmentLine = lineStartingWith(readBytes(dir.file("a.qvt")), "AudioSegment");
    const std::string right = readBytes(dir.file("take_R"));

    struct Case {
        const char* what;
        bool remove;
        std::size_t bytes;        // what is left of take_L
        std::uint32_t samples;    // what the store holds after the load
        const char* message;      // the error, which names the file
    };
    const Case cases[] = {
        {"missing", true, 0, 0, "AudioLibObject::serialize unable to open audio data file. Load failed."},
        {"short, odd length", false, 7, 3, "is too short: it holds 3 samples, its segments use 5000"},
        {"empty", false, 0, 0, "is too short: it holds 0 samples, its segments use 5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string left = littleEndian(expectedChannel(0, frames));
        if (c.remove)
            std::filesystem::remove(dir.file("take_L"));
        else
            writeBytes(dir.file("take_L"), left.substr(0, c.bytes));

        CapturingLog log;
        {
            Loaded loaded(dir.file("a.qvt"));
            ASSERT_NE(loaded.project, nullptr) << loaded.error;
            EXPECT_TRUE(log.contains(c.message, wxLOG_Error)) << log.errorsText();
            EXPECT_TRUE(log.contains(c.remove ? "take_L" : dir.file("take_L"), wxLOG_Error)) << log.errorsText();
            const AudioDataTrack* data = loaded.audio(0);
            EXPECT_EQ(data->getSegment(0)->getLength(), frames) << "the recorded range stays";
            EXPECT_EQ(data->getSegment(0)->getStore()->getLength(), c.samples);

            // Reads and the mix stop at what the store holds.
            std::vector<double> out(frames);
            std::uint32_t start = 0, count = frames;
            data->getSamples(start, count, out.data());
            EXPECT_EQ(count, c.samples);
            std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
            loaded.project->mixAudio(0, 4096, l.data(), r.data());
            EXPECT_EQ(l[c.samples], 0.0f);
            if (c.samples > 0) {
                EXPECT_NE(l[c.samples - 1], 0.0f);
            }

            // Saving again keeps the range, and does not wipe a side file that
            // failed to load.
            std::string error;
            ASSERT_TRUE(saveProjectFile(dir.file("a.qvt"), *loaded.project, loaded.rows, error)) << error;
            EXPECT_EQ(lineStartingWith(readBytes(dir.file("a.qvt")), "AudioSegment"), segmentLine);
            EXPECT_EQ(std::filesystem::exists(dir.file("take_L")), !c.remove);
            EXPECT_EQ(readBytes(dir.file("take_R")), right);
        }

        // Restoring the side file brings the audio back.
        writeBytes(dir.file("take_L"), left);
        Loaded restored(dir.file("a.qvt"));
        ASSERT_NE(restored.project, nullptr) << restored.error;
        EXPECT_EQ(storeSamples(*restored.audio(0)->getSegment(0)->getStore()), expectedChannel(0, frames));
    }
}

TEST_F(AudioProjectFile, DamagedAudioRecordsAreRefusedNamingTheRecord)
{
    ASSERT_TRUE(save(dir.file("a.qvt")));
    const std::string text = readBytes(dir.file("a.qvt"));
    ASSERT_NE(lineStartingWith(text, "AudioLibObject").find(" 44100 true 6 take_L "), std::string::npos);
    struct Case {
        std::string what;
        std::string text;
        const char* record;   // the token of the record the message names
    };
    // Item numbers: AudioDataTrack id count segment start startSample ...;
    // AudioSegment id store begin end; AudioLibObject id rate flag length name.
    std::vector<Case> cases = {
        {"placement names the project", withItem(text, "AudioDataTrack", 3, "0"), "AudioDataTrack"},
        {"placement names nothing", withItem(text, "AudioDataTrack", 3, "-1"), "AudioDataTrack"},
        {"segment names the project", withItem(text, "AudioSegment", 2, "0"), "AudioSegment"},
        {"segment ends before it begins", withItem(text, "AudioSegment", 3, "7000"), "AudioSegment"},
        {"negative begin", withItem(text, "AudioSegment", 3, "-5"), "AudioSegment"},
        {"start is not a number", withItem(text, "AudioDataTrack", 4, "nan"), "AudioDataTrack"},
        // The name's rest would be left on the line, and the channel would
        // look for the samples of "take".
        {"name length shorter than the name", withItem(text, "AudioLibObject", 4, "4"), "AudioLibObject"},
        {"name length 0", withItem(text, "AudioLibObject", 4, "0"), "AudioLibObject"},
    };
    // The channels play, show and analyse at 44100 Hz only, as the import
    // takes nothing else.
    for (const char* rate : {"0", "1", "7", "19", "22050", "48000", "99999999", "2147483647"})
        cases.push_back({std::string("sample rate ") + rate, withItem(text, "AudioLibObject", 2, rate),
                         "AudioLibObject"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, text);
        writeBytes(dir.file("broken.qvt"), c.text);
        CapturingLog log;
        Loaded loaded(dir.file("broken.qvt"));
        EXPECT_EQ(loaded.project, nullptr);
        EXPECT_NE(loaded.error.find("\"" + std::string(c.record) + "\" record"), std::string::npos) << loaded.error;
        EXPECT_EQ(Project::getCurrent(), project.get()) << "the open project stays current";
    }
}

TEST_F(AudioProjectFile, UnwritableSideFileFailsTheSave)
{
    ASSERT_TRUE(save(dir.file("a.qvt")));
    const std::string before = readBytes(dir.file("a.qvt"));
    // A folder in the way of the side file.
    std::filesystem::remove(dir.file("take_R"));
    std::filesystem::create_directory(dir.file("take_R"));
    std::filesystem::create_directory(dir.file("take_R/x"));
    project->getAudioChannels()[1]->setName("take_R");
    CapturingLog log;
    std::string error;
    EXPECT_FALSE(saveProjectFile(dir.file("a.qvt"), *project, host.rows, error));
    EXPECT_TRUE(log.contains("AudioLibObject::serialize", wxLOG_Error));
    EXPECT_EQ(readBytes(dir.file("a.qvt")), before) << "the old project file stays";
}

TEST_F(AudioProjectFile, DiscardingALoadAfterAfterLoadFreesTheAudioOnce)
{
    // The loaded project keeps its audio at afterLoad; discarding every object
    // of the load frees each channel and segment by itself (the sanitizer
    // builds catch a double free or a leak).
    ASSERT_TRUE(save(dir.file("a.qvt")));
    registerFakeViewFactories();
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadProjectFile(dir.file("a.qvt"), rows, error);
    ASSERT_NE(loaded, nullptr) << error;
    loaded->afterLoad();
    Serialize::discardLoadedObjects();
}

TEST_F(AudioProjectFile, ReopenedAudioTracksGetNewSalienceStoresAfterLoading)
{
    FakeSalienceFactory factory;
    ASSERT_TRUE(save(dir.file("a.qvt")));
    const std::string text = readBytes(dir.file("a.qvt"));
    EXPECT_EQ(text.find("Storage"), std::string::npos) << "nothing of a store is saved";

    registerFakeViewFactories();
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadProjectFile(dir.file("a.qvt"), rows, error);
    ASSERT_NE(loaded, nullptr) << error;
    std::vector<AudioDataTrack*> audio;
    for (ProjectTrack* row : rows)
        if (row->kind() == TrackKind::Audio)
            audio.push_back(row->getAudioDataTrack());
    ASSERT_EQ(audio.size(), 2u);
    for (AudioDataTrack* track : audio)
        EXPECT_EQ(track->getStorage(), nullptr) << "loading builds no store";

    loaded->afterLoad();
    for (AudioDataTrack* track : audio) {
        auto* store = dynamic_cast<FakeSalienceStore*>(track->getStorage());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->track, track);
        EXPECT_NEAR(store->lengthAtBirth, frames / 44100.0, 1e-6) << "made from the loaded placements";
    }
    Serialize::discardLoadedObjects();
}

// A write that fails for want of room names the cause, in the log and in the
// save's error. The file size limit stands in for a full disk.
TEST_F(AudioProjectFile, FailedSideFileWriteNamesTheCause)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CapturingLog log;
    std::string error;
    const bool saved = saveProjectFile(dir.file("a.qvt"), *project, host.rows, error);
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_FALSE(saved);
    const std::string cause = std::strerror(EFBIG);
    EXPECT_NE(error.find(cause), std::string::npos) << error;
    EXPECT_NE(error.find(dir.file("take_")), std::string::npos) << error;
    EXPECT_TRUE(log.contains(cause, wxLOG_Error)) << log.errorsText();
}

TEST_F(AudioProjectFile, ASaveFailingOnTheSecondSideFileKeepsEveryOldFile)
{
    // Two mono channels: a short one and one longer than the file size limit
    // the test sets below, so that writing stops on the second side file as on
    // a full disk.
    project.reset();
    host.rows.clear();
    project = std::make_unique<Project>();
    project->addRulerTrack();
    writeWav(dir.file("short.wav"), 1, 44100, 1000);
    writeWav(dir.file("long.wav"), 1, 44100, 100000);
    project->importAudio(dir.file("short.wav"));
    project->importAudio(dir.file("long.wav"));
    const auto channels = project->getAudioChannels();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_TRUE(save(dir.file("a.qvt")));
    const std::string shortName = channels[0]->sideFileName();
    const std::string longName = channels[1]->sideFileName();
    const std::string oldProject = readBytes(dir.file("a.qvt"));
    const std::string oldShort = readBytes(dir.file(shortName));
    const std::string oldLong = readBytes(dir.file(longName));
    const auto entries = [this] {
        return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    };
    const auto oldEntries = entries();

    channels[0]->fill(0, 1234, 1000);
    channels[1]->fill(0, 1234, 100000);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 64 * 1024;   // above the project file and the short channel, below the long one
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    CapturingLog log;
    std::string error;
    const bool saved = saveProjectFile(dir.file("a.qvt"), *project, host.rows, error);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_NE(error.find(longName), std::string::npos) << error;
    EXPECT_EQ(readBytes(dir.file("a.qvt")), oldProject);
    EXPECT_EQ(readBytes(dir.file(shortName)), oldShort) << "the first side file was written but not put in place";
    EXPECT_EQ(readBytes(dir.file(longName)), oldLong);
    EXPECT_EQ(entries(), oldEntries) << "no temporary file is left behind";

    Loaded loaded(dir.file("a.qvt"));
    ASSERT_NE(loaded.project, nullptr) << loaded.error;
    EXPECT_EQ(storeSamples(*loaded.audio(0)->getSegment(0)->getStore()), expectedChannel(0, 1000));
}

TEST_F(AudioProjectFile, AnotherProjectsSideFilesInTheFolderAreNotReplaced)
{
    ASSERT_TRUE(save(dir.file("a.qvt")));

    // Another recording named take.wav, saved as a second project in the same folder.
    project.reset();
    host.rows.clear();
    project = std::make_unique<Project>();
    project->addRulerTrack();
    TempDir elsewhere;
    const SampleFunction other = [](int c, std::int64_t f) { return static_cast<std::int16_t>(c * 100 - f % 50); };
    writeWav(elsewhere.file("take.wav"), 2, 44100, frames, other);
    project->importAudio(elsewhere.file("take.wav"));
    ASSERT_TRUE(save(dir.file("b.qvt")));
    const auto channels = project->getAudioChannels();
    EXPECT_EQ(channels[0]->sideFileName(), "take_L_2");
    EXPECT_EQ(channels[1]->sideFileName(), "take_R_2");
    // Saving it again keeps the names it now owns.
    ASSERT_TRUE(save(dir.file("b.qvt")));
    EXPECT_EQ(channels[0]->sideFileName(), "take_L_2");

    std::vector<std::int16_t> otherLeft;
    for (std::int64_t f = 0; f < frames; ++f)
        otherLeft.push_back(other(0, f));
    {
        Loaded a(dir.file("a.qvt"));
        ASSERT_NE(a.project, nullptr) << a.error;
        EXPECT_EQ(storeSamples(*a.audio(0)->getSegment(0)->getStore()), expectedChannel(0, frames));
        EXPECT_EQ(storeSamples(*a.audio(1)->getSegment(0)->getStore()), expectedChannel(1, frames));
        // A loaded project saves over its own side files under their names.
        std::string error;
        ASSERT_TRUE(saveProjectFile(dir.file("a.qvt"), *a.project, a.rows, error)) << error;
        EXPECT_EQ(a.audio(0)->getSegment(0)->getStore()->sideFileName(), "take_L");
    }
    Loaded b(dir.file("b.qvt"));
    ASSERT_NE(b.project, nullptr) << b.error;
    EXPECT_EQ(storeSamples(*b.audio(0)->getSegment(0)->getStore()), otherLeft);
}

TEST_F(AudioProjectFile, VolumeAndPanOutsideWhatThePanelSetsAreRefused)
{
    ASSERT_TRUE(save(dir.file("a.qvt")));
    const std::string text = readBytes(dir.file("a.qvt"));
    // Items: AudioDataTrack id count segment start startSample volume pan mute.
    const struct {
        const char* what;
        int item;
        const char* value;
        bool opens;
    } cases[] = {
        {"volume 1e300", 6, "1e300", false}, {"volume -5", 6, "-5", false}, {"pan 2", 7, "2", false},
        {"pan -0.1", 7, "-0.1", false},      {"volume 0", 6, "0", true},    {"pan 1", 7, "1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string changed = withItem(text, "AudioDataTrack", c.item, c.value);
        ASSERT_NE(changed, text);
        writeBytes(dir.file("changed.qvt"), changed);
        CapturingLog log;
        Loaded loaded(dir.file("changed.qvt"));
        EXPECT_EQ(loaded.project != nullptr, c.opens) << loaded.error;
    }
}

TEST_F(AudioProjectFile, RecordsNothingRefersToAreFreedAfterTheLoad)
{
    // A channel and a segment without a placement, and a whole audio track the
    // project does not list, added before the closing record. The load keeps
    // the project as it was and frees them (the sanitizer builds catch a leak).
    ASSERT_TRUE(save(dir.file("a.qvt")));
    std::string text = readBytes(dir.file("a.qvt"));
    const std::size_t closing = text.find("MainFrame ");
    int next = 0;
    for (std::size_t at = 0; at < closing; at = text.find('\n', at) + 1)
        ++next;   // one record per line: the next free id
    const std::string ruler = lineStartingWith(text, "RulerVis").substr(9, 1);
    const auto id = [&next](int k) { return std::to_string(next + k); };
    const std::string orphans = "AudioLibObject " + id(0) + " 44100 true 6 take_L \n" +
                                "AudioSegment " + id(1) + " " + id(0) + " 0 100 \n" +
                                "AudioDataTrack " + id(2) + " 1 " + id(1) + " 0 0 0.5 0.5 false \n" +
                                "AudioTrack " + id(3) + " 5 extra " + ruler + " " + id(2) + " \n";
    text.insert(closing, orphans);
    writeBytes(dir.file("orphans.qvt"), text);

    Loaded loaded(dir.file("orphans.qvt"));
    ASSERT_NE(loaded.project, nullptr) << loaded.error;
    EXPECT_EQ(loaded.project->getTracks().size(), 3u);
    EXPECT_EQ(loaded.rows.size(), 3u);
    EXPECT_EQ(storeSamples(*loaded.audio(0)->getSegment(0)->getStore()), expectedChannel(0, frames));
    for (const auto& entry : loadMap)
        EXPECT_LT(entry.first, next) << "record " << entry.first << " was kept";
}
