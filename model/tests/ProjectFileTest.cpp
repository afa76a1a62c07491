/*
 * Tests the project text format through the fixture's saveText, writeProject, loadText,
 * loadProjectFile and saveProjectFile. There is one record per line, each ending in a blank and a
 * line feed, starting with the Project record and closing with a MainFrame record that lists the
 * rows. Strings are written as a length and then the text, so names may hold line feeds or words
 * that look like records. A failed load returns null with an error text, an empty row list and an
 * empty loadMap, and leaves the open project, the host folder and the file on disk as they were.
 * afterLoad is called before a loaded project is written back, because it recomputes the length,
 * and discardLoaded ends with the fixture's project current again.
 */
#include "model/tests/ProjectFixture.h"

#include "model/MeterResult.h"
#include "model/MidiDataTrack.h"
#include "model/Note.h"

#include <filesystem>

namespace {

// Joins times copies of item; a count of zero gives an empty string.
std::string repeated(const std::string& item, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += item;
    return text;
}

// A "Project" record: tracks is the count followed by the references.
std::string projectRecord(int id, const std::string& tracks, const std::string& activeRuler,
                          const std::string& activeTrack, const std::string& bars = "0")
{
    // The fields after the id are: a length of 60, the track list, 16 false flags, and the bars
    // vector written count first ("0" for none, so the huge-count case can pass "2000000000 1").
    // Then come two zeros, 36 more zeros, and finally the active ruler and active track ids.
    return "Project " + std::to_string(id) + " 60 " + tracks + " " + repeated("false ", 16) + bars +
           " 0 0 " + repeated("0 ", 36) + activeRuler + " " + activeTrack + " \n";
}

// A valid file by hand: one ruler track (1) with its ruler (2).
std::string rulerOnlyFile()
{
    // Ids: Project 0, ruler track 1 whose name is written as length and text ("5 Ruler"), its
    // ruler 2 with its RulerVis record, and a MainFrame record with one row, track 1.
    return projectRecord(0, "1 1", "2", "1") + "RulerTrack 1 5 Ruler 2 \n" + "RulerVis 2 0 10 1 \n" +
           "MainFrame 1 1 \n";
}

class ProjectFileTest : public ProjectFixture {};

// The default project must match both the checked-in golden file and the hand-built text, so a
// change to the format shows in both.
TEST_F(ProjectFileTest, ANewProjectIsWrittenAsTheGoldenFile)
{
    const std::string text = saveText(*project);
    EXPECT_EQ(readFile(KORBELT_MODEL_TEST_DATA "/new_project.qvt"), text);
    EXPECT_EQ(rulerOnlyFile(), text);
}

// Three ruler tracks are saved, loaded, saved and loaded again; the second and third texts must
// match.
TEST_F(ProjectFileTest, SaveOpenSaveOfThreeRulerTracksIsStable)
{
    project->addRulerTrack();
    project->addRulerTrack();
    const std::string first = saveText(*project);

    std::vector<ProjectTrack*> rows;
    std::string error;
    // rows receives the loaded tracks in MainFrame order; they are checked against the fixture's
    // row names.
    Project* loaded = loadText(first, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    ASSERT_EQ(3u, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(row(i)->name, rows[i]->getName());
    loaded->afterLoad();
    std::ostringstream secondOut;
    writeProject(secondOut, *loaded, rows);
    const std::string second = secondOut.str();
    // discardLoaded makes the fixture's project current again before the next load.
    discardLoaded();

    loaded = loadText(second, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    loaded->afterLoad();
    std::ostringstream thirdOut;
    writeProject(thirdOut, *loaded, rows);
    discardLoaded();

    EXPECT_EQ(second, thirdOut.str());
    // A new project is 60 s long until afterLoad recomputes its length; that
    // is the only difference.
    std::string firstAtZero = first;
    // "Project 0 60 " is 13 characters long; putting "Project 0 0 " in its place makes the first
    // text match the second.
    firstAtZero.replace(firstAtZero.find("Project 0 60 "), 13, "Project 0 0 ");
    EXPECT_EQ(firstAtZero, second);

    // Starting rfind at size - 2 skips the final line feed, so this is the last line, which must
    // begin with MainFrame and its row count 3.
    const std::string lastLine = second.substr(second.rfind('\n', second.size() - 2) + 1);
    EXPECT_EQ(0u, lastLine.find("MainFrame 3 "));
    std::istringstream lines(second);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(' ', line.back()) << line;
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(ProjectFileTest, TracksSharingARulerAndMidiChannelsRoundTrip)
{
    // Lead and Bass each get a MIDI data track, on channels 0 and 1; Lead's program is set so that
    // the load can check it.
    ProjectTrack* lead = project->addMidiTrack(nullptr, "Lead");
    project->addMidiTrack(nullptr, "Bass");
    lead->getMidiDataTrack()->setProgram(40);
    const std::string text = saveText(*project);
    // Both MIDI tracks refer to the ruler track's ruler (id 2), written once;
    // each data track's default segment follows it.
    EXPECT_NE(std::string::npos, text.find("MidiTrack 3 4 Lead 2 4 \n"));
    EXPECT_NE(std::string::npos, text.find("MidiTrack 6 4 Bass 2 7 \n"));
    // find equals rfind only when RulerVis occurs exactly once in the text.
    EXPECT_EQ(text.find("RulerVis "), text.rfind("RulerVis "));

    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(text, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    loaded->afterLoad();
    ASSERT_EQ(3u, loaded->getTracks().size());
    // The ruler track at row 0 and the MIDI track at row 1 point to the same ruler object after
    // the load.
    EXPECT_EQ(loaded->getRulerTrack(0)->getRuler(), loaded->getMidiTrack(1)->getRuler());
    EXPECT_EQ(0, loaded->getMidiDataTrack(0)->getChannel());
    EXPECT_EQ(1, loaded->getMidiDataTrack(1)->getChannel());
    EXPECT_EQ(40, loaded->getMidiDataTrack(0)->getProgram());
    // The channel flags are as saved: 0 and 1 are taken.
    EXPECT_EQ(2, loaded->allocateMidiChannel());
    discardLoaded();
    // discardLoaded makes the fixture's project current again.
    EXPECT_EQ(project.get(), Project::getCurrent());
}

TEST_F(ProjectFileTest, ANameHoldingALineFeedAndATokenRoundTrips)
{
    // Names are read by length, so the line feed and the text "MidiTrack 3 x" stay inside the name
    // and never start a record.
    row(0)->name = "a\nMidiTrack 3 x";
    const std::string text = saveText(*project);
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(text, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("a\nMidiTrack 3 x", rows[0]->getName());
    std::ostringstream again;
    writeProject(again, *loaded, rows);
    // Writing the loaded project back gives the same text byte for byte.
    EXPECT_EQ(text, again.str());
    discardLoaded();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(ProjectFileTest, ANameThatReadsLikeTheFollowingRecordsRoundTrips)
{
    // Its lines fit the id sequence, and one of them is a closing record.
    row(0)->name = "x\nRulerVis 2 0 10 1 \nMainFrame 1 1 \n";
    // A name that begins with a line feed and holds a copy of a MidiTrack record line.
    project->addMidiTrack(nullptr, "\nMidiTrack 3 4 Lead 2 4 \n");
    const std::string text = saveText(*project);
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(text, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(row(0)->name, rows[0]->getName());
    EXPECT_EQ(row(1)->name, rows[1]->getName());
    std::ostringstream again;
    writeProject(again, *loaded, rows);
    EXPECT_EQ(text, again.str());
    discardLoaded();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(ProjectFileTest, AnUnknownRecordBetweenKnownOnesIsSkipped)
{
    // The unknown "Strange" record with id 2 sits between the ruler track and its ruler, which has
    // id 3 here; the load skips it and still finds the active ruler.
    const std::string text = projectRecord(0, "1 1", "3", "1") + "RulerTrack 1 5 Ruler 3 \n" +
                             "Strange 2 one two \n" + "RulerVis 3 0 10 1 \n" + "MainFrame 1 1 \n";
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(text, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    EXPECT_NE(nullptr, loaded->getActiveRuler());
    discardLoaded();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(ProjectFileTest, CarriageReturnsBeforeLineFeedsAreAccepted)
{
    std::string text = rulerOnlyFile();
    // Inserting "\r" at a line feed moves that feed one place to the right, so the next search
    // starts at at + 2, past both characters.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(text, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    EXPECT_EQ("Ruler", rows.at(0)->getName());
    discardLoaded();
}

TEST_F(ProjectFileTest, DamagedFilesAreRefusedAndTheOpenProjectStays)
{
    // These valid pieces are combined below; each case breaks one rule of the format.
    const std::string ruler = "RulerTrack 1 5 Ruler 2 \n";
    const std::string rulerVis = "RulerVis 2 0 10 1 \n";
    const std::string valid = rulerOnlyFile();
    struct Case {
        const char* name;
        std::string text;
    };
    // Worked: the huge cases give counts or lengths far beyond what the text holds. "nan" puts
    // "Project 0 nan" in place of the 12 characters "Project 0 60", and "closing record without
    // rows" keeps "MainFrame " (10 characters) with nothing after it.
    const Case cases[] = {
        {"empty", ""},
        {"nonsense", "hello world\nthis is not a project\n"},
        {"unknown tokens only", "Foo 0 1 2\nBar 1 x\nMainFrame 0 \n"},
        {"missing closing record", valid.substr(0, valid.find("MainFrame"))},
        {"closing record without rows", valid.substr(0, valid.find("MainFrame") + 10)},
        {"first record is not the project", "RulerTrack 0 5 Ruler 1 \nRulerVis 1 0 10 0 \nMainFrame 1 0 \n"},
        {"wrong-class track reference", projectRecord(0, "1 2", "2", "1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"dangling track reference", projectRecord(0, "1 9", "2", "1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"active ruler is a track", projectRecord(0, "1 1", "1", "1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"no active track", projectRecord(0, "1 1", "2", "-1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"active track not in the project", projectRecord(0, "1 1", "2", "3") + ruler + rulerVis +
                                                "RulerTrack 3 5 Other 4 \nRulerVis 4 0 10 3 \nMainFrame 1 1 \n"},
        {"a track listed twice", projectRecord(0, "2 1 1", "2", "1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"no ruler track", projectRecord(0, "1 1", "2", "1") + "MidiTrack 1 4 Lead 2 3 \n" + "RulerVis 2 0 10 -1 \n" +
                               "MidiDataTrack 3 1 0 0 1 false 0 \n" + "MainFrame 1 1 \n"},
        {"huge track count", projectRecord(0, "2147483647 1", "2", "1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"huge vector count", projectRecord(0, "1 1", "2", "1", "2000000000 1") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"huge string length", projectRecord(0, "1 1", "2", "1") + "RulerTrack 1 999999999 Ruler 2 \n" + rulerVis +
                                   "MainFrame 1 1 \n"},
        {"nan", "Project 0 nan" + projectRecord(0, "1 1", "2", "1").substr(12) + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"reversed view span", projectRecord(0, "1 1", "2", "1") + ruler + "RulerVis 2 10 5 1 \n" + "MainFrame 1 1 \n"},
        {"infinite view span", projectRecord(0, "1 1", "2", "1") + ruler + "RulerVis 2 0 1e999 1 \n" + "MainFrame 1 1 \n"},
        {"a ruler owned twice", projectRecord(0, "2 1 3", "2", "1") + ruler + rulerVis + "RulerTrack 3 5 Other 2 \n" +
                                    "MainFrame 2 1 3 \n"},
        {"two rows for one track", projectRecord(0, "1 1", "2", "1") + ruler + rulerVis + "MainFrame 2 1 1 \n"},
        {"a row that is not a track", projectRecord(0, "1 1", "2", "1") + ruler + rulerVis + "MainFrame 1 2 \n"},
        {"more rows than objects", projectRecord(0, "1 1", "2", "1") + ruler + rulerVis + "MainFrame 2000000 1 \n"},
        {"a record longer than its line", projectRecord(0, "1 1", "2", "1") + "RulerTrack 1 30 Ruler 2 \nRulerVis 2 0 10 1 \n" +
                                              "MainFrame 1 1 \n"},
        {"two projects", projectRecord(0, "1 1", "2", "1") + ruler + rulerVis + projectRecord(3, "1 1", "2", "1") +
                             "MainFrame 1 1 \n"},
        {"closing record listing no rows", projectRecord(0, "1 1", "2", "1") + ruler + rulerVis + "MainFrame 0 \n"},
        {"closing record leaving a track out", projectRecord(0, "2 1 3", "2", "1") + ruler + rulerVis +
                                                   "RulerTrack 3 5 Other 4 \nRulerVis 4 0 10 3 \nMainFrame 1 1 \n"},
        {"a listed track uses one the project does not list",
         projectRecord(0, "2 1 5", "2", "1") + ruler + rulerVis + "RulerTrack 3 5 Other 4 \nRulerVis 4 0 10 3 \n" +
             "MidiTrack 5 4 Lead 4 6 \nMidiDataTrack 6 1 0 0 1 false 0 \nMainFrame 2 1 5 \n"},
        {"an item after a record's fields", projectRecord(0, "1 1", "2", "1") + "RulerTrack 1 5 Ruler 2 9 \n" + rulerVis +
                                                "MainFrame 1 1 \n"},
        {"an item after the project's fields", projectRecord(0, "1 1", "2", "1 x") + ruler + rulerVis + "MainFrame 1 1 \n"},
        {"a line between records that is no record", projectRecord(0, "1 1", "2", "1") + ruler + "stray words \n" +
                                                         rulerVis + "MainFrame 1 1 \n"},
        {"an item after the last record's fields", projectRecord(0, "1 1", "2", "1") + ruler + "RulerVis 2 0 10 1 0 \n" +
                                                       "MainFrame 1 1 \n"},
        {"a row more than the closing record counts", projectRecord(0, "1 1", "2", "1") + ruler + rulerVis +
                                                           "MainFrame 1 1 1 \n"},
        {"MIDI channel out of range", projectRecord(0, "2 1 3", "2", "1") + ruler + rulerVis + "MidiTrack 3 4 Lead 2 4 \n" +
                                          "MidiDataTrack 4 1 200 0 1 false 0 \n" + "MainFrame 2 1 3 \n"},
    };
    // Taken before the loads, so the open project's meter can be compared afterwards.
    const std::vector<double> barsBefore = project->getMeter(MeterLevel::Bars, 0, 1e9);
    for (const Case& c : cases) {
        // rows starts with one row in it, so the check below proves that a failed load empties it.
        std::vector<ProjectTrack*> rows{row(0)};
        std::string error;
        EXPECT_EQ(nullptr, loadText(c.text, rows, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(rows.empty()) << c.name;
        // A failed load leaves no ids behind in the global loadMap.
        EXPECT_TRUE(loadMap.empty()) << c.name;
        EXPECT_EQ(project.get(), Project::getCurrent()) << c.name;
    }
    // The open project was not touched.
    EXPECT_EQ(1u, project->getTracks().size());
    // Channel 0 is still free, which shows that no failed load took MIDI channels in the open
    // project.
    EXPECT_EQ(0, project->allocateMidiChannel());
    EXPECT_EQ(barsBefore, project->getMeter(MeterLevel::Bars, 0, 1e9));
}

TEST_F(ProjectFileTest, EveryTruncationOfAFileIsRefused)
{
    // The Lead track adds MIDI records, so the cut points fall inside more kinds of record.
    project->addMidiTrack(nullptr, "Lead");
    const std::string text = saveText(*project);
    // Only the closing record's last blank and line feed may be missing.
    for (std::size_t length = 0; length + 2 < text.size(); ++length) {
        std::vector<ProjectTrack*> rows;
        std::string error;
        EXPECT_EQ(nullptr, loadText(text.substr(0, length), rows, error)) << length;
    }
    std::vector<ProjectTrack*> rows;
    std::string error;
    EXPECT_NE(nullptr, loadText(text.substr(0, text.size() - 2), rows, error)) << error;
    discardLoaded();
}

TEST_F(ProjectFileTest, LoadingAFileSetsTheProjectFolderAndAFailedLoadRestoresIt)
{
    TemporaryFolder folder;
    std::vector<ProjectTrack*> rows;
    std::string error;
    // Set first, so the test can show that each failed load leaves it as it was.
    host.projectDir = "/previous";

    // Four failures: a missing file, whose error names it, then an empty file, a folder path and a
    // damaged file, whose errors mention empty and damaged.
    EXPECT_EQ(nullptr, loadProjectFile(folder.file("missing.qvt"), rows, error));
    EXPECT_NE(std::string::npos, error.find("missing.qvt"));
    writeFile(folder.file("empty.qvt"), "");
    EXPECT_EQ(nullptr, loadProjectFile(folder.file("empty.qvt"), rows, error));
    EXPECT_NE(std::string::npos, error.find("empty"));
    EXPECT_EQ(nullptr, loadProjectFile(folder.path(), rows, error));
    writeFile(folder.file("bad.qvt"), "Project 0 nan \nMainFrame 0 \n");
    EXPECT_EQ(nullptr, loadProjectFile(folder.file("bad.qvt"), rows, error));
    EXPECT_NE(std::string::npos, error.find("damaged"));
    EXPECT_EQ("/previous", host.projectDir);

    writeFile(folder.file("good.qvt"), rulerOnlyFile());
    Project* loaded = loadProjectFile(folder.file("good.qvt"), rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    // A successful load sets the host's folder to the file's folder and makes the loaded project
    // current.
    EXPECT_EQ(folder.path(), host.projectDir);
    EXPECT_EQ(loaded, Project::getCurrent());
    discardLoaded();
}

// A track whose record cannot be completed (as an audio channel whose sample
// file cannot be written).
class UnwritableTrack : public FakeTrack {
public:
    UnwritableTrack()
        : FakeTrack(TrackKind::Ruler, "unwritable")
    {
    }
    // Reports the failure only while Serialize::savePhase is set, and writes its record as usual
    // either way; the reported text reaches saveProjectFile's error.
    void serialize(std::ostream& out) const override
    {
        if (Serialize::savePhase)
            Serialize::reportSaveFailure("a side file cannot be written");
        FakeTrack::serialize(out);
    }
};

TEST_F(ProjectFileTest, AFailedSaveKeepsTheOldFile)
{
    TemporaryFolder folder;
    const std::string path = folder.file("song.qvt");
    std::string error;
    // A first save succeeds, sets the host's folder and writes exactly what saveText produces.
    ASSERT_TRUE(saveProjectFile(path, *project, host.rows, error)) << error;
    EXPECT_EQ(folder.path(), host.projectDir);
    const std::string old = readFile(path);
    EXPECT_EQ(saveText(*project), old);

    UnwritableTrack unwritable;
    std::vector<ProjectTrack*> rows = host.rows;
    // The track is appended only to the row list, not to the project; the extra ruler track makes
    // the new text differ from the old file.
    rows.push_back(&unwritable);
    project->addRulerTrack();
    EXPECT_FALSE(saveProjectFile(path, *project, rows, error));
    EXPECT_NE(std::string::npos, error.find("side file"));
    EXPECT_EQ(old, readFile(path));
    // One entry: the failed save left neither a partial file nor a temporary one.
    EXPECT_EQ(1u, folder.entryCount());   // no temporary file left behind

    // A missing parent folder and a path that is itself a folder both fail with an error and
    // create nothing.
    EXPECT_FALSE(saveProjectFile(folder.file("no/such/folder.qvt"), *project, host.rows, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(saveProjectFile(folder.path(), *project, host.rows, error));
    EXPECT_NE(std::string::npos, error.find("folder"));
    EXPECT_EQ(1u, folder.entryCount());

    // A later good save still replaces the file, leaving one entry.
    ASSERT_TRUE(saveProjectFile(path, *project, host.rows, error)) << error;
    EXPECT_EQ(saveText(*project), readFile(path));
    EXPECT_EQ(1u, folder.entryCount());
}

TEST_F(ProjectFileTest, TheMeterIsSavedWithoutTheGridAndTheThirtySeventhBand)
{
    // 37 bands, the last of them empty; 1234.5678 checks that the digits after the point come back
    // exactly.
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{0.0, 2.0, 1234.5678};
    result->beats = new std::vector<double>{0.0, 1.0, 2.0};
    result->tatums = new std::vector<double>{0.0, 0.5};
    result->bandAccents = new std::vector<std::vector<double>*>;
    for (int band = 0; band < 37; ++band)
        result->bandAccents->push_back(new std::vector<double>(band == 36 ? 0 : 3, band));
    project->setMeter(result);
    // Makes a grid, which must not be saved.
    project->generateGrid(MeterLevel::Beats, 1);
    std::vector<double> signal;
    // With the analysis in place the call returns 172.265625 for band 36, the frame rate also used
    // in the five-hour test.
    EXPECT_EQ(172.265625, project->getBandAccent(signal, 36));

    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(saveText(*project), rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    // After the load the bars and beats match, the grid is empty, band 35 gives three values of
    // 35.0, and band 36 is gone: an empty signal and 0.0.
    EXPECT_TRUE(loaded->hasMeter());
    EXPECT_EQ((std::vector<double>{0.0, 2.0, 1234.5678}), loaded->getMeter(MeterLevel::Bars, 0, 1e9));
    EXPECT_EQ((std::vector<double>{0.0, 1.0, 2.0}), loaded->getMeter(MeterLevel::Beats, 0, 1e9));
    EXPECT_TRUE(loaded->getMeter(MeterLevel::Grid, 0, 1e9).empty());
    EXPECT_EQ(172.265625, loaded->getBandAccent(signal, 35));
    EXPECT_EQ((std::vector<double>(3, 35.0)), signal);
    EXPECT_EQ(0.0, loaded->getBandAccent(signal, 36));
    EXPECT_TRUE(signal.empty());
    discardLoaded();
}

TEST_F(ProjectFileTest, TimesPastAThousandSecondsComeBackExact)
{
    // Past 1000 s these values have seven or more significant digits, so the save must write
    // enough digits for them to compare exactly.
    const std::vector<double> times{1000.0005, 3599.928, 36000.123456};
    // Annotation labels become placements of their own.
    project->createAnnotationTrack("Labels", {times[0], times[1], times[2], times[2] + 0.5});
    MidiDataTrack* lead = project->addMidiTrack(nullptr, "Lead")->getMidiDataTrack();
    // One placement from times[0] to 1 s past times[2]; each time gets a 0.020833 s note inside
    // it.
    const int placement = lead->addEmptySegment(times[0], times[2] + 1.0 - times[0]);
    for (const double time : times)
        lead->addNote(placement, time, 0.020833, 60, 100, false);
    auto* result = new MeterResult;
    result->bars = new std::vector<double>(times);
    result->beats = new std::vector<double>(times);
    result->tatums = new std::vector<double>(times);
    result->bandAccents = new std::vector<std::vector<double>*>;
    project->setMeter(result);
    // updateLength makes the saved length cover the new times; the loaded length, after afterLoad,
    // must equal it.
    project->updateLength();
    const std::string first = saveText(*project);

    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(first, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    loaded->afterLoad();
    // Exact equality, not near: every time must come back bit for bit.
    for (const MeterLevel level : {MeterLevel::Bars, MeterLevel::Beats, MeterLevel::Tatums})
        EXPECT_EQ(times, loaded->getMeter(level, 0, 1e9));
    EXPECT_EQ(project->getLength(), loaded->getLength());
    // MIDI data tracks 0 and 1 are the annotation track and Lead; their placements, segment ends
    // and note times are compared exactly.
    for (unsigned track = 0; track < 2; ++track) {
        const MidiDataTrack* saved = project->getMidiDataTrack(track);
        const MidiDataTrack* read = loaded->getMidiDataTrack(track);
        ASSERT_EQ(saved->getPlacements().size(), read->getPlacements().size());
        for (const MidiDataTrack::SegmentRef& ref : saved->getPlacements()) {
            EXPECT_EQ(ref.start, read->getSegmentStart(ref.id));
            EXPECT_EQ(saved->getSegmentEnd(ref.id), read->getSegmentEnd(ref.id));
        }
        const std::vector<Note> savedNotes = saved->getAllNotes(0, 1e9);
        const std::vector<Note> readNotes = read->getAllNotes(0, 1e9);
        ASSERT_EQ(savedNotes.size(), readNotes.size());
        for (std::size_t i = 0; i < savedNotes.size(); ++i) {
            EXPECT_EQ(savedNotes[i].start, readNotes[i].start);
            EXPECT_EQ(savedNotes[i].end, readNotes[i].end);
        }
    }
    // The original project still holds its three notes after the save.
    EXPECT_EQ(3u, lead->getAllNotes(0, 1e9).size());
    EXPECT_EQ(times[1], loaded->getMidiDataTrack(1)->getAllNotes(0, 1e9).at(1).start);
    EXPECT_EQ(times[2], loaded->getMidiDataTrack(0)->getSegmentStart(1));

    std::ostringstream second;
    writeProject(second, *loaded, rows);
    // Writing the loaded project again reproduces the first text unchanged.
    EXPECT_EQ(first, second.str());
    discardLoaded();
}

TEST_F(ProjectFileTest, AFiveHourAnalysisOverAGigabyteSavesAndOpens)
{
    // Five hours at 172.265625 frames per second. All 36 bands of such an
    // analysis write 1.1 GB and more (values of many digits write up to
    // twice that); one band holds the values this test checks,
    // and a sparse tail after the closing record (never read, no disk space)
    // brings the file to that size without the test holding 900 MB of bands.
    const std::size_t frames = static_cast<std::size_t>(5 * 3600 * 172.265625);
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{0.0, 2.0};
    result->beats = new std::vector<double>{0.0, 1.0};
    result->tatums = new std::vector<double>{0.0, 0.5};
    result->bandAccents = new std::vector<std::vector<double>*>;
    auto* accents = new std::vector<double>(frames);
    for (std::size_t i = 0; i < frames; ++i)
        (*accents)[i] = static_cast<double>(i % 1000) / 1000.0;
    result->bandAccents->push_back(accents);
    project->setMeter(result);

    TemporaryFolder folder;
    const std::string path = folder.file("long.qvt");
    std::string error;
    ASSERT_TRUE(saveProjectFile(path, *project, host.rows, error)) << error;
    // 1100 << 20 is 1,153,433,600 bytes; the part added after the closing record is zeros.
    std::filesystem::resize_file(path, std::uintmax_t(1100) << 20);

    std::vector<ProjectTrack*> rows;
    // Opening the full-size file must still load the one band intact.
    Project* loaded = loadProjectFile(path, rows, error);
    ASSERT_NE(nullptr, loaded) << error;
    std::vector<double> signal;
    loaded->getBandAccent(signal, 0);
    ASSERT_EQ(frames, signal.size());
    // Exact equality: 0.999 must survive the text round trip unchanged.
    EXPECT_EQ(0.999, signal[999]);
    EXPECT_EQ(static_cast<double>((frames - 1) % 1000) / 1000.0, signal[frames - 1]);
    discardLoaded();
}

} // namespace
