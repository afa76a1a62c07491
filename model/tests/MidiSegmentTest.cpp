/*
 * Tests MidiSegment's note list: event windows, note edits and their limits, selection, note ids,
 * copies, reference counting and the text record. Segments are made with new and held in
 * SegmentPtr, whose deleter calls release(), and each test makes its own, so no note state is
 * shared between tests. The record tests go through recordOf and loadRecord, which clear the
 * global oidMap and loadMap before and after use, so record ids start at 0 and nothing leaks into
 * later tests. Note ids are handed out in order, also to the fallback note returned for a missing
 * id, and a load renumbers them from 0.
 */
#include "model/MidiSegment.h"
#include "model/Serialize.h"

#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// Segments are destroyed only through release(); tests hold them the same way.
struct Releaser {
    void operator()(MidiSegment* segment) const { segment->release(); }
};
using SegmentPtr = std::unique_ptr<MidiSegment, Releaser>;

// Default length 10 s; a new segment starts with reference count 1, so the single release in the
// deleter frees it.
SegmentPtr makeSegment(double length = 10.0) { return SegmentPtr(new MidiSegment(length)); }

// Renders the events in emission order as "on60 off60 ...", so one string comparison checks kind,
// pitch and order together.
std::string kinds(const std::vector<MidiEvent>& events)
{
    std::string text;
    for (const MidiEvent& event : events)
        text += event.kind == MidiEvent::NoteOn ? "on" + std::to_string(event.pitch) + " "
                                                : "off" + std::to_string(event.pitch) + " ";
    return text;
}

} // namespace

TEST(MidiSegment, EventsOfAWindowFollowTheNoteList)
{
    auto segment = makeSegment();
    segment->addNote(1.0, 0.5, 60, 100, 3, false);   // starts at the window start
    segment->addNote(2.0, 1.0, 61, 100, 3, false);   // starts at the window end
    segment->addNote(1.2, 0.3, 62, 100, 3, false);   // on and off inside the window
    segment->addNote(0.5, 1.5, 63, 100, 3, false);   // ends at the window end
    segment->addNote(0.0, 1.5, 64, 100, 3, false);   // ends inside the window

    std::vector<MidiEvent> events;
    // Channel 7 replaces the notes' own channel 3 in every event.
    segment->getEvents(1.0, 1.0, events, 7);
    EXPECT_EQ(kinds(events), "on60 off60 on62 off62 off64 ");
    for (const MidiEvent& event : events) {
        EXPECT_EQ(event.channel, 7);
        EXPECT_EQ(event.velocity, 100);
    }

    events.clear();
    segment->getEvents(1.0, 1.0, events, 255);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].channel, 3) << "255 keeps the note's own channel";
}

