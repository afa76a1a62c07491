// MP3 decoding through the external decoder: which files need it, where the
// decoder is found, the argument vector it gets (file names reach it
// unchanged), what counts as success, and that a failed or declined run
// leaves no file imported and no older file touched. Fake decoders are shell
// scripts; two tests run the real mpg123 on an MP3 made with lame. Where the
// recording's folder takes no new files, the WAV goes to a temporary folder.

#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "session/Mp3Decoder.h"
#include "app/Startup.h"
#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/ProjectTrack.h"
#include "model/tests/AudioTestFiles.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using audiotest::readBytes;
using audiotest::writeBytes;

void writeScript(const std::string& path, const std::string& body)
{
    writeBytes(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// The arguments a fake decoder recorded, NUL-separated.
std::vector<std::string> recordedArguments(const std::string& path)
{
    std::vector<std::string> arguments;
    const std::string bytes = readBytes(path);
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(bytes.substr(start, end - start));
    return arguments;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder with blanks for the MP3 files, a folder for the fake decoders and
// a WAV file the fakes hand out as their result.
class Mp3DecoderRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        music = dir.file("my music");
        tools = dir.file("tools");
        std::filesystem::create_directories(music);
        std::filesystem::create_directories(tools);
        audiotest::writeWav(dir.file("tools/result.wav"), 1, 44100, 4410);
    }

    // A fake decoder that records its arguments and then runs body.
    std::string fakeDecoder(const std::string& name, const std::string& body)
    {
        const std::string path = tools + "/" + name;
        writeScript(path, "printf '%s\\0' \"$@\" > \"" + tools + "/args\"\n" + body);
        return path;
    }

    std::string mp3(const std::string& name)
    {
        const std::string path = music + "/" + name;
        writeBytes(path, "not really an MP3: the fakes never read it");
        return path;
    }

    // One second of a 440 Hz tone, encoded by lame; empty when the real
    // decoder or lame is missing.
    std::string toneMp3(const std::string& name)
    {
        if (findMp3Decoder().empty() || std::system("command -v lame > /dev/null") != 0)
            return std::string();
        const std::string wav = dir.file("tone source.wav");
        audiotest::writeWav(wav, 1, 44100, 44100, [](int, std::int64_t f) {
            return static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * f / 44100.0));
        });
        const std::string input = music + "/" + name;
        const std::string command = "lame --quiet -b 128 \"" + wav + "\" \"" + input + "\"";
        return std::system(command.c_str()) == 0 ? input : std::string();
    }

    audiotest::TempDir dir;
    std::string music;
    std::string tools;
    CapturingLog log;
};

// Sets an environment variable for the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name(name)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        previous = old ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    bool had = false;
    std::string previous;
};

// The main window of a test, with its settings in a home of the test's own.
class TestWindow {
public:
    explicit TestWindow(const std::string& home) : homeVariable("HOME", home)
    {
        registerApplicationFactories();
        frame = createMainWindow();
    }
    ~TestWindow()
    {
        frame->setProjectChanged(false);
        frame->Destroy();
        guitest::pump();
    }

    ScopedVariable homeVariable;
    MainFrame* frame = nullptr;
};

} // namespace

TEST(Mp3Decoder, FilesWhoseExtensionEndsInThreeAreDecoded)
{
    struct Case {
        const char* path;
        bool decode;
    };
    const Case cases[] = {{"a.wav", false},        {"b.mp3", true},         {"B.MP3", true},
                          {"c.ac3", true},         {"noext", false},        {"dir.3/file", false},
                          {"song.", false},        {".mp3", false},         {"/x/y.z/take.Mp3", true},
                          {"take.mp3.wav", false}, {"-it's \"q\".mp3", true}};
    for (const Case& c : cases)
        EXPECT_EQ(needsMp3Decoding(c.path), c.decode) << c.path;
}

