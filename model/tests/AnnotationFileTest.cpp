/*
 * Tests of importing and exporting annotation files through Project. Each test builds a project or
 * file, runs importAnnotations or exportAnnotations, and compares the result as text: the file
 * bytes, or the tracks as tracksText renders them. It also checks the fixture's log for the errors
 * expected. The cases cover round trips, how labels and times are parsed, spans ending before they
 * start, zero-length spans, the layout and collapse of imported rows, unreadable input and a
 * failed write.
 */
#include "model/MidiDataTrack.h"
#include "model/tests/ProjectFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// tracksText lists each MIDI data track as "name: start-end ..." so a whole project compares as
// one string.
class AnnotationFileTest : public ProjectFixture {
protected:
    // name: start-end start-end ... of every MIDI data track, one per line.
    std::string tracksText(Project& p)
    {
        std::string text;
        // The i-th name's index fetches the i-th data track; each span's end comes from
        // getSegmentEnd for the placement's segment id.
        for (std::size_t i = 0; i < p.getMidiTrackNames().size(); ++i) {
            MidiDataTrack* data = p.getMidiDataTrack(static_cast<unsigned>(i));
            text += data->getName() + ":";
            char buffer[64];
            for (const MidiDataTrack::SegmentRef& ref : data->getPlacements()) {
                // %g drops trailing zeros, so 3.5 prints "3.5" and 1234.57 prints "1234.57".
                std::snprintf(buffer, sizeof buffer, " %g-%g", ref.start, data->getSegmentEnd(ref.id));
                text += buffer;
            }
            text += "\n";
        }
        return text;
    }

    // Every file a test writes or reads is named through folder.file.
    TemporaryFolder folder;
};

} // namespace