TEST(MidiSegment, NoteOperationTable)
{
    struct Case {
        const char* what;
        void (*apply)(MidiSegment&);
        int pitch, velocity;
        double start, end;
    };
    // Each case: one selected note (pitch 120, velocity 120, 1.0..2.0 s) and one
    // unselected note that must never change.
    const Case cases[] = {
        {"velocity +10 past 127 becomes 0", [](MidiSegment& s) { s.changeVelocity(10); }, 120, 0, 1.0, 2.0},
        {"velocity -125 below 0 becomes 0", [](MidiSegment& s) { s.changeVelocity(-125); }, 120, 0, 1.0, 2.0},
        {"velocity +7 stays", [](MidiSegment& s) { s.changeVelocity(7); }, 120, 127, 1.0, 2.0},
        {"transpose leaving the range changes nothing", [](MidiSegment& s) { s.transpose(8); }, 120, 120, 1.0, 2.0},
        {"transpose inside the range", [](MidiSegment& s) { s.transpose(-20); }, 100, 120, 1.0, 2.0},
        {"resize below the minimum leaves 0.02 s", [](MidiSegment& s) { s.resizeSelectedNotes(-5.0); }, 120, 120, 1.0, 1.02},
        {"resize", [](MidiSegment& s) { s.resizeSelectedNotes(0.5); }, 120, 120, 1.0, 2.5},
        {"move", [](MidiSegment& s) { s.moveSelectedNotes(-0.25); }, 120, 120, 0.75, 1.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto segment = makeSegment();
        const int selected = segment->addNote(1.0, 1.0, 120, 120, 0, true);
        const int other = segment->addNote(3.0, 1.0, 50, 5, 0, false);
        // The operation applies to the selected notes, so only the selected note may change.
        c.apply(*segment);
        const Note note = segment->getNote(selected);
        EXPECT_EQ(note.pitch, c.pitch);
        EXPECT_EQ(note.velocity, c.velocity);
        EXPECT_DOUBLE_EQ(note.start, c.start);
        EXPECT_DOUBLE_EQ(note.end, c.end);
        // The unselected note's pitch, velocity and start are compared with the values it was
        // created with.
        const Note untouched = segment->getNote(other);
        EXPECT_EQ(untouched.pitch, 50);
        EXPECT_EQ(untouched.velocity, 5);
        EXPECT_DOUBLE_EQ(untouched.start, 3.0);
    }
}

// 5 - 10 = -5, which becomes 0 like any velocity below 0.
TEST(MidiSegment, LowVelocityDecreaseGivesZero)
{
    auto segment = makeSegment();
    const int id = segment->addNote(0.0, 1.0, 60, 5, 0, true);
    segment->changeVelocity(-10);
    EXPECT_EQ(segment->getNote(id).velocity, 0);
}

// A 0.02 s minimum length: an end at 1.01 becomes 1.02, an end at 0.5, before the start, is
// ignored so the end stays 1.02, and a later end is taken as given.
TEST(MidiSegment, SetNoteEndKeepsTheMinimumAndRefusesEndsBeforeTheStart)
{
    auto segment = makeSegment();
    const int id = segment->addNote(1.0, 1.0, 60, 100, 0, false);
    segment->setNoteEnd(id, 1.01);
    EXPECT_DOUBLE_EQ(segment->getNote(id).end, 1.02);
    segment->setNoteEnd(id, 0.5);
    EXPECT_DOUBLE_EQ(segment->getNote(id).end, 1.02);
    segment->setNoteEnd(id, 3.0);
    EXPECT_DOUBLE_EQ(segment->getNote(id).end, 3.0);
}

// Ids 0..6 are in use, so the fallback for id 99 gets id 7, pitch 60, velocity 127 and end 1.0.
// Its id is spent, so the next added note gets 8.
TEST(MidiSegment, MissingNoteGivesTheFallbackAndUsesUpItsId)
{
    CapturingLog log;
    auto segment = makeSegment();
    for (int i = 0; i < 7; ++i)
        segment->addNote(i, 1.0, 60, 100, 0, false);
    const Note fallback = segment->getNote(99);
    EXPECT_TRUE(log.contains("MidiSegment::getNote was requested an invalid noteId", wxLOG_Error));
    EXPECT_EQ(fallback.id, 7);
    EXPECT_EQ(fallback.pitch, 60);
    EXPECT_EQ(fallback.velocity, 127);
    EXPECT_DOUBLE_EQ(fallback.end, 1.0);
    EXPECT_EQ(segment->addNote(0.0, 1.0, 60, 100, 0, false), 8);
}

// Times 1.0..2.0 and pitches 50..70 are closed ranges: a note ending exactly at 1.0 and a note
// covering the whole range both count, while the note starting at 2.5 and the note at pitch 80 do
// not.
TEST(MidiSegment, SelectNotesMeetingAClosedRange)
{
    auto segment = makeSegment();
    const int startIn = segment->addNote(1.5, 1.0, 60, 100, 0, false);
    const int endIn = segment->addNote(0.5, 0.5, 60, 100, 0, false);     // ends exactly at t0
    const int inside = segment->addNote(1.2, 0.2, 60, 100, 0, false);
    const int covering = segment->addNote(0.0, 5.0, 60, 100, 0, false);
    const int outside = segment->addNote(2.5, 1.0, 60, 100, 0, false);
    const int wrongPitch = segment->addNote(1.2, 0.2, 80, 100, 0, false);
    segment->selectNotes(1.0, 2.0, 50, 70);
    EXPECT_TRUE(segment->isNoteSelected(startIn));
    EXPECT_TRUE(segment->isNoteSelected(endIn));
    EXPECT_TRUE(segment->isNoteSelected(inside));
    EXPECT_TRUE(segment->isNoteSelected(covering));
    EXPECT_FALSE(segment->isNoteSelected(outside));
    EXPECT_FALSE(segment->isNoteSelected(wrongPitch));

    // Erasing keeps the remaining notes in the order they were added.
    segment->eraseSelectedNotes();
    ASSERT_EQ(segment->getNotes().size(), 2u);
    EXPECT_EQ(segment->getNotes()[0].id, outside);
    EXPECT_EQ(segment->getNotes()[1].id, wrongPitch);
}

// A copy gets its own name, its own serial, a reference count of 1, its own notes and the same
// next note id, so its notes keep their ids.
TEST(MidiSegment, CopyIsIndependentAndNamedAfterItsSource)
{
    auto source = makeSegment(4.0);
    source->addNote(0.0, 1.0, 60, 100, 0, true);
    auto copy = SegmentPtr(new MidiSegment(*source));
    EXPECT_EQ(copy->getName(), "Copy of " + source->getName());
    EXPECT_NE(copy->getSerial(), source->getSerial());
    EXPECT_EQ(copy->getReferenceCount(), 1);
    copy->transpose(2);
    EXPECT_EQ(source->getNotes()[0].pitch, 60);
    EXPECT_EQ(copy->getNotes()[0].pitch, 62);
    EXPECT_EQ(copy->getNextNoteId(), source->getNextNoteId());
}

// Serials rise by one for each constructed segment, and the default name is "MIDI " plus the
// serial.
TEST(MidiSegment, NamesCountSerials)
{
    auto a = makeSegment();
    auto b = makeSegment();
    EXPECT_EQ(b->getSerial(), a->getSerial() + 1);
    EXPECT_EQ(b->getName(), "MIDI " + std::to_string(b->getSerial()));
}

// The given ids 40, 12 and 3 are replaced by 0, 1 and 2 in list order, and the selection is
// cleared. The end comes from the latest note end, 2.5 s; with no notes the end is 0.0.
TEST(MidiSegment, NoteListConstructorRenumbersAndDeselects)
{
    std::vector<Note> notes(3);
    notes[0] = {0.0, 1.5, 60, 100, 0, 40, true};
    notes[1] = {1.0, 2.5, 62, 100, 0, 12, false};
    notes[2] = {2.0, 2.2, 64, 100, 0, 3, true};
    auto segment = SegmentPtr(new MidiSegment(notes));
    ASSERT_EQ(segment->getNotes().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(segment->getNotes()[i].id, i);
        EXPECT_FALSE(segment->getNotes()[i].selected);
    }
    EXPECT_DOUBLE_EQ(segment->getEnd(), 2.5);
    EXPECT_EQ(segment->getNextNoteId(), 3);

    auto empty = SegmentPtr(new MidiSegment(std::vector<Note>{}));
    EXPECT_DOUBLE_EQ(empty->getEnd(), 0.0);
}

TEST(MidiSegment, ReleaseWithTwoHoldersKeepsTheSegment)
{
    // A raw pointer, because the count is followed by hand here: retain raises it to 2, and the
    // first release lowers it to 1.
    auto* segment = new MidiSegment(1.0);
    segment->retain();
    segment->release();
    EXPECT_EQ(segment->getReferenceCount(), 1);
    segment->release();   // the last release frees it (checked by the sanitizer builds)
}

// An empty segment gives -1 for both extremes; pitches 40, 70 and 55 are added after that, one of
// them starting before 0.
TEST(MidiSegment, PitchExtremesAndWindows)
{
    auto segment = makeSegment();
    EXPECT_EQ(segment->getHighestPitch(), -1);
    EXPECT_EQ(segment->getLowestPitch(), -1);
    segment->addNote(-0.5, 1.0, 40, 100, 0, false);
    segment->addNote(1.0, 1.0, 70, 100, 0, false);
    segment->addNote(3.0, 1.0, 55, 100, 0, false);
    EXPECT_EQ(segment->getHighestPitch(), 70);
    EXPECT_EQ(segment->getLowestPitch(), 40);
    // findNoteAt is half-open: 1.5 s is inside the 1.0..2.0 note, but 2.0 s is not.
    EXPECT_EQ(segment->findNoteAt(1.5, 70), 1);
    EXPECT_EQ(segment->findNoteAt(2.0, 70), -1) << "the end is outside the note";

    // If the second argument is read as a length, the three counts match: 0.0..3.0 holds only the
    // 1.0..2.0 note whole, and 1.5..3.5 overlaps that note and also the one starting at 3.0.
    EXPECT_EQ(segment->getNotesInWindow(0.0, 3.0, false).size(), 1u);
    // Overlapping: the note ending inside counts, unless it starts before 0.
    EXPECT_EQ(segment->getNotesInWindow(0.2, 2.5, true).size(), 1u);
    EXPECT_EQ(segment->getNotesInWindow(1.5, 2.0, true).size(), 2u);
}

TEST(MidiSegment, MoveStartKeepsProjectTimes)
{
    auto segment = makeSegment(4.0);
    const int id = segment->addNote(1.0, 1.0, 60, 100, 0, false);
    // Moving the start by 0.5 s shifts the note times and the end by -0.5 (1.0 to 0.5, 4.0 to
    // 3.5), while the begin stays 0.0.
    segment->moveStart(0.5);
    EXPECT_DOUBLE_EQ(segment->getNote(id).start, 0.5);
    EXPECT_DOUBLE_EQ(segment->getEnd(), 3.5);
    EXPECT_DOUBLE_EQ(segment->getBegin(), 0.0);
    segment->moveEnd(2.0);
    EXPECT_DOUBLE_EQ(segment->getEnd(), 3.5);
}

namespace {

// The segment's record line, as a save writes it.
std::string recordOf(const MidiSegment& segment)
{
    // Clearing oidMap first makes the segment's record id 0, as in "MidiSegment 0 ..."; clearing
    // it again afterwards keeps this id out of later saves.
    oidMap.clear();
    Serialize::savePhase = false;
    std::ostringstream out;
    segment.serialize(out);
    Serialize::saveMap(out);
    oidMap.clear();
    return out.str();
}

// A segment read back from its record line: factory first, then its load.
SegmentPtr loadRecord(const std::string& line)
{
    // The first stream skips the class name and hands the rest to the create factory. The second
    // stream re-reads the name and id, skips the single blank after the id and passes the fields
    // to serialize, which loads them. loadMap is cleared on both sides, like oidMap in recordOf.
    loadMap.clear();
    std::istringstream first(line);
    std::string token;
    first >> token;
    SegmentPtr segment(static_cast<MidiSegment*>(MidiSegment::create(first)));
    std::istringstream second(line);
    int id = 0;
    second >> token >> id;
    second.get();
    segment->serialize(second);
    loadMap.clear();
    return segment;
}

} // namespace

TEST(MidiSegment, RecordRoundTripRenumbersNotes)
{
    auto segment = makeSegment(4.0);
    segment->addNote(0.5, 1.0, 60, 100, 3, true);
    segment->addNote(2.0, 0.25, 72, 64, 3, false);
    // The fallback only moves the id counter, so the next note gets id 3 and the record still
    // lists three notes.
    segment->getNote(99);   // uses up id 2
    segment->addNote(3.0, 0.5, 48, 1, 9, false);

    const std::string line = recordOf(*segment);
    // Notes are written as start, end, pitch, velocity, channel and selected, without their ids;
    // the fields before the note count 3 include the segment's end, 4.
    EXPECT_EQ(line, "MidiSegment 0 0 4 3 0.5 1.5 60 100 3 true 2 2.25 72 64 3 false 3 3.5 48 1 9 false \n");

    auto loaded = loadRecord(line);
    ASSERT_EQ(loaded->getNotes().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const Note& a = segment->getNotes()[i];
        const Note& b = loaded->getNotes()[i];
        // The note that was saved with id 3 comes back as id 2, and the next id is 3.
        EXPECT_EQ(b.id, i);
        EXPECT_DOUBLE_EQ(b.start, a.start);
        EXPECT_DOUBLE_EQ(b.end, a.end);
        EXPECT_EQ(b.pitch, a.pitch);
        EXPECT_EQ(b.velocity, a.velocity);
        EXPECT_EQ(b.channel, a.channel);
        EXPECT_EQ(b.selected, a.selected);
    }
    EXPECT_DOUBLE_EQ(loaded->getEnd(), 4.0);
    EXPECT_EQ(loaded->getNextNoteId(), 3);
    EXPECT_EQ(loaded->getName(), "MIDI " + std::to_string(loaded->getSerial()));
    EXPECT_EQ(recordOf(*loaded), line) << "saving the loaded segment writes the same line";
}

TEST(MidiSegment, LoadedNoteValuesTheProgramWritesLoadUnchangedOthersAreRefused)
{
    CapturingLog log;
    // Any signed 8-bit pitch or velocity is a value the program writes itself.
    auto kept = loadRecord("MidiSegment 0 0 4 1 0 1 -5 -56 15 false \n");
    ASSERT_EQ(kept->getNotes().size(), 1u);
    EXPECT_EQ(kept->getNotes()[0].pitch, -5);
    EXPECT_EQ(kept->getNotes()[0].velocity, -56);
    EXPECT_EQ(kept->getNotes()[0].channel, 15);
    EXPECT_FALSE(log.hasErrors());
    // The record stops at damage (and the load is refused).
    for (const char* line : {"MidiSegment 0 0 4 1 0 1 200 1 0 false \n", "MidiSegment 0 0 4 1 0 1 1 -129 0 false \n",
                             "MidiSegment 0 0 4 1 0 1 1 1 16 false \n"})
        EXPECT_TRUE(loadRecord(line)->getNotes().empty()) << line;
}
