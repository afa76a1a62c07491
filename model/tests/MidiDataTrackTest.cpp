/*
 * Checks MidiDataTrack against a project set up by ProjectFixture, which supplies the project,
 * saveText, loadText, discardLoaded and an error log. The tests cover a new track's default
 * placement and MIDI channel, the events given for scheduler windows (program change, volume,
 * mute, clamping, no event lost or repeated), and the equality of the many-placement note walk
 * with per-placement queries. They also cover trimming limits, building a segment from notes,
 * save-open-save round trips, refused damaged records, editing the selection, the change stamp,
 * transcribed notes and the pitch recorder. Any test that loads a project calls afterLoad before
 * using it and discardLoaded before finishing.
 */
#include "model/MidiDataTrack.h"
#include "model/MidiSegment.h"
#include "model/tests/ProjectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Adds a helper that creates tracks inside the project, unlike the bare MidiDataTrack objects that
// several tests build on the stack.
class MidiDataTrackTest : public ProjectFixture {
protected:
    // A data track of the project's row, so saving and loading reach it.
    MidiDataTrack* addTrack(const std::string& name)
    {
        // The track comes from a row added to the project, so saveText writes it and a later load
        // rebuilds it.
        return project->addMidiTrack(nullptr, name)->getMidiDataTrack();
    }
};

// Turns events into text, in order: "pc<program>/<channel>" for a program change, otherwise "on"
// or "off" followed by "<pitch>/<velocity>/<channel>". Each entry ends with a space, and an empty
// list gives an empty string, so one string comparison checks kinds, values and order together.
std::string eventText(const std::vector<MidiEvent>& events)
{
    std::string text;
    for (const MidiEvent& e : events) {
        if (e.kind == MidiEvent::ProgramChange)
            text += "pc" + std::to_string(e.program) + "/" + std::to_string(e.channel) + " ";
        else
            text += (e.kind == MidiEvent::NoteOn ? "on" : "off") + std::to_string(e.pitch) + "/" +
                    std::to_string(e.velocity) + "/" + std::to_string(e.channel) + " ";
    }
    return text;
}

} // namespace

TEST_F(MidiDataTrackTest, ANewTrackHoldsOneProjectLongPlacementAndAChannel)
{
    {
        // A default-constructed track takes a channel from the project while it lives. Here it
        // takes channel 0, so the next allocation below returns 1.
        MidiDataTrack track;
        ASSERT_EQ(track.getPlacements().size(), 1u);
        EXPECT_EQ(track.getPlacements()[0].id, 0);
        EXPECT_DOUBLE_EQ(track.getSegmentStart(0), 0.0);
        EXPECT_DOUBLE_EQ(track.getSegmentEnd(0), 60.0);
        EXPECT_EQ(track.getNextPlacementId(), 1);
        EXPECT_EQ(track.getChannel(), 0);
        EXPECT_EQ(project->allocateMidiChannel(), 1);
        // Gives channel 1 back so that, once the track is destroyed, the allocation below can show
        // that channel 0 is free again.
        project->releaseMidiChannel(1);
    }
    // The destructor gave channel 0 back.
    EXPECT_EQ(project->allocateMidiChannel(), 0);
    // Constructed with true, the track starts with no placement at all. getSegmentIdAt then
    // returns -1 and an unknown id's name falls back to "Unnamed".
    MidiDataTrack bare(true);
    EXPECT_TRUE(bare.getPlacements().empty());
    EXPECT_EQ(bare.getLength(), 0.0);
    EXPECT_EQ(bare.getSegmentIdAt(0.0), -1);
    EXPECT_EQ(bare.getSegmentName(3), "Unnamed");
}

TEST_F(MidiDataTrackTest, EventsOfAWindow)
{
    MidiDataTrack track(true);
    track.setChannel(3);
    // Placement a covers 1.0 to 3.0 s and b covers 1.002 to 1.007 s. The first window runs from
    // 1.0 to 1.006 s.
    const int a = track.addEmptySegment(1.0, 2.0);
    track.addNote(a, 1.001, 0.5, 60, 127, false);
    track.addNote(a, 1.003, 0.002, 61, 100, false);   // on and off in one window
    const int b = track.addEmptySegment(1.002, 0.005); // starts 2 ms into the window, 5 ms long
    track.addNote(b, 1.002, 0.001, 62, 90, false);
    track.addNote(b, 1.0065, 0.001, 63, 90, false);   // past the window's end

    // The first call starts with the program change (program 0 on channel 3). It then gives every
    // note on and note off inside the window: 60 starts at 1.001 s but ends at 1.501 s, so only
    // its note on appears.
    EXPECT_EQ(eventText(track.getEvents(1.0, 0.006)),
              "pc0/3 on60/127/3 on61/100/3 off61/100/3 on62/90/3 off62/90/3 ");
    // The next window, 1.006 to 1.012 s, gives both events of note 63 (1.0065 to 1.0075 s).
    EXPECT_EQ(eventText(track.getEvents(1.006, 0.006)), "on63/90/3 off63/90/3 ");
    track.setProgram(40);
    track.setVolume(0.5f);
    // At volume 0.5, velocities are scaled: 127 gives 63, 100 gives 50 and 90 gives 45. The new
    // program 40 is sent first.
    EXPECT_EQ(eventText(track.getEvents(1.0, 0.006)),
              "pc40/3 on60/63/3 on61/50/3 off61/50/3 on62/45/3 off62/45/3 ");
    // Asking for the same window again still gives its notes, but the program change is not
    // repeated until the program changes again.
    EXPECT_EQ(eventText(track.getEvents(1.0, 0.006)).substr(0, 4), "on60");   // the program goes once
    track.mute();
    track.setProgram(41);
    // While muted, no events come out, not even for the program set during the mute.
    EXPECT_TRUE(track.getEvents(1.0, 0.006).empty());
    track.unmute();
    // After unmuting, the next window, wherever it lies, opens with the program change set during
    // the mute.
    EXPECT_EQ(eventText(track.getEvents(1.5, 0.006)).substr(0, 5), "pc41/");
}

