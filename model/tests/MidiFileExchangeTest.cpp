// MIDI import and export of a project, with the track choice answered by a
// test chooser and files built with the MIDI file library.

#include "midifile/MidiFile.h"
#include "midifile/tests/MidiFilePtr.h"
#include "model/MidiDataTrack.h"
#include "model/MidiImportUi.h"
#include "model/tests/ProjectFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// Answers the importer's track question from its public fields and records what it was shown. It
// registers itself with MidiImportUi while it lives, so each fixture test that imports MIDI gets
// these scripted answers.
class ScriptedChooser : public MidiImportUi {
public:
    // Registering in the constructor and installing nullptr in the destructor keep the installed
    // pointer valid exactly as long as this object exists.
    ScriptedChooser() { MidiImportUi::install(this); }
    ~ScriptedChooser() override { MidiImportUi::install(nullptr); }

    // Copies the path, track names and notice into fields for the test to check, writes the
    // scripted answer into chosen, and returns import; the first test sets import to false and
    // expects nothing to be added.
    bool chooseTracks(const std::string& path, const std::vector<std::string>& trackNames,
                      const std::string& fileNotice, std::vector<int>& chosen) override
    {
        // asked lets a test prove the chooser was never consulted, as when the file fails to load.
        ++asked;
        shownPath = path;
        names = trackNames;
        notice = fileNotice;
        chosen = answer;
        return import;
    }

    // File track indexes handed back as the choice; they need not be sorted, and the index-order
    // test gives {1, 0}.
    std::vector<int> answer;
    bool import = true;
    int asked = 0;
    std::string shownPath;
    std::vector<std::string> names;
    std::string notice;
};

// Builds on ProjectFixture's project, host and log; folder receives every file a test writes, and
// chooser stays installed for the whole test.
class MidiFileExchangeTest : public ProjectFixture {
protected:
    // Saves file under name in the temporary folder; a nonzero return from MidiFile_save fails the
    // test, but the path is returned anyway so the test goes on.
    std::string write(MidiFile* file, const std::string& name = "in.mid")
    {
        const std::string path = folder.file(name);
        EXPECT_EQ(MidiFile_save(file, path.c_str()), 0);
        return path;
    }

    // Meta event type 3 at tick 0 is the Standard MIDI File track name; the importer shows it to
    // the chooser in place of the "Track N" default.
    static void name(MidiFileTrack* track, const std::string& text)
    {
        MidiFileTrack_createMetaEvent(track, 0, 3, static_cast<int>(text.size()),
                                      reinterpret_cast<const unsigned char*>(text.data()));
    }

    TemporaryFolder folder;
    // Declared after folder, so it is destroyed first and unregisters before the folder is
    // removed.
    ScriptedChooser chooser;
};

} // namespace

TEST_F(MidiFileExchangeTest, TrackNamesAndNoticeReachTheChooser)
{
    MidiFilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFile_createTrack(file.get());
    name(MidiFile_createTrack(file.get()), "Piano");
    MidiFileTrack* third = MidiFile_createTrack(file.get());
    MidiFileTrack_createMetaEvent(third, 0, 2, 4, reinterpret_cast<const unsigned char*>("(c)X"));
    // Cancelling after the chooser has seen everything lets the test check both what was shown and
    // that a refusal adds nothing.
    chooser.import = false;
    const std::string path = write(file.get());
    // Taken just before the import, so layouts from fixture setup don't count.
    const int layouts = host.layoutCalls;
    project->importMidi(path);
    EXPECT_EQ(chooser.names, (std::vector<std::string>{"Track 0", "Piano", "Track 2"}));
    EXPECT_EQ(chooser.notice, "(c)X");
    EXPECT_EQ(chooser.shownPath, path);
    // Cancelled: nothing is added, not even a layout.
    EXPECT_EQ(project->getMidiTrackNames().size(), 0u);
    EXPECT_EQ(host.layoutCalls, layouts);
}