TEST(Mp3Decoder, TheDecoderBesideTheProgramComesBeforeThePath)
{
    audiotest::TempDir dir;
    const std::string program = dir.file("bin");
    const std::string pathA = dir.file("a");
    const std::string pathB = dir.file("b");
    for (const std::string& folder : {program + "/mpg123", pathA, pathB})
        std::filesystem::create_directories(folder);
    writeScript(pathB + "/mpg123", "exit 0\n");
    // Not executable: passed over.
    writeBytes(pathA + "/mpg123", "not a program");

    const std::string searchPath = pathA + ":" + pathB;
    EXPECT_EQ(findMp3Decoder(program, searchPath), pathB + "/mpg123");
    writeScript(program + "/mpg123/mpg123", "exit 0\n");
    EXPECT_EQ(findMp3Decoder(program, searchPath), program + "/mpg123/mpg123");
    EXPECT_EQ(findMp3Decoder(dir.file("elsewhere"), pathA), "");
    EXPECT_EQ(findMp3Decoder("", ""), "");

    EXPECT_EQ(mp3DecoderArguments("/d/mpg123", "/m/out.wav", "/m/in.mp3"),
              (std::vector<std::string>{"/d/mpg123", "-w", "/m/out.wav", "/m/in.mp3"}));
}

TEST_F(Mp3DecoderRun, ANameWithBlanksQuotesAndALeadingDashReachesTheDecoderAsOneArgument)
{
    const std::string decoder = fakeDecoder("mpg123", "cp \"" + tools + "/result.wav\" \"$2\"\n");
    const std::string input = mp3("-it's a \"q\" $HOME `x` \\ t.mp3");

    const Mp3Decoding result = decodeMp3(input, decoder);
    ASSERT_EQ(result.outcome, Mp3Decoding::Decoded) << log.errorsText();
    EXPECT_EQ(result.wavPath, input + ".wav");
    EXPECT_TRUE(readBytes(result.wavPath) == readBytes(tools + "/result.wav"));

    const std::vector<std::string> arguments = recordedArguments(tools + "/args");
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "-w");
    EXPECT_EQ(arguments[2], input);
    // The decoder writes a file of its own beside the input, renamed once it
    // proved good; nothing else is left in the folder.
    EXPECT_EQ(std::filesystem::path(arguments[1]).parent_path(), std::filesystem::path(music));
    EXPECT_EQ(std::filesystem::path(arguments[1]).extension(), ".wav");
    EXPECT_EQ(filesIn(music), (std::vector<std::string>{"-it's a \"q\" $HOME `x` \\ t.mp3",
                                                        "-it's a \"q\" $HOME `x` \\ t.mp3.wav"}));
    EXPECT_TRUE(log.contains("-w", wxLOG_Message)); // the command line is logged
    EXPECT_FALSE(log.hasErrors());
}

TEST_F(Mp3DecoderRun, AFailedDecoderImportsNothingAndSaysWhy)
{
    const struct {
        const char* what;
        std::string decoder;
        const char* says;
    } cases[] = {
        {"exits with 1", fakeDecoder("fails", "echo 'cannot decode that' >&2\nexit 1\n"), "exit status 1"},
        {"writes nothing", fakeDecoder("silent", "exit 0\n"), "no readable WAV"},
        {"writes no WAV", fakeDecoder("junk", "echo junk > \"$2\"\nexit 0\n"), "no readable WAV"},
        {"is killed", fakeDecoder("killed", "cp \"" + tools + "/result.wav\" \"$2\"\nkill -9 $$\n"), "exit status"},
        {"is missing", "", "not found"},
    };
    const std::string input = mp3("song.mp3");
    // An older decoding of the same file is neither imported nor touched.
    writeBytes(input + ".wav", "an older file");
    for (const auto& c : cases) {
        log.clear();
        const Mp3Decoding result = decodeMp3(input, c.decoder);
        EXPECT_EQ(result.outcome, Mp3Decoding::Failed) << c.what;
        EXPECT_TRUE(result.wavPath.empty()) << c.what;
        EXPECT_NE(result.error.find(c.says), std::string::npos) << c.what << ": " << result.error;
        EXPECT_TRUE(log.contains(c.says, wxLOG_Error)) << c.what;
        EXPECT_EQ(readBytes(input + ".wav"), "an older file") << c.what;
        EXPECT_EQ(filesIn(music), (std::vector<std::string>{"song.mp3", "song.mp3.wav"})) << c.what;
    }
    // What the decoder said is part of the error.
    log.clear();
    EXPECT_NE(decodeMp3(input, cases[0].decoder).error.find("cannot decode that"), std::string::npos);
}