TEST_F(MidiDataTrackTest, StoredValuesThatAreNoMidiDataAreKeptInRangeOnTheWayOut)
{
    MidiDataTrack track(true);
    const int a = track.addEmptySegment(0.0, 1.0);
    // Stores a pitch of -1 and a velocity of -56, which no MIDI message can carry.
    track.addNote(a, 0.001, 0.5, -1, -56, false);
    track.setVolume(2.0f);
    const std::vector<MidiEvent> events = track.getEvents(0.0, 0.006);
    // Only the program change and the note on fall in the window, because the note ends at 0.501
    // s.
    ASSERT_EQ(events.size(), 2u);
    // The stored pitch of -1 comes out as 127, and the velocity of -56 comes out as 0 even at
    // volume 2.0.
    EXPECT_EQ(events[1].pitch, 127);
    EXPECT_EQ(events[1].velocity, 0);
    track.getEvents(0.0, 0.006);
}

TEST_F(MidiDataTrackTest, SuccessiveWindowsGiveEveryEventExactlyOnce)
{
    // Overlapping placements and one segment placed twice (linked). Every
    // note lies within its placement, so each has its note off.
    MidiDataTrack track(true);
    // Placement a covers 0 to 2 s and holds 20 notes. The last one starts at 1.76 s and ends at
    // about 1.833 s.
    const int a = track.addEmptySegment(0.0, 2.0);
    for (int i = 0; i < 20; ++i)
        track.addNote(a, 0.05 + i * 0.09, 0.0731, static_cast<std::int8_t>(40 + i), 100, false);
    // Placement b covers 0.5 to 1.5 s. Its last note ends at 1.33 s, and linking it at 1.25 s
    // repeats its notes 0.75 s later, up to 2.08 s.
    const int b = track.addEmptySegment(0.5, 1.0);
    for (int i = 0; i < 10; ++i)
        track.addNote(b, 0.51 + i * 0.08, 0.1, static_cast<std::int8_t>(70 + i), 100, false);
    track.linkSegment(b, 1.25);
    // Counts events by (kind, pitch), so a duplicate or a missing event shows up as a count other
    // than the expected one.
    std::map<std::tuple<int, int>, int> counts;
    std::vector<MidiEvent> all;
    // As the scheduler steps: each window starts where the last one ended.
    double start = 0.0;
    // 500 windows of 6 ms cover 0 to 3 s, which is past the last note off at 2.08 s.
    for (int w = 0; w < 500; ++w, start += 0.006)
        for (const MidiEvent& e : track.getEvents(start, 0.006)) {
            ++counts[{e.kind, e.pitch}];
            all.push_back(e);
        }
    // The program change is counted with pitch 0 and must appear exactly once across all the
    // windows.
    EXPECT_EQ(counts[std::make_tuple(int(MidiEvent::ProgramChange), 0)], 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ((counts[{MidiEvent::NoteOn, 40 + i}]), 1) << i;
        EXPECT_EQ((counts[{MidiEvent::NoteOff, 40 + i}]), 1) << i;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ((counts[{MidiEvent::NoteOn, 70 + i}]), 2) << i;   // once per placement
        EXPECT_EQ((counts[{MidiEvent::NoteOff, 70 + i}]), 2) << i;
    }
    // One program change, 20 notes in a with two events each, and 10 notes of b played at two
    // placements with two events each: 1 + 40 + 40 = 81 events.
    EXPECT_EQ(all.size(), 1u + 40u + 40u);
}

namespace {

// Writes each note as pitch@start-end#id. Because the id is included, comparing two strings checks
// which notes came back, not just their times.
std::string noteText(const std::vector<Note>& notes)
{
    std::ostringstream text;
    for (const Note& note : notes)
        text << int(note.pitch) << "@" << note.start << "-" << note.end << "#" << note.id << " ";
    return text.str();
}

// The placement ids of a saved track's record replaced by the given ones, in
// list order: "MidiDataTrack", object id, next id, channel, program, volume,
// muted, count, then per placement its segment, start, id and selection.
std::string withPlacementIds(const std::string& text, const std::vector<int>& ids)
{
    // Edits only the first MidiDataTrack record in the text, from its name up to the end of its
    // line.
    const std::size_t at = text.find("MidiDataTrack ");
    const std::size_t end = text.find('\n', at);
    std::istringstream in(text.substr(at, end - at));
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    // Per the layout above, placement i's id is word 8 + 4i + 2. For example, the second
    // placement's id is word 14. at throws if the record has fewer placements than ids given.
    for (std::size_t i = 0; i < ids.size(); ++i)
        words.at(8 + 4 * i + 2) = std::to_string(ids[i]);
    std::string record;
    for (const std::string& word : words)
        record += word + " ";
    // The record is rebuilt with single spaces and a trailing space, and the text before and after
    // it is kept unchanged.
    return text.substr(0, at) + record + text.substr(end);
}

} // namespace