// Covers the tempo map, a reversed chosen order, the program and channel taken from the file,
// overlapping note-ons of one pitch, and a note that never ends.
TEST_F(MidiFileExchangeTest, ChosenTracksImportInIndexOrderWithTheTempoMapsTimes)
{
    MidiFilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFileTrack* first = MidiFile_createTrack(file.get());
    // Before this event the Standard MIDI File default of 120 beats per minute gives 0.5 s per
    // quarter, so tick 480 is 0.5 s and tick 960 is 1.0 s; after it, tick 1440 is 1.0 + 480/480 =
    // 2.0 s.
    MidiFileTrack_createTempoEvent(first, 960, 60.0f);   // from 1.0 s on, a quarter lasts 1 s
    MidiFileTrack_createNote(first, 480, 960, 0, 60, 100, 0);
    MidiFileTrack_createNote(first, 1440, 1920, 0, 62, 80, 0);   // 2.0 .. 3.0 s
    MidiFileTrack* second = MidiFile_createTrack(file.get());
    name(second, "Bass");
    MidiFileTrack_createProgramChangeEvent(second, 0, 5, 33);
    MidiFileTrack_createProgramChangeEvent(second, 10, 6, 34);   // only the first counts
    // The two note-ons of pitch 40 at ticks 0 and 240 (0.0 and 0.25 s) are both closed by the
    // velocity-0 note-on at 480 (0.5 s). Pitch 41 has no end, so it is logged and dropped, which
    // leaves two notes.
    MidiFileTrack_createNoteOnEvent(second, 0, 5, 40, 90);
    MidiFileTrack_createNoteOnEvent(second, 240, 5, 40, 90);     // overlapping: both end at the one end
    MidiFileTrack_createNoteOnEvent(second, 480, 5, 40, 0);      // a note on of velocity 0 ends them
    MidiFileTrack_createNoteOnEvent(second, 480, 5, 41, 90);     // never ends
    // Reversed on purpose; the names below still come out in file index order.
    chooser.answer = {1, 0};
    const int layouts = host.layoutCalls;
    project->importMidi(write(file.get()));

    EXPECT_EQ(project->getMidiTrackNames(), (std::vector<std::string>{"Track 0", "Bass"}));
    // The whole import adds a single layout, not one per chosen track.
    EXPECT_EQ(host.layoutCalls, layouts + 1);
    EXPECT_TRUE(log.contains("MidiDataTrack:importMidi found note start without note end.", wxLOG_Error));
    MidiDataTrack* a = project->getMidiDataTrack(0);
    MidiDataTrack* b = project->getMidiDataTrack(1);
    // Each imported track has placements 0 and 1, and the file's notes sit in placement 1, which
    // starts at 0.0 s.
    for (MidiDataTrack* data : {a, b}) {
        ASSERT_EQ(data->getPlacements().size(), 2u);
        EXPECT_EQ(data->getPlacements()[0].id, 0);
        EXPECT_EQ(data->getPlacements()[1].id, 1);
        EXPECT_EQ(data->getSegmentStart(1), 0.0);
    }
    const std::vector<Note> notes = a->getNotes(1, 0.0, 60.0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].start, 0.5);
    EXPECT_DOUBLE_EQ(notes[0].end, 1.0);
    EXPECT_DOUBLE_EQ(notes[1].start, 2.0);
    EXPECT_DOUBLE_EQ(notes[1].end, 3.0);
    EXPECT_EQ(notes[1].velocity, 80);

    const std::vector<Note> bass = b->getNotes(1, 0.0, 60.0);
    ASSERT_EQ(bass.size(), 2u);
    EXPECT_DOUBLE_EQ(bass[0].start, 0.0);
    EXPECT_DOUBLE_EQ(bass[1].start, 0.25);
    EXPECT_DOUBLE_EQ(bass[0].end, 0.5);
    EXPECT_DOUBLE_EQ(bass[1].end, 0.5);
    EXPECT_EQ(bass[0].channel, 5);
    EXPECT_EQ(b->getChannel(), 5);
    EXPECT_EQ(b->getProgram(), 33);
    // Track 0 keeps channel 0; the bass track gave back the channel allocated
    // for it (1) and took 5, so the allocator goes on 1, 2, 3, 4, 6.
    EXPECT_EQ(a->getChannel(), 0);
    for (int expected : {1, 2, 3, 4, 6})
        EXPECT_EQ(project->allocateMidiChannel(), expected);
}