TEST_F(Mp3DecoderRun, AnExistingWavIsReplacedOnlyWhenTheUserAgrees)
{
    const std::string decoder = fakeDecoder("mpg123", "cp \"" + tools + "/result.wav\" \"$2\"\n");
    const std::string input = mp3("song.mp3");
    writeBytes(input + ".wav", "keep me");

    int asked = 0;
    const Mp3Decoding declined = decodeMp3(input, decoder, [&](const std::string& existing) {
        ++asked;
        EXPECT_EQ(existing, input + ".wav");
        return false;
    });
    EXPECT_EQ(declined.outcome, Mp3Decoding::Cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(std::filesystem::exists(tools + "/args")); // the decoder never ran
    EXPECT_EQ(readBytes(input + ".wav"), "keep me");
    EXPECT_FALSE(log.hasErrors());

    const Mp3Decoding agreed = decodeMp3(input, decoder, [](const std::string&) { return true; });
    EXPECT_EQ(agreed.outcome, Mp3Decoding::Decoded);
    EXPECT_TRUE(readBytes(input + ".wav") == readBytes(tools + "/result.wav"));
}

TEST_F(Mp3DecoderRun, ADecoderThatTalksALotIsStillHeardToTheEnd)
{
    // More than a pipe holds, on both streams, before the result.
    const std::string decoder = fakeDecoder(
        "chatty", "i=0\nwhile [ $i -lt 3000 ]; do echo \"frame $i decoded, all is well so far\"; "
                  "echo \"warning $i\" >&2; i=$((i+1)); done\ncp \"" +
                      tools + "/result.wav\" \"$2\"\n");
    const Mp3Decoding result = decodeMp3(mp3("long.mp3"), decoder);
    EXPECT_EQ(result.outcome, Mp3Decoding::Decoded) << result.error;
}

TEST_F(Mp3DecoderRun, TheRealDecoderTurnsAnMp3IntoTracksOfItsLength)
{
    const std::string input = toneMp3("-tone 'one'.mp3");
    if (input.empty())
        GTEST_SKIP() << "needs mpg123 and lame";

    // The main window's import decodes it and imports the decoder's WAV.
    TestWindow window(dir.path());
    ProjectTrack* track = window.frame->importAudio(wxString::FromUTF8(input));
    ASSERT_NE(track, nullptr) << log.errorsText();
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(input + ".wav")));
    EXPECT_EQ(track->getName(), "-tone 'one'.mp3_L");
    // The encoder pads the stream to whole frames; the decoder removes the
    // padding its header names, so a frame (1152 samples) is ample.
    EXPECT_NEAR(track->getAudioDataTrack()->getLength(), 1.0, 1152 / 44100.0);
}

// A folder no process may write to, whoever runs the tests: the probe says
// no, and the decoding goes to a temporary folder. (The input only has to be
// a regular file; the fake decoder never reads it.)
TEST_F(Mp3DecoderRun, AFolderThatRefusesEveryWriterIsNotWritable)
{
    EXPECT_TRUE(canCreateFilesIn(music));
    EXPECT_EQ(filesIn(music), std::vector<std::string>{}); // the probe's file is gone
    EXPECT_FALSE(canCreateFilesIn(dir.file("missing")));
    ASSERT_FALSE(canCreateFilesIn("/proc/self"));

    const std::string temporaryRoot = dir.file("tmp");
    std::filesystem::create_directories(temporaryRoot);
    ScopedVariable tmpdir("TMPDIR", temporaryRoot);
    const std::string decoder = fakeDecoder("mpg123", "cp \"" + tools + "/result.wav\" \"$2\"\n");
    {
        const Mp3Decoding result = decodeMp3("/proc/self/status", decoder);
        ASSERT_EQ(result.outcome, Mp3Decoding::Decoded) << log.errorsText();
        EXPECT_EQ(std::filesystem::path(result.wavPath).parent_path().parent_path(), temporaryRoot);
        EXPECT_EQ(std::filesystem::path(result.wavPath).filename(), "status.wav");
        EXPECT_TRUE(readBytes(result.wavPath) == readBytes(tools + "/result.wav"));
    }
    EXPECT_EQ(filesIn(temporaryRoot), std::vector<std::string>{});
}