// The export and the editor ask for the notes of many placements at once;
// that walk gives what asking placement by placement in list order gives,
// and every placement is found by its id, however the ids lie in the list.
TEST_F(MidiDataTrackTest, AllNotesFollowThePlacementListAndIdsFindTheirPlacement)
{
    // Declared outside the layouts so the loading lambda can fill it by reference; it stays alive
    // until discardLoaded.
    std::vector<ProjectTrack*> loadedRows;
    const struct {
        const char* what;
        std::function<MidiDataTrack*()> build;
        const char* whole;   // the notes of the whole project, pitch@start only
    } layouts[] = {
        {"overlapping placements",
         [&] {
             MidiDataTrack* track = addTrack("overlap");
             // Placement a (0 to 4 s) overlaps b (2 to 6 s). b's note at 5.0 s lies in b alone.
             const int a = track->addEmptySegment(0.0, 4.0);
             track->addNote(a, 0.5, 0.5, 60, 100, false);
             track->addNote(a, 1.5, 2.0, 61, 100, true);
             const int b = track->addEmptySegment(2.0, 4.0);
             track->addNote(b, 2.25, 0.5, 62, 100, false);
             track->addNote(b, 5.0, 0.5, 63, 100, false);
             return track;
         },
         "60@0.5 61@1.5 62@2.25 63@5 "},
        {"one segment placed several times, out of time order",
         [&] {
             MidiDataTrack* track = addTrack("linked");
             // One segment placed at 1.0, 5.0 and 0.25 s, so its note at 0.5 s into the segment
             // appears at 1.5, 5.5 and 0.75 s. The whole-project walk lists these in placement
             // order, not in time order.
             const int a = track->addEmptySegment(1.0, 2.0);
             track->addNote(a, 1.5, 0.25, 64, 100, false);
             track->linkSegment(a, 5.0);
             track->linkSegment(a, 0.25);
             return track;
         },
         "64@1.5 64@5.5 64@0.75 "},
        {"empty segments between others",
         [&] {
             MidiDataTrack* track = addTrack("empty");
             track->addEmptySegment(0.0, 3.0);
             const int b = track->addEmptySegment(3.0, 1.0);
             track->addNote(b, 3.5, 0.25, 65, 100, false);
             // A placement of zero length at 10 s, with nothing in it.
             track->addEmptySegment(10.0, 0.0);
             return track;
         },
         "65@3.5 "},
        {"placements removed from the middle",
         [&] {
             MidiDataTrack* track = addTrack("removed");
             for (int i = 0; i < 5; ++i) {
                 // The track from addTrack already holds the default placement with id 0, so these
                 // get ids 1 to 5, with pitches 66 to 70.
                 const int id = track->addEmptySegment(2.0 * i, 1.0);
                 track->addNote(id, 2.0 * i + 0.5, 0.25, static_cast<std::int8_t>(66 + i), 100, false);
             }
             // Clears any selection first, so that only the two placements chosen next are
             // removed.
             track->deselectAllSegments();
             track->setSegmentSelected(2, true);   // ids 1 and 3: the first is the default placement
             track->setSegmentSelected(4, true);
             // Removes ids 2 and 4, which hold pitches 67 and 69, leaving 66, 68 and 70.
             track->deleteSelectedSegments();
             return track;
         },
         "66@0.5 68@4.5 70@8.5 "},
        {"ids out of list order, as a file may list them, then placed and removed",
         [&] {
             MidiDataTrack* lead = addTrack("Lead");
             // Lead has the default placement (id 0), then id 1 holding note 67 at 2.5 s and id 2
             // holding note 68 at 4.5 s.
             lead->addNote(lead->addEmptySegment(2.0, 1.0), 2.5, 0.25, 67, 100, false);
             lead->addNote(lead->addEmptySegment(4.0, 1.0), 4.5, 0.25, 68, 100, false);
             // The saved text holds the earlier layouts' tracks first, then this one's.
             std::string text = saveText(*project);
             // Uses the last record, because the tracks of the earlier layouts come first in the
             // text.
             const std::size_t last = text.rfind("MidiDataTrack ");
             // In list order, the default placement becomes id 2, the one with note 67 becomes id
             // 0, and the one with note 68 becomes id 1.
             text = text.substr(0, last) + withPlacementIds(text.substr(last), {2, 0, 1});
             std::string error;
             Project* loaded = loadText(text, loadedRows, error);
             EXPECT_NE(loaded, nullptr) << error;
             // If loading failed, returns the unloaded lead so the loop still runs. Its notes then
             // differ from the expected text and the failure is reported.
             if (!loaded)
                 return lead;
             loaded->afterLoad();
             // The loaded project's last MIDI track is the one just rewritten.
             MidiDataTrack* track = loaded->getMidiDataTrack(
                 static_cast<unsigned>(loaded->getMidiTrackNames().size() - 1));
             track->linkSegment(0, 29.0);              // id 3
             // Moves the new placement from 29.0 to 30.0 s, so its note, 0.5 s into the segment,
             // sits at 30.5 s.
             track->moveSegment(3, 1.0);
             // Removing id 0 leaves its segment to id 3 (so the objects the
             // load made are all still there to discard) and moves the
             // later placements up the list, which now holds ids 2, 1, 3.
             track->setSegmentSelected(0, true);
             track->deleteSelectedSegments();
             return track;
         },
         "68@4.5 67@30.5 "},
    };
    const struct {
        double start, length;
    } windows[] = {{0.0, 60.0}, {1.0, 3.0}, {2.3, 0.1}, {5.2, 1.0}, {0.0, 0.6}};
    for (const auto& layout : layouts) {
        MidiDataTrack* track = layout.build();
        std::string whole;
        // A window of 0 to 60 s covers the whole project, which is the default placement's span.
        for (const Note& note : track->getAllNotes(0.0, 60.0)) {
            std::ostringstream text;
            text << int(note.pitch) << "@" << note.start << " ";
            whole += text.str();
        }
        EXPECT_EQ(whole, layout.whole) << layout.what;
        for (const auto& w : windows) {
            std::vector<Note> oneByOne;
            // The reference result: each placement queried on its own and appended in list order.
            for (const MidiDataTrack::SegmentRef& ref : track->getPlacements()) {
                const std::vector<Note> notes = track->getNotes(ref.id, w.start, w.length);
                oneByOne.insert(oneByOne.end(), notes.begin(), notes.end());
            }
            EXPECT_EQ(noteText(track->getAllNotes(w.start, w.length)), noteText(oneByOne))
                << layout.what << ", window from " << w.start;
        }
        for (const MidiDataTrack::SegmentRef& ref : track->getPlacements())
            EXPECT_EQ(track->findPlacement(ref.id), &ref) << layout.what << ", id " << ref.id;
        // An id not given out yet and a negative id both find no placement.
        EXPECT_EQ(track->findPlacement(track->getNextPlacementId()), nullptr) << layout.what;
        EXPECT_EQ(track->findPlacement(-1), nullptr) << layout.what;
    }
    // Frees the project made by the last layout's load before the log is checked.
    discardLoaded();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiDataTrackTest, TrimmingKeepsAtLeastATenthOfASecondAndNoteTimes)
{
    MidiDataTrack track(true);
    // The placement covers 1.0 to 3.0 s, and its note is at 2.5 s in project time.
    const int id = track.addEmptySegment(1.0, 2.0);
    const int note = track.addNote(id, 2.5, 0.2, 60, 100, false);
    track.setSegmentStart(id, 2.91);   // would leave 0.09 s
    // A trim that would leave less than 0.1 s is refused as a whole, so the start stays at 1.0.
    EXPECT_DOUBLE_EQ(track.getSegmentStart(id), 1.0);
    track.setSegmentStart(id, 2.0);
    EXPECT_DOUBLE_EQ(track.getSegmentStart(id), 2.0);
    EXPECT_DOUBLE_EQ(track.getSegmentEnd(id), 3.0);
    // Trimming the start to 2.0 keeps the end at 3.0 and keeps the note at 2.5 s in project time.
    EXPECT_DOUBLE_EQ(track.getNoteStart(id, note), 2.5);
    track.setSegmentEnd(id, 2.09);
    // 2.09 would leave 0.09 s, so the end stays at 3.0.
    EXPECT_DOUBLE_EQ(track.getSegmentEnd(id), 3.0);
    const int zero = track.addEmptySegment(0.0, 1.0);
    track.setSegmentEnd(zero, 0.1);
    // Exactly 0.1 s is allowed.
    EXPECT_DOUBLE_EQ(track.getSegmentEnd(zero), 0.1);
    track.moveSegment(zero, -5.0);
    // Moving 5 s back from 0 clamps the start at 0 s and does not refuse the move.
    EXPECT_DOUBLE_EQ(track.getSegmentStart(zero), 0.0);
    // A placement ends at 0.1 s and the other placement starts at 2.0 s, so the inclusive end of
    // the zero placement is the only match.
    EXPECT_EQ(track.getSegmentIdAt(0.1), zero);   // the exact end is inside
}