TEST_F(AnnotationFileTest, ExportWritesNamesAndSpansAndRoundTrips)
{
    project->createAnnotationTrack("a", {1.0, 2.0, 3.0, 3.5});
    project->createAnnotationTrack("b", {});
    const std::string path = folder.file("out.ann");
    project->exportAnnotations(path);
    // Each item is followed by one blank, and each span is written as its start and its negated
    // end: {1, 2, 3, 3.5} gives "1 -2 3 -3.5 ". A track with no spans is written "b: ".
    EXPECT_EQ(readFile(path), "a: 1 -2 3 -3.5 \nb: \n");

    // Import into a project without other MIDI tracks, export again.
    FakeHost otherHost;
    Project other;
    other.addRulerTrack();
    other.importAnnotations(path);
    EXPECT_EQ(tracksText(other), "a: 1-2 3-3.5\nb:\n");
    const std::string again = folder.file("again.ann");
    other.exportAnnotations(again);
    // Importing and exporting again reproduces the first export byte for byte.
    EXPECT_EQ(readFile(again), readFile(path));
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(AnnotationFileTest, ImportReadsLabelsAndTimesAsTheFileFormatSays)
{
    // The cases show several parsing rules. A lone start gets a 0.1 s span (3 gives 3-3.1). A
    // leading minus on a time is dropped ("-1 -2" gives 1-2). Words that are not accepted as times
    // run into the next label ("3 4 b"). "3rd:" splits into the time 3 and the label "rd". An
    // empty file yields no tracks.
    const struct {
        const char* content;
        const char* tracks;
    } cases[] = {
        {"x y: 1 2 3", "x y: 1-2 3-3.1\n"},
        {"x: -1 -2", "x: 1-2\n"},
        {"a: b: 1 2", "a:\nb: 1-2\n"},
        {"a: 1 2 70000000 3 4 b: 5", "a: 1-2\n3 4 b: 5-5.1\n"},
        {"a: 1 2 3rd: 4", "a: 1-2 3-3.1\nrd: 4-4.1\n"},
        {"a: 2 1 3 4", "a: 3-4\n"},   // a span ending before it starts is left out
        {"a: 1 -70000000 b: 2", "a: 1-1.1\nb: 2-2.1\n"},
        {"", ""},
        {"d: 1234.57 1300", "d: 1234.57-1300\n"},
    };
    for (const auto& c : cases) {
        FakeHost otherHost;
        Project other;
        other.addRulerTrack();
        const std::string path = folder.file("in.ann");
        writeFile(path, c.content);
        // Every import, even of an empty file, makes exactly one layout call on its host.
        const int layouts = otherHost.layoutCalls;
        other.importAnnotations(path);
        EXPECT_EQ(tracksText(other), c.tracks) << c.content;
        EXPECT_EQ(otherHost.layoutCalls, layouts + 1) << c.content;
    }
}

TEST_F(AnnotationFileTest, ASpanEndingBeforeItStartsIsRefusedWithTheLabelsError)
{
    const std::string path = folder.file("in.ann");
    writeFile(path, "x: 5 -2 7 8\n");
    project->importAnnotations(path);
    EXPECT_EQ(tracksText(*project), "x: 7-8\n");
    EXPECT_EQ(log.errorsText(),
              "The annotation \"x\" has a span from 5 s to 2 s, which ends before it starts; the span is left out.\n");
}

TEST_F(AnnotationFileTest, SpansEndingBeforeTheyStartAreReportedOncePerLabel)
{
    // 1,234 such spans around a good one on one label, one on the next.
    std::string content = "x: 5 -2 7 8";
    // The 1,233 added "9 -1" spans plus the first "5 -2" make 1,234 bad spans on x, reported in
    // one message with the first one's times.
    for (int i = 1; i < 1234; ++i)
        content += " 9 -1";
    content += "\ny: 4 -3\n";
    const std::string path = folder.file("in.ann");
    writeFile(path, content);
    project->importAnnotations(path);
    EXPECT_EQ(tracksText(*project), "x: 7-8\ny:\n");
    EXPECT_EQ(log.errorsText(), "The annotation \"x\" has 1,234 spans that end before they start, the first from 5 s "
                                "to 2 s; they are left out.\n"
                                "The annotation \"y\" has a span from 4 s to 3 s, which ends before it starts; the "
                                "span is left out.\n");
}

TEST_F(AnnotationFileTest, ZeroLengthSpansExportAgain)
{
    // At the end of the project and at its start: the two edges of the
    // window the export takes.
    const std::string content = "x: 10 -10 \ny: 0 -0 1 -2 \n";
    const std::string path = folder.file("in.ann");
    writeFile(path, content);
    project->importAnnotations(path);
    EXPECT_EQ(tracksText(*project), "x: 10-10\ny: 0-0 1-2\n");
    const std::string again = folder.file("again.ann");
    project->exportAnnotations(again);
    EXPECT_EQ(readFile(again), content);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(AnnotationFileTest, ImportedTracksAreCollapsedAndTheLastIsActive)
{
    const std::string path = folder.file("in.ann");
    writeFile(path, "one: 1 2\ntwo: 3 4\n");
    project->importAnnotations(path);
    // The two imported tracks take rows 1 and 2.
    ASSERT_EQ(host.rows.size(), 3u);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_TRUE(row(i)->collapsed);
        EXPECT_TRUE(row(i)->labelCollapsed);
    }
    EXPECT_EQ(project->getActiveTrack(), row(2));
    // The project length grows to the last span end, 4.
    EXPECT_DOUBLE_EQ(project->getLength(), 4.0);
    EXPECT_TRUE(log.contains("nimi: two"));
}

TEST_F(AnnotationFileTest, AFileEndingInsideALabelStops)
{
    const std::string path = folder.file("in.ann");
    // Text after the last time with no colon is an unfinished label; it is dropped and reported.
    writeFile(path, "done: 1 2 unfinished label");
    project->importAnnotations(path);
    EXPECT_EQ(tracksText(*project), "done: 1-2\n");
    EXPECT_TRUE(log.contains("ends inside a label", wxLOG_Error));
    log.clear();
    project->importAnnotations(folder.file("missing.ann"));
    EXPECT_TRUE(log.contains("Cannot read the annotation file", wxLOG_Error));
    // A folder opens as a stream that reads nothing.
    log.clear();
    const std::string folderPath = folder.file("chosen.ann");
    std::filesystem::create_directory(folderPath);
    // A folder opens as a stream that reads nothing, so the import reports the same error as a
    // missing file.
    project->importAnnotations(folderPath);
    EXPECT_TRUE(log.contains("Cannot read the annotation file", wxLOG_Error));
    // Neither failed import changed the track imported earlier.
    EXPECT_EQ(tracksText(*project), "done: 1-2\n");
}

TEST_F(AnnotationFileTest, AFailedExportKeepsTheOldFile)
{
    project->createTestAnnotationTrack();
    const std::string target = folder.file("taken");
    // A folder at the target path makes the write fail.
    std::filesystem::create_directory(target);
    project->exportAnnotations(target);
    EXPECT_TRUE(log.contains("Cannot write the annotation file", wxLOG_Error));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // The folder is the only entry left, so the failed export left no other file behind.
    EXPECT_EQ(folder.entryCount(), 1u);
    const std::string path = folder.file("test.ann");
    project->exportAnnotations(path);
    EXPECT_EQ(readFile(path), "satakieli: 1 -2 4 -5 \n");
}