// Where the recording's folder takes no new files, the WAV is decoded into a
// temporary folder that lives as long as the result; nothing beside the
// recording is made, asked about or touched.
TEST_F(Mp3DecoderRun, AFolderThatTakesNoFilesGetsNoWavAndTheTemporaryOneIsRemoved)
{
    const std::string temporaryRoot = dir.file("tmp");
    std::filesystem::create_directories(temporaryRoot);
    ScopedVariable tmpdir("TMPDIR", temporaryRoot);
    const auto readOnly = [](const std::string&) { return false; };
    const std::string input = mp3("song.mp3");
    writeBytes(input + ".wav", "an older file");
    int asked = 0;
    const auto mayReplace = [&](const std::string&) { return ++asked, true; };
    const std::string decoder = fakeDecoder("mpg123", "cp \"" + tools + "/result.wav\" \"$2\"\n");

    Mp3Decoding kept;
    {
        Mp3Decoding result = decodeMp3(input, decoder, mayReplace, readOnly);
        ASSERT_EQ(result.outcome, Mp3Decoding::Decoded) << log.errorsText();
        const std::filesystem::path wav(result.wavPath);
        EXPECT_EQ(wav.filename(), "song.mp3.wav"); // the track's name stays "song.mp3"
        EXPECT_EQ(wav.parent_path().string(), result.temporaryFolder);
        EXPECT_EQ(wav.parent_path().parent_path(), temporaryRoot);
        EXPECT_TRUE(readBytes(result.wavPath) == readBytes(tools + "/result.wav"));
        const std::vector<std::string> arguments = recordedArguments(tools + "/args");
        ASSERT_EQ(arguments.size(), 3u);
        EXPECT_EQ(std::filesystem::path(arguments[1]).parent_path(), wav.parent_path());
        EXPECT_EQ(filesIn(wav.parent_path().string()), std::vector<std::string>{"song.mp3.wav"});
        // Moved on, the result still owns its file.
        kept = std::move(result);
    }
    EXPECT_TRUE(std::filesystem::exists(kept.wavPath));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(readBytes(input + ".wav"), "an older file");
    EXPECT_EQ(filesIn(music), (std::vector<std::string>{"song.mp3", "song.mp3.wav"}));
    EXPECT_TRUE(log.contains("temporary folder", wxLOG_Message));
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    kept = Mp3Decoding();
    EXPECT_EQ(filesIn(temporaryRoot), std::vector<std::string>{});

    // A failed decoding leaves no temporary folder either.
    const std::string failing = fakeDecoder("fails", "exit 1\n");
    EXPECT_EQ(decodeMp3(input, failing, mayReplace, readOnly).outcome, Mp3Decoding::Failed);
    EXPECT_EQ(filesIn(temporaryRoot), std::vector<std::string>{});
}

// The import from a folder without write permission, end to end. The
// superuser writes there anyway, so for root the test has nothing to show.
TEST_F(Mp3DecoderRun, TheRealDecoderImportsFromAFolderWithoutWritePermission)
{
    const std::string input = toneMp3("tone.mp3");
    if (input.empty())
        GTEST_SKIP() << "needs mpg123 and lame";
    ::chmod(music.c_str(), 0555);
    struct Restore {
        std::string folder;
        ~Restore() { ::chmod(folder.c_str(), 0755); }
    } restore{music};
    if (canCreateFilesIn(music))
        GTEST_SKIP() << "this user writes into a folder without write permission (root)";

    const std::string temporaryRoot = dir.file("tmp");
    std::filesystem::create_directories(temporaryRoot);
    ScopedVariable tmpdir("TMPDIR", temporaryRoot);
    TestWindow window(dir.path());
    ProjectTrack* track = window.frame->importAudio(wxString::FromUTF8(input));
    ASSERT_NE(track, nullptr) << log.errorsText();
    EXPECT_EQ(track->getName(), "tone.mp3_L");
    EXPECT_NEAR(track->getAudioDataTrack()->getLength(), 1.0, 1152 / 44100.0);
    EXPECT_EQ(filesIn(music), std::vector<std::string>{"tone.mp3"});
    EXPECT_EQ(filesIn(temporaryRoot), std::vector<std::string>{});
}