TEST_F(MidiDataTrackTest, CreateSegmentFromNotesInProjectTime)
{
    MidiDataTrack track(true);
    Note first;
    first.start = 3.0;
    first.end = 3.5;
    first.pitch = 60;
    Note second = first;
    second.start = 4.0;
    second.end = 4.2;
    // The segment starts at the first note's start plus the offset, 3.0 + 1.0 = 4.0 s. It lasts
    // from the first start to the last end, 4.2 - 3.0 = 1.2 s.
    track.createSegment({first, second}, 1.0);
    ASSERT_EQ(track.getPlacements().size(), 1u);
    EXPECT_DOUBLE_EQ(track.getSegmentStart(0), 4.0);
    EXPECT_NEAR(track.getSegmentEnd(0) - 4.0, 1.2, 1e-12);
    // Inside the segment, note times are relative to the first note's start, 3.0 s, unlike the
    // project times that the track's queries return.
    const std::vector<Note>& notes = track.getPlacements()[0].segment->getNotes();
    EXPECT_DOUBLE_EQ(notes[0].start, 0.0);
    EXPECT_DOUBLE_EQ(notes[0].end, 0.5);
    EXPECT_DOUBLE_EQ(notes[1].start, 1.0);
    // EXPECT_NEAR, because 4.2 - 3.0 is not exact in binary floating point.
    EXPECT_NEAR(notes[1].end, 1.2, 1e-12);
    CapturingLog log;
    track.createSegment({}, 0.0);
    // An empty note list is reported as an error in the log.
    EXPECT_TRUE(log.contains("was given 0 notes", wxLOG_Error));
}