// A note start without an end is reported once per imported track, with the
// count: a file of 200,000 of them once kept 200,000 errors for one message
// box and froze the window while it listed them.
TEST_F(MidiFileExchangeTest, NoteStartsWithoutEndsAreReportedOnceWithTheirCount)
{
    // For each case: how many note-ons lack an end, and the one error text expected, where null
    // means no error at all. The count is printed with a thousands separator.
    const struct {
        int unended;
        const char* message;
    } cases[] = {
        {0, nullptr},
        {1, "MidiDataTrack:importMidi found note start without note end."},
        {200000, "MidiDataTrack:importMidi found note start without note end. (200,000 times)"},
    };
    // Each case builds a format-0 file: an ended note on channel 0, then the run of unended
    // note-ons on channel 1, then an ended note on channel 2, so ended and unended notes never
    // share a channel.
    for (const auto& c : cases) {
        MidiFilePtr file(MidiFile_new(0, MIDI_FILE_DIVISION_PPQ, 480));
        MidiFileTrack* track = MidiFile_createTrack(file.get());
        MidiFileTrack_createNote(track, 0, 240, 0, 60, 100, 0);
        // The note-ons are one tick apart from tick 480 on, with the pitch cycling through 20..99;
        // at 200,000 each pitch starts 2,500 times without an end.
        for (int i = 0; i < c.unended; ++i)
            MidiFileTrack_createNoteOnEvent(track, 480 + i, 1, 20 + i % 80, 90);
        // Starting at 480 + unended puts this note after the whole run; with zero unended notes it
        // starts at 480.
        MidiFileTrack_createNote(track, 480 + c.unended, 960 + c.unended, 2, 72, 100, 0);
        const std::string path = write(file.get());
        log.clear();
        // A data track built directly, so the count is checked without the project or the chooser.
        MidiDataTrack data(true);
        data.importMidi(path, 0);
        std::vector<std::string> errors;
        // Lower wx log levels are more severe, so <= wxLOG_Error keeps errors and fatal errors and
        // drops warnings and info.
        for (const CapturingLog::Entry& entry : log.entries())
            if (entry.level <= wxLOG_Error)
                errors.push_back(entry.text);
        EXPECT_EQ(errors, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.unended;
        ASSERT_EQ(data.getPlacements().size(), 1u);
        // Both ended notes survive however many unended starts lie between them.
        EXPECT_EQ(data.getNotes(0, 0.0, 1e9).size(), 2u) << c.unended;   // the ended notes are kept
    }
}

TEST_F(MidiFileExchangeTest, MissingAndDamagedFilesAreReportedInOneMessageWithNameAndCause)
{
    MidiFilePtr good(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    MidiFileTrack_createNote(MidiFile_createTrack(good.get()), 0, 480, 0, 60, 100, 0);
    // whole holds the bytes of a valid one-track file; the truncated case writes it with its last
    // 5 bytes cut off.
    const std::string whole = readFile(write(good.get()));
    const std::string damaged = "not a Standard MIDI File, or damaged";
    const struct {
        const char* what;
        const char* content;   // null: no file; "/": a folder
        std::string cause;
    } cases[] = {
        {"garbage", "MThd nonsense", damaged},
        {"truncated in its track", nullptr, damaged},
        {"empty", "", damaged},
        {"a folder", "/", "Is a directory"},
        {"missing", nullptr, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(std::string(c.what) + ".mid");
        // The case's content selects the setup: "/" makes a folder, other text is written as it
        // is, null with the damaged cause writes the truncated copy, and null otherwise leaves no
        // file at all.
        if (c.content && std::string(c.content) == "/")
            std::filesystem::create_directory(path);
        else if (c.content)
            writeFile(path, c.content);
        else if (c.cause == damaged)
            writeFile(path, whole.substr(0, whole.size() - 5));
        // Both messages end with the quoted path and the cause, so one line names both the file
        // and the reason.
        const std::string where = " (\"" + path + "\": " + c.cause + ")\n";
        log.clear();
        project->importMidi(path);
        // Project::importMidi words a missing file differently from every other failure, while
        // MidiDataTrack::importMidi reports every case as a load failure.
        EXPECT_EQ(log.errorsText(),
                  (c.cause == "No such file or directory" ? "Project::importMidi: Unable to read MIDI file."
                                                          : "Project::importMidi: MidiFile_load returned NULL") +
                      where)
            << c.what;
        log.clear();
        MidiDataTrack track(true);
        track.importMidi(path, 0);
        EXPECT_EQ(log.errorsText(), "MidiDataTrack::importMidi: MidiFile_load returned NULL" + where) << c.what;
    }
    // No failing file reaches the chooser.
    EXPECT_EQ(chooser.asked, 0);

    MidiDataTrack track(true);
    MidiFilePtr empty(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    // A valid file with no tracks: asking for track 2 logs that the track is absent and adds no
    // placement.
    track.importMidi(write(empty.get()), 2);
    EXPECT_TRUE(log.contains("MidiDataTrack::importMidi: not track 2 in MIDI file", wxLOG_Error));
    EXPECT_TRUE(track.getPlacements().empty());
}

TEST_F(MidiFileExchangeTest, ExportWritesFormatOneAt480TicksPerQuarter)
{
    // One 0.5 s note of pitch 64 and velocity 100, starting at 1.0 s, in the Lead track.
    MidiDataTrack* data = project->addMidiTrack(nullptr, "Lead")->getMidiDataTrack();
    data->addNote(0, 1.0, 0.5, 64, 100, false);
    const std::string path = folder.file("out.mid");
    project->exportMidi(path);
    // The exact bytes: a header chunk and two track chunks, the tempo track first. Any change to
    // the writer's events, ticks or order changes this string.
    const std::string expected = std::string("MThd\0\0\0\6\0\1\0\2\1\xE0", 14) +
                                 std::string("MTrk\0\0\0\x0B\0\xFF\x51\3\7\xA1\x20\0\xFF\x2F\0", 19) +
                                 std::string("MTrk\0\0\0\x11\0\xC0\0\x87\x40\x90\x40\x64\x83\x60\x80\x40\0\0\xFF\x2F\0", 25);
    EXPECT_EQ(readFile(path), expected);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    EXPECT_EQ(folder.entryCount(), 1u);   // no temporary file is left
}

TEST_F(MidiFileExchangeTest, ExportThenImportGivesTheNotesBack)
{
    MidiDataTrack* data = project->addMidiTrack(nullptr, "Lead")->getMidiDataTrack();
    data->setProgram(12);
    // Times on the 1/960 s grid, and no overlapping notes of one pitch. The
    // ticks are multiples of 15, so the times (k/64 s) are exact in binary
    // and single precision cannot truncate them a tick short.
    const int grid[][3] = {{960, 1440, 60}, {990, 1095, 62}, {2010, 2955, 61}, {40005, 40020, 127}};
    for (const auto& n : grid)
        data->addNote(0, n[0] / 960.0, (n[1] - n[0]) / 960.0, static_cast<std::int8_t>(n[2]), 90, false);
    const std::string path = folder.file("round.mid");
    project->exportMidi(path);

    // Lead is MIDI track 0, so the imported copy is MIDI track 1; file track 1 is the one that
    // carries the notes and program 12.
    chooser.answer = {1};
    project->importMidi(path);
    MidiDataTrack* back = project->getMidiDataTrack(1);
    EXPECT_EQ(back->getProgram(), 12);
    const std::vector<Note> notes = back->getNotes(1, 0.0, 1000.0);
    ASSERT_EQ(notes.size(), 4u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Ticks and the tempo map are single precision.
        EXPECT_NEAR(notes[i].start, grid[i][0] / 960.0, 1e-5) << i;
        EXPECT_NEAR(notes[i].end, grid[i][1] / 960.0, 1e-5) << i;
        EXPECT_EQ(notes[i].pitch, grid[i][2]);
        EXPECT_EQ(notes[i].velocity, 90);
    }
}

// Three ways an export can fail; each must log one message and leave whatever was at the target.
TEST_F(MidiFileExchangeTest, AFailedExportKeepsTheOldFileAndSaysWhyInOneMessage)
{
    project->addMidiTrack(nullptr, "Lead")->getMidiDataTrack()->addNote(0, 1.0, 0.5, 64, 100, false);
    const struct {
        const char* what;
        std::string target;
        bool sizeLimit;   // writing stops as on a full disk
        std::string cause;
    } cases[] = {
        {"a folder in the way", folder.file("taken"), false, "it is a folder"},
        {"a missing folder", folder.file("no/such/folder.mid"), false, "No such file or directory"},
        {"a full disk", folder.file("full.mid"), true, "writing failed (is the disk full?)"},
    };
    // Case 0's target is made a folder and case 2's gets an old file, so the test can see that
    // both survive.
    std::filesystem::create_directory(cases[0].target);
    writeFile(cases[2].target, "the old file");
    const std::size_t entries = folder.entryCount();

    for (const auto& c : cases) {
        log.clear();
        // The file size limit and the SIGXFSZ handler are saved and put back around each export.
        // With the signal ignored, going past the limit makes the write fail with an error instead
        // of ending the process.
        rlimit previous{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit limited = previous;
        // Prepared for every case but applied only in the full-disk case.
        limited.rlim_cur = 16;   // bytes, below the size of the exported file
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        project->exportMidi(c.target);
        // Restored right after the export, before any assertion, so later writes by the test and
        // by gtest are not cut short.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        // Every cause yields one error text that names the quoted target and the reason.
        EXPECT_EQ(log.errorsText(), "MidiFile_save returned -1: Export MIDI cannot write MIDI file. (\"" + c.target +
                                        "\": " + c.cause + ")\n")
            << c.what;
    }
    // The folder, the old file's text and the entry count are as they were before all three
    // exports.
    EXPECT_TRUE(std::filesystem::is_directory(cases[0].target));
    EXPECT_EQ(readFile(cases[2].target), "the old file");
    EXPECT_EQ(folder.entryCount(), entries) << "no temporary file is left";
}