TEST_F(MidiDataTrackTest, SaveOpenSaveKeepsPlacementsLinksAndIdsByteForByte)
{
    MidiDataTrack* lead = addTrack("Lead");
    const int a = lead->addEmptySegment(2.0, 3.0);
    // Placement a has id 1 and its links have ids 2 and 3. A pitch of -3 is stored as given.
    lead->addNote(a, 2.5, 0.25, -3, 90, true);   // any 8-bit pitch is kept
    lead->linkSegment(a, 10.0);
    lead->linkSegment(a, 20.0);
    lead->setSegmentSelected(a, true);
    MidiDataTrack* bass = addTrack("Bass");
    bass->addNamedSegment(1.0, 1.5, "riff");
    const std::string first = saveText(*project);
    // The linked segment is written once.
    std::size_t segments = 0;
    // Counts every record that starts with "MidiSegment " in the saved text.
    for (std::size_t at = first.find("MidiSegment "); at != std::string::npos; at = first.find("MidiSegment ", at + 1))
        ++segments;
    EXPECT_EQ(segments, 4u);   // two default, one linked, one named

    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* loaded = loadText(first, rows, error);
    ASSERT_NE(loaded, nullptr) << error;
    loaded->afterLoad();
    MidiDataTrack* again = loaded->getMidiDataTrack(0);
    ASSERT_EQ(again->getPlacements().size(), 4u);
    // The loaded lead keeps its four placements in order, ids 0 to 3, and its next id of 4.
    EXPECT_EQ(again->getNextPlacementId(), 4);
    EXPECT_EQ(again->getPlacements()[2].segment, again->getPlacements()[1].segment);
    // The three placements of a share one loaded segment, and its reference count equals the
    // number of placements using it.
    EXPECT_EQ(again->getPlacements()[1].segment->getReferenceCount(), 3);
    EXPECT_EQ(again->getPlacements()[0].segment->getReferenceCount(), 1);
    EXPECT_EQ(again->getAllNotes(0.0, 60.0).at(0).pitch, -3);
    std::ostringstream out;
    writeProject(out, *loaded, rows);
    const std::string second = out.str();
    // Writing the loaded project again must reproduce the first save exactly.
    EXPECT_EQ(second, first);

    // Removing linked placements leaves the segment to the others.
    again->deselectAllSegments();
    again->setSegmentSelected(1, true);
    again->setSegmentSelected(2, true);
    again->deleteSelectedSegments();
    ASSERT_EQ(again->getPlacements().size(), 2u);
    // Placements 1 and 2 are removed. The list keeps ids 0 and 3, and id 3 keeps its id instead of
    // being renumbered.
    EXPECT_EQ(again->getPlacements()[1].id, 3);
    // The segment now has one user and still holds its note, read at 20.5 s through placement 3.
    EXPECT_EQ(again->getPlacements()[1].segment->getReferenceCount(), 1);
    EXPECT_EQ(again->getNotes(3, 0.0, 60.0).size(), 1u);
    discardLoaded();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiDataTrackTest, DamagedRecordsRefuseTheLoad)
{
    addTrack("Lead");
    const std::string good = saveText(*project);
    const std::size_t at = good.find("MidiDataTrack ");
    const std::size_t end = good.find('\n', at);
    // Each case swaps a piece of this line for a damaged one.
    const std::string record = good.substr(at, end - at);   // "MidiDataTrack 4 1 0 0 1 false 1 5 0 0 false "
    const struct {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"channel 16", "MidiDataTrack 4 1 0 ", "MidiDataTrack 4 1 16 "},
        {"a placement of something that is no segment", " 1 5 0 0 false ", " 1 2 0 0 false "},
        {"a placement of nothing", " 1 5 0 0 false ", " 1 -1 0 0 false "},
        // Edits name a placement by its id: ids are unique and below the next id.
        {"two placements with one id", "MidiDataTrack 4 1 0 0 1 false 1 5 0 0 false ",
         "MidiDataTrack 4 2 0 0 1 false 2 5 0 0 false 5 1 0 false "},
        {"a placement id not given out yet", " 1 5 0 0 false ", " 1 5 0 1 false "},
        {"a negative placement id", " 1 5 0 0 false ", " 1 5 0 -1 false "},
    };
    for (const auto& c : cases) {
        std::string text = good;
        ASSERT_NE(record.find(c.from), std::string::npos) << record;
        // The replacement is made at its place inside the record, so matching text elsewhere in
        // the file is left alone.
        text.replace(at + record.find(c.from), c.from.size(), c.to);
        std::vector<ProjectTrack*> rows;
        std::string error;
        EXPECT_EQ(loadText(text, rows, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A refused load must leave the fixture's project as the current one.
        EXPECT_EQ(Project::getCurrent(), project.get());
    }
}

TEST_F(MidiDataTrackTest, CopyAndDuplicateSelectedNotes)
{
    MidiDataTrack track(true);
    // Placement a covers 1 to 6 s and b covers 2.5 to 7.5 s. The selected notes are 60 at 2.0 s in
    // a and 62 at 3.0 s in b.
    const int a = track.addEmptySegment(1.0, 5.0);
    const int b = track.addEmptySegment(2.5, 5.0);
    track.addNote(a, 2.0, 0.5, 60, 100, true);
    track.addNote(b, 3.0, 0.1, 62, 100, true);
    track.addNote(b, 3.5, 0.1, 64, 100, false);
    // Copies are given relative to the earliest selected start, 2.0 s: note 60 becomes 0.0 to 0.5
    // and note 62 becomes 1.0 to 1.1.
    const std::vector<Note> copies = track.copySelectedNotes();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_DOUBLE_EQ(copies[0].start, 0.0);
    EXPECT_DOUBLE_EQ(copies[0].end, 0.5);
    EXPECT_DOUBLE_EQ(copies[1].start, 1.0);
    EXPECT_NEAR(copies[1].end, 1.1, 1e-12);

    // Both selected notes are copied into a at their project times, so the copy of b's note lands
    // in a at 3.0 s.
    track.duplicateSelectedNotes(a);
    const std::vector<Note> notes = track.getAllNotes(0.0, 10.0);
    ASSERT_EQ(notes.size(), 5u);
    int selected = 0;
    for (const Note& note : notes)
        selected += note.selected;
    // Three original notes plus two copies. Only the copies remain selected.
    EXPECT_EQ(selected, 2);
    EXPECT_DOUBLE_EQ(track.getSelectionStart(), 2.0);
    EXPECT_NEAR(track.getNotes(a, 0.0, 10.0).back().start, 3.0, 1e-12);   // the copy of b's note, in a
    EXPECT_TRUE(track.getNotes(a, 0.0, 10.0).back().selected);
    EXPECT_FALSE(track.getNotes(b, 0.0, 10.0).front().selected);
}

TEST_F(MidiDataTrackTest, MovingAndTransposingTheSelection)
{
    MidiDataTrack track(true);
    const int a = track.addEmptySegment(0.0, 20.0);
    const int b = track.addEmptySegment(0.0, 20.0);
    // Both placements cover 0 to 20 s. Note n, pitch 60 at 5.0 s in a, and note m, pitch 50 at 4.0
    // s in b, are both selected.
    const int n = track.addNote(a, 5.0, 1.0, 60, 100, true);
    const int m = track.addNote(b, 4.0, 1.0, 50, 100, true);
    // The earliest selected note, at 4.0 s, goes to 10.0 s, so the offset is +6 s. Only a's notes
    // move: n goes from 5.0 to 11.0 s and m stays where it is.
    track.moveSelectedNotes(a, 10.0);   // the earliest selected note (in b) is at 4.0
    EXPECT_DOUBLE_EQ(track.getNoteStart(a, n), 11.0);
    EXPECT_DOUBLE_EQ(track.getNoteStart(b, m), 4.0);
    track.transposeSelectedTo(a, 72);
    EXPECT_EQ(track.getNotes(a, 0.0, 20.0)[0].pitch, 72);
    track.transposeSelectedTo(a, 140);   // would pass 127: nothing
    EXPECT_EQ(track.getNotes(a, 0.0, 20.0)[0].pitch, 72);
    // n now runs from 11 to 12 s; its end goes to 13 s, giving a length of 2 s.
    track.resizeSelectedNotes(a, n, 13.0);
    EXPECT_DOUBLE_EQ(track.getNoteLength(a, n), 2.0);
    track.deleteSelectedNotes();
    EXPECT_TRUE(track.getAllNotes(0.0, 20.0).empty());
    // With no notes left, the highest and lowest pitch are -1, the selection start is 0.0 and the
    // highest selected pitch is 0.
    EXPECT_EQ(track.getHighestPitch(), -1);
    EXPECT_EQ(track.getLowestPitch(), -1);
    EXPECT_EQ(track.getSelectionStart(), 0.0);
    EXPECT_EQ(track.getHighestSelectedPitch(), 0);
}

// The stamp the key commands compare stands for the content a save writes:
// after each operation it has moved exactly when that content has.
TEST_F(MidiDataTrackTest, TheChangeStampMovesExactlyWhenTheEditableContentChanges)
{
    // a: 1..6 s with a selected note 60 at 2..2.5 s, itself selected; b:
    // 7..9 s with an unselected note 64 of velocity 0 at 7.5..8 s, placed
    // again (linked) at 10 s as c.
    struct Fixture {
        // Each case builds its own Fixture, so no operation sees the effects of another.
        MidiDataTrack track{true};
        int a = track.addEmptySegment(1.0, 5.0);
        int n = track.addNote(a, 2.0, 0.5, 60, 100, true);
        int b = track.addEmptySegment(7.0, 2.0);
        int m = track.addNote(b, 7.5, 0.5, 64, 0, false);
        // The comma operator links b first, then takes the id just given out (next id minus one)
        // as c.
        int c = (track.linkSegment(b, 10.0), track.getNextPlacementId() - 1);
        Fixture() { track.setSegmentSelected(a, true); }
    };
    const auto none = [](Fixture&) {};
    const struct {
        const char* what;
        std::function<void(Fixture&)> prepare;
        std::function<void(Fixture&)> operation;
        bool changes;
    } cases[] = {
        {"note added", none, [](Fixture& f) { f.track.addNote(f.a, 3.0, 1.0, 62, 90, false); }, true},
        {"note added to no placement", none, [](Fixture& f) { f.track.addNote(99, 3.0, 1.0, 62, 90, false); }, false},
        {"placement added", none, [](Fixture& f) { f.track.addEmptySegment(20.0, 1.0); }, true},
        {"placement linked", none, [](Fixture& f) { f.track.linkSegment(f.b, 12.0); }, true},
        {"no placement linked", none, [](Fixture& f) { f.track.linkSegment(99, 12.0); }, false},
        {"placement copied", none, [](Fixture& f) { f.track.copySegment(f.a); }, true},
        {"no placement copied", none, [](Fixture& f) { f.track.copySegment(99); }, false},
        {"placement moved", none, [](Fixture& f) { f.track.moveSegment(f.a, 0.5); }, true},
        {"placement moved by nothing", none, [](Fixture& f) { f.track.moveSegment(f.a, 0.0); }, false},
        {"placement moved before 0 s", none, [](Fixture& f) { f.track.moveSegment(f.a, -5.0); }, true},
        {"start trimmed", none, [](Fixture& f) { f.track.setSegmentStart(f.a, 1.5); }, true},
        {"start set where it is", none, [](Fixture& f) { f.track.setSegmentStart(f.a, 1.0); }, false},
        {"start trimmed too far", none, [](Fixture& f) { f.track.setSegmentStart(f.a, 5.95); }, false},
        {"end trimmed", none, [](Fixture& f) { f.track.setSegmentEnd(f.a, 7.0); }, true},
        {"end set where it is", none, [](Fixture& f) { f.track.setSegmentEnd(f.a, 6.0); }, false},
        {"end trimmed too far", none, [](Fixture& f) { f.track.setSegmentEnd(f.a, 1.05); }, false},
        {"span changed", none, [](Fixture& f) { f.track.setSegmentSpan(f.a, 1.0, 8.0); }, true},
        {"span set as it is", none, [](Fixture& f) { f.track.setSegmentSpan(f.a, 1.0, 6.0); }, false},
        {"pitch set", none, [](Fixture& f) { f.track.setNotePitch(f.a, f.n, 61); }, true},
        {"pitch set as it is", none, [](Fixture& f) { f.track.setNotePitch(f.a, f.n, 60); }, false},
        {"note end set", none, [](Fixture& f) { f.track.setNoteEnd(f.a, f.n, 3.0); }, true},
        {"note end set as it is", none, [](Fixture& f) { f.track.setNoteEnd(f.a, f.n, 2.5); }, false},
        {"note end set before its start", none, [](Fixture& f) { f.track.setNoteEnd(f.a, f.n, 1.5); }, false},
        {"note moved", none, [](Fixture& f) { f.track.moveNote(f.a, f.n, 2.25); }, true},
        {"note moved where it is", none, [](Fixture& f) { f.track.moveNote(f.a, f.n, 2.0); }, false},
        {"note shifted", none, [](Fixture& f) { f.track.shiftNote(f.a, f.n, 0.25); }, true},
        {"note shifted by nothing", none, [](Fixture& f) { f.track.shiftNote(f.a, f.n, 0.0); }, false},
        {"note deselected", none, [](Fixture& f) { f.track.setNoteSelected(f.a, f.n, false); }, true},
        {"selected note selected", none, [](Fixture& f) { f.track.setNoteSelected(f.a, f.n, true); }, false},
        {"notes selected by area", none, [](Fixture& f) { f.track.selectNotes(f.b, 0.0, 20.0, 0, 127); }, true},
        {"selected notes selected by area", none, [](Fixture& f) { f.track.selectNotes(f.a, 0.0, 20.0, 0, 127); },
         false},
        {"notes deselected", none, [](Fixture& f) { f.track.deselectAllNotes(); }, true},
        {"no notes to deselect", [](Fixture& f) { f.track.deselectAllNotes(); },
         [](Fixture& f) { f.track.deselectAllNotes(); }, false},
        {"placement selected", none, [](Fixture& f) { f.track.setSegmentSelected(f.b, true); }, true},
        {"selected placement selected", none, [](Fixture& f) { f.track.setSegmentSelected(f.a, true); }, false},
        {"placements deselected", none, [](Fixture& f) { f.track.deselectAllSegments(); }, true},
        {"no placements to deselect", [](Fixture& f) { f.track.deselectAllSegments(); },
         [](Fixture& f) { f.track.deselectAllSegments(); }, false},
        {"selected notes deleted", none, [](Fixture& f) { f.track.deleteSelectedNotes(); }, true},
        {"no selected notes to delete", [](Fixture& f) { f.track.deselectAllNotes(); },
         [](Fixture& f) { f.track.deleteSelectedNotes(); }, false},
        {"selected placements deleted", none, [](Fixture& f) { f.track.deleteSelectedSegments(); }, true},
        {"no selected placements to delete", [](Fixture& f) { f.track.deselectAllSegments(); },
         [](Fixture& f) { f.track.deleteSelectedSegments(); }, false},
        {"velocity raised", none, [](Fixture& f) { f.track.changeVelocity(f.a, 5); }, true},
        {"velocity lowered at 0", [](Fixture& f) { f.track.setNoteSelected(f.b, f.m, true); },
         [](Fixture& f) { f.track.changeVelocity(f.b, -5); }, false},
        {"transposed", none, [](Fixture& f) { f.track.transpose(f.a, 2); }, true},
        {"transposed by nothing", none, [](Fixture& f) { f.track.transpose(f.a, 0); }, false},
        {"transposed past 127", none, [](Fixture& f) { f.track.transpose(f.a, 100); }, false},
        {"transposed to a pitch", none, [](Fixture& f) { f.track.transposeSelectedTo(f.a, 62); }, true},
        {"transposed to its pitch", none, [](Fixture& f) { f.track.transposeSelectedTo(f.a, 60); }, false},
        {"selection shifted", none, [](Fixture& f) { f.track.shiftSelectedNotes(f.a, 0.5); }, true},
        {"selection shifted by nothing", none, [](Fixture& f) { f.track.shiftSelectedNotes(f.a, 0.0); }, false},
        {"selection moved", none, [](Fixture& f) { f.track.moveSelectedNotes(f.a, 3.0); }, true},
        {"selection moved where it is", none, [](Fixture& f) { f.track.moveSelectedNotes(f.a, 2.0); }, false},
        {"selection resized", none, [](Fixture& f) { f.track.resizeSelectedNotes(f.a, f.n, 3.0); }, true},
        {"selection resized to its end", none, [](Fixture& f) { f.track.resizeSelectedNotes(f.a, f.n, 2.5); },
         false},
        {"selection resized below the shortest", none,
         [](Fixture& f) { f.track.resizeSelectedNotes(f.a, f.n, 1.0); }, true},
        {"selection duplicated", none, [](Fixture& f) { f.track.duplicateSelectedNotes(f.a); }, true},
        {"notes transcribed", none, [](Fixture& f) { f.track.addTranscribedNotes({60.0f, 1.0f, 2.0f}); }, true},
        {"a pitch while not recording", none, [](Fixture& f) { f.track.recordPitch(3.0, 440.0); }, false},
        {"a linked note changed through its other placement", none,
         [](Fixture& f) { f.track.setNotePitch(f.c, f.m, 70); }, true},
        {"a segment's end set as it is through its placement", none,
         [](Fixture& f) { f.track.findPlacement(f.b)->segment->setEnd(2.0); }, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        c.prepare(f);
        // Both are taken after the prepare step, so only the operation itself is measured.
        const std::string content = f.track.editableContent();
        const std::uint64_t stamp = f.track.getChangeStamp();
        c.operation(f);
        // The content and the stamp must both agree with the case's expectation: both change or
        // both stay the same.
        EXPECT_EQ(f.track.editableContent() != content, c.changes) << c.what;
        EXPECT_EQ(f.track.getChangeStamp() != stamp, c.changes) << c.what;
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiDataTrackTest, TranscribedNotes)
{
    CapturingLog capture;
    MidiDataTrack track(true);
    // Seven values are not whole triples, so the vector is refused with an error and nothing is
    // added.
    track.addTranscribedNotes({1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(capture.contains("Invalid note vector (size) from transcriber.", wxLOG_Error));
    EXPECT_TRUE(track.getPlacements().empty());
    // A triple starting with pitch 60.7 and time 1.0 becomes one placement starting at 1.0 s. Its
    // note has pitch 60 and velocity 100.
    track.addTranscribedNotes({60.7f, 1.0f, 1.5f});
    ASSERT_EQ(track.getPlacements().size(), 1u);
    EXPECT_DOUBLE_EQ(track.getSegmentStart(0), 1.0);
    const Note note = track.getAllNotes(0.0, 10.0).at(0);
    EXPECT_EQ(note.pitch, 60);
    EXPECT_EQ(note.velocity, 100);
}

TEST_F(MidiDataTrackTest, PitchRecorder)
{
    const double a3 = 261.63;   // 12 log2(261.63 / 440) + 57 rounds to 48
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> estimates;   // (time, Hz)
        std::vector<std::tuple<int, double, double>> notes; // (pitch, start, end)
    };
    std::vector<std::pair<double, double>> steady;
    for (int i = 0; i <= 4; ++i)
        steady.push_back({1.0 + 0.006 * i, a3});
    std::vector<std::pair<double, double>> longer = steady;
    longer.push_back({1.030, a3});
    std::vector<std::pair<double, double>> change = longer;
    change.push_back({1.036, 440.0});
    std::vector<std::pair<double, double>> back = longer;
    // An estimate at 0.5 s, earlier than the previous one.
    back.push_back({0.5, a3});
    const double nan = std::nan("");
    const Case cases[] = {
        {"not yet stable for more than 0.02 s", {steady.begin(), steady.begin() + 4}, {}},
        {"added at 1.024 from its start", steady, {{48, 1.0, 1.024}}},
        {"extended by later estimates", longer, {{48, 1.0, 1.030}}},
        {"closed at a pitch change", change, {{48, 1.0, 1.036}}},
        {"closed when time goes back", back, {{48, 1.0, 1.030}}},
        {"no pitch throughout", {{1.0, 0.0}, {1.1, 0.0}, {1.2, 0.0}}, {}},
        {"negative, non-finite and out-of-range frequencies are no pitch",
         {{1.0, -5.0}, {1.1, -5.0}, {1.2, nan}, {1.3, nan}, {1.4, 1e30}, {1.5, 1e30}, {1.6, 1.0}, {1.7, 1.0}}, {}},
    };
    for (const Case& c : cases) {
        // A default-constructed track, because the recorder writes its notes into the default
        // placement.
        MidiDataTrack track;   // the default segment is the recorder's
        track.recordPitch(0.0, a3);   // ignored: recording is off
        track.setRecording(true);
        // Recording is switched on before the estimates are fed, in time order except where a case
        // steps back.
        for (const auto& [t, f] : c.estimates)
            track.recordPitch(t, f);
        const std::vector<Note> notes = track.getAllNotes(0.0, 60.0);
        ASSERT_EQ(notes.size(), c.notes.size()) << c.what;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].pitch, std::get<0>(c.notes[i])) << c.what;
            EXPECT_NEAR(notes[i].start, std::get<1>(c.notes[i]), 1e-9) << c.what;
            EXPECT_NEAR(notes[i].end, std::get<2>(c.notes[i]), 1e-9) << c.what;
        }
    }
}
