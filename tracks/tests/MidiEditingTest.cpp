// Editing a MIDI track as a user does: mouse events on a real track window
// in the main window under each edit tool, the key commands and clipboard,
// the wheel and the preview; every edit ends in the model, marks the project
// changed, and saves and reopens identically.

#include "dialogs/MidiImportDialog.h"
#include "midifile/MidiFile.h"
#include "model/MidiDataTrack.h"
#include "model/MidiSegment.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/MidiPreview.h"
#include "tracks/MidiTrack.h"
#include "tracks/tests/ViewTestSupport.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/NoteRows.h"

#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>

#include <algorithm>

using namespace viewtest;

namespace editingtest {

struct Keys {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct NotePreviews : MidiPreview {
    NotePreviews() { MidiPreview::install(this); }
    ~NotePreviews() override { MidiPreview::install(nullptr); }
    void sendNoteOn(unsigned char, unsigned char, unsigned char note) override { notes.push_back(note); }
    std::vector<int> notes;
};

// The track is 400 x 290 pixels showing 0..4 s and notes 48..76: 100 px per
// second, 10 px per note row.
constexpr int trackWidth = 400;
constexpr int trackHeight = 290;

int xAt(double seconds)
{
    return static_cast<int>(seconds * 100.0 + 0.5);
}

// The middle of a note's row.
int yOf(int note)
{
    return noteToY(note, trackHeight, 48, 76) + 5;
}

class MidiEditing : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        track = addTrack();
        data = track->getMidiDataTrack();
        editor = track->getEditor();
        // The new track's default placement moves out of the way; the tests
        // work in one placement from 0.5 to 2 s.
        data->setSegmentSpan(0, 3.9, 4.0);
        placement = data->addEmptySegment(0.5, 1.5);
        frame->setProjectChanged(false);
    }

    MidiTrack* addTrack()
    {
        guitest::sendMenuCommand(frame, MainFrame::ID_NewMidiTrack);
        return lastTrackShown();
    }

    MidiTrack* lastTrackShown()
    {
        auto* added = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
        EXPECT_NE(added, nullptr);
        if (!added)
            return nullptr;
        ruler()->setSpan(0.0, 4.0);
        added->SetClientSize(trackWidth, trackHeight);
        // A render takes the size and span a mouse event is measured by.
        renderTrack(added);
        return added;
    }

    void mouse(wxEventType type, int x, int y, bool left, Keys keys = {}, MidiTrack* target = nullptr)
    {
        MidiTrack* window = target ? target : track;
        wxMouseEvent event(type);
        event.SetEventObject(window);
        event.SetId(window->GetId());
        event.SetX(x);
        event.SetY(y);
        event.SetLeftDown(left);
        event.SetControlDown(keys.ctrl);
        event.SetShiftDown(keys.shift);
        event.SetAltDown(keys.alt);
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Press at (x0, y0), move in two steps to (x1, y1), release there.
    void drag(int x0, int y0, int x1, int y1, Keys keys = {})
    {
        mouse(wxEVT_LEFT_DOWN, x0, y0, true, keys);
        mouse(wxEVT_MOTION, (x0 + x1) / 2, (y0 + y1) / 2, true, keys);
        mouse(wxEVT_MOTION, x1, y1, true, keys);
        mouse(wxEVT_LEFT_UP, x1, y1, false, keys);
    }

    std::vector<Note> notes() const { return data->getNotes(placement, 0.0, 10.0); }

    void key(int code, Keys keys = {})
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        event.m_uniChar = static_cast<wxChar>(code);
        event.SetControlDown(keys.ctrl);
        event.SetShiftDown(keys.shift);
        event.SetAltDown(keys.alt);
        event.SetEventObject(track);
        track->GetEventHandler()->ProcessEvent(event);
    }

    // Saves, reopens and saves again: the same records. Only the project's
    // length (the third word of the first line) may differ, which a load
    // measures anew from the content.
    void expectSavesAndReopensIdentically()
    {
        const wxString first = file("first.qvt");
        ASSERT_TRUE(frame->saveProject(first)) << log.errorsText();
        frame->setProjectChanged(false);
        frame->closeProject();
        track = nullptr;
        ASSERT_TRUE(frame->loadProject(first)) << log.errorsText();
        const wxString second = file("second.qvt");
        ASSERT_TRUE(frame->saveProject(second)) << log.errorsText();
        std::vector<std::string> before = lines(readFile(first));
        std::vector<std::string> after = lines(readFile(second));
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.size(), after.size());
        std::vector<std::string> head0 = words(before[0]);
        std::vector<std::string> head1 = words(after[0]);
        ASSERT_GT(head0.size(), 2u);
        ASSERT_EQ(head0.size(), head1.size());
        head0.erase(head0.begin() + 2);
        head1.erase(head1.begin() + 2);
        EXPECT_EQ(head0, head1);
        before.erase(before.begin());
        after.erase(after.begin());
        EXPECT_EQ(before, after);
    }

    size_t segmentNoteCount(int id) const { return data->findPlacement(id)->segment->getNotes().size(); }

    MidiTrack* track = nullptr;
    MidiDataTrack* data = nullptr;
    MidiTrackEditor* editor = nullptr;
    int placement = -1;
};

} // namespace editingtest

using namespace editingtest;

// --- Pen: the note tool ------------------------------------------------------------

TEST_F(MidiEditing, PenDrawsANoteAtThePitchAndTimeUnderThePointerAndDragsItsEnd)
{
    frame->setTool(MainFrame::PenTool);
    drag(xAt(1.0), yOf(60), xAt(1.5), yOf(60));
    const std::vector<Note> added = notes();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_DOUBLE_EQ(added[0].start, 1.0);
    EXPECT_NEAR(added[0].end, 1.5, 1e-6);
    EXPECT_EQ(added[0].pitch, 60);
    EXPECT_EQ(added[0].velocity, 100);
    EXPECT_FALSE(added[0].selected);
    EXPECT_EQ(editor->getToolState(), 0);
    EXPECT_TRUE(frame->isProjectChanged());

    // A press on the note's head grabs it and moves it in time and pitch.
    drag(xAt(1.05), yOf(60), xAt(1.25), yOf(63));
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_NEAR(notes()[0].start, 1.2, 1e-6);
    EXPECT_EQ(notes()[0].pitch, 63);
    // Outside any placement the pen draws nothing.
    drag(xAt(3.0), yOf(60), xAt(3.2), yOf(60));
    EXPECT_EQ(data->getAllNotes(0.0, 10.0).size(), 1u);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    expectSavesAndReopensIdentically();
}

TEST_F(MidiEditing, TheTopPixelRowGivesTheHighestShownNote)
{
    frame->setTool(MainFrame::PenTool);
    const struct {
        int low, high;
    } ranges[] = {{48, 76}, {99, 127}, {0, 127}};
    double t = 0.6;
    for (const auto& range : ranges) {
        track->setNoteRange(range.low, range.high);
        drag(xAt(t), 0, xAt(t), 0);
        const std::vector<Note> all = notes();
        const auto added = std::find_if(all.begin(), all.end(), [t](const Note& n) { return std::abs(n.start - t) < 1e-6; });
        ASSERT_NE(added, all.end()) << "range " << range.low << ".." << range.high;
        EXPECT_EQ(added->pitch, range.high) << "range " << range.low << ".." << range.high;
        t += 0.3;
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// --- Select: the selection tool ------------------------------------------------------

TEST_F(MidiEditing, RubberBandSelectsTheNotesInsideInEitherDirection)
{
    const int low = data->addNote(placement, 0.8, 0.2, 60, 100, false);
    const int middle = data->addNote(placement, 1.2, 0.2, 64, 100, false);
    const int high = data->addNote(placement, 1.6, 0.2, 70, 100, false);
    frame->setTool(MainFrame::SelectTool);
    const struct {
        int x0, y0, x1, y1;
    } bands[] = {
        {xAt(0.7), yOf(66), xAt(1.5), yOf(58)}, // left to right, top to bottom
        {xAt(1.5), yOf(58), xAt(0.7), yOf(66)}, // right to left, bottom to top
        {xAt(0.7), yOf(58), xAt(1.5), yOf(66)},
    };
    for (const auto& band : bands) {
        data->deselectAllNotes();
        mouse(wxEVT_LEFT_DOWN, band.x0, band.y0, true);
        EXPECT_TRUE(editor->isMouseCaptured());
        mouse(wxEVT_MOTION, band.x1, band.y1, true);
        EXPECT_TRUE(track->isSelectionActive());
        mouse(wxEVT_LEFT_UP, band.x1, band.y1, false);
        EXPECT_FALSE(track->isSelectionActive());
        EXPECT_FALSE(editor->isMouseCaptured());
        EXPECT_TRUE(data->isNoteSelected(placement, low));
        EXPECT_TRUE(data->isNoteSelected(placement, middle));
        EXPECT_FALSE(data->isNoteSelected(placement, high));
    }
    EXPECT_TRUE(frame->isProjectChanged());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    expectSavesAndReopensIdentically();
}

TEST_F(MidiEditing, DragMovesAndTransposesTheSelection)
{
    const int grabbed = data->addNote(placement, 0.8, 0.3, 60, 100, false);
    const int other = data->addNote(placement, 1.0, 0.3, 62, 100, false);
    frame->setTool(MainFrame::SelectTool);
    // Shift adds the second note to the first.
    drag(xAt(0.82), yOf(60), xAt(0.82), yOf(60));
    drag(xAt(1.02), yOf(62), xAt(1.02), yOf(62), Keys{false, true, false});
    ASSERT_TRUE(data->isNoteSelected(placement, grabbed));
    ASSERT_TRUE(data->isNoteSelected(placement, other));

    drag(xAt(0.82), yOf(60), xAt(1.12), yOf(62));
    EXPECT_NEAR(data->getNoteStart(placement, grabbed), 1.1, 1e-5);
    EXPECT_NEAR(data->getNoteStart(placement, other), 1.3, 1e-5);
    const std::vector<Note> moved = notes();
    for (const Note& note : moved)
        EXPECT_EQ(note.pitch, note.id == grabbed ? 62 : 64);

    // Ctrl held during the move (not at the press, which would start a
    // velocity drag): a mostly vertical drag changes the pitch only, a
    // mostly horizontal one the time only, an exact diagonal nothing.
    const Keys ctrl{true, false, false};
    const auto ctrlDrag = [&](int x0, int y0, int x1, int y1) {
        mouse(wxEVT_LEFT_DOWN, x0, y0, true);
        mouse(wxEVT_MOTION, x1, y1, true, ctrl);
        mouse(wxEVT_LEFT_UP, x1, y1, false, ctrl);
    };
    ctrlDrag(xAt(1.12), yOf(62), xAt(1.15), yOf(60));
    EXPECT_NEAR(data->getNoteStart(placement, grabbed), 1.1, 1e-5);
    EXPECT_EQ(data->getHighestSelectedPitch(), 62);
    ctrlDrag(xAt(1.12), yOf(60), xAt(1.42), yOf(59));
    EXPECT_NEAR(data->getNoteStart(placement, grabbed), 1.4, 1e-5);
    EXPECT_EQ(data->getHighestSelectedPitch(), 62);
    ctrlDrag(xAt(1.42), yOf(60), xAt(1.42) + 20, yOf(60) + 20);
    EXPECT_NEAR(data->getNoteStart(placement, grabbed), 1.4, 1e-5);
    EXPECT_EQ(data->getHighestSelectedPitch(), 62);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    expectSavesAndReopensIdentically();
}

TEST_F(MidiEditing, TailDragResizesAndAltDragDuplicates)
{
    const int note = data->addNote(placement, 0.8, 0.3, 60, 100, false);
    frame->setTool(MainFrame::SelectTool);
    // The last third of the note is its tail.
    drag(xAt(1.05), yOf(60), xAt(1.35), yOf(60));
    EXPECT_NEAR(data->getNoteStart(placement, note) + data->getNoteLength(placement, note), 1.4, 1e-5);
    EXPECT_EQ(editor->getToolState(), 0);

    drag(xAt(0.85), yOf(60), xAt(1.55), yOf(60), Keys{false, false, true});
    std::vector<Note> all = notes();
    ASSERT_EQ(all.size(), 2u);
    std::sort(all.begin(), all.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
    EXPECT_NEAR(all[0].start, 0.8, 1e-5);
    EXPECT_NEAR(all[0].end, 1.4, 1e-5);
    EXPECT_NEAR(all[1].start, 1.5, 1e-5);
    EXPECT_NEAR(all[1].end, 2.1, 1e-5);
    EXPECT_EQ(all[1].pitch, 60);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    expectSavesAndReopensIdentically();
}

TEST_F(MidiEditing, CtrlDragChangesTheVelocityOfTheSelection)
{
    const int note = data->addNote(placement, 0.8, 0.3, 60, 100, true);
    frame->setTool(MainFrame::SelectTool);
    drag(xAt(0.85), yOf(60), xAt(0.85), yOf(60) + 3, Keys{true, false, false});
    EXPECT_EQ(notes().at(0).velocity, 103);
    (void)note;
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// --- Segment: the segment tool ---------------------------------------------------------

TEST_F(MidiEditing, SegmentToolMakesMovesCopiesAndResizesPlacements)
{
    frame->setTool(MainFrame::SegmentTool);
    // A press in a gap makes a 0.1 s placement and drags its end.
    drag(xAt(2.5), 100, xAt(3.0), 100);
    const int made = data->getSegmentIdAt(2.7);
    ASSERT_GE(made, 0);
    EXPECT_NEAR(data->getSegmentStart(made), 2.5, 1e-6);
    EXPECT_NEAR(data->getSegmentEnd(made), 3.0, 1e-6);
    EXPECT_EQ(editor->getRecentPlacements().front(), made);

    // Its middle moves it.
    drag(xAt(2.7), 100, xAt(2.9), 100);
    EXPECT_NEAR(data->getSegmentStart(made), 2.7, 1e-5);
    EXPECT_NEAR(data->getSegmentEnd(made), 3.2, 1e-5);

    // Its right edge resizes it; less than 0.1 s is refused.
    drag(xAt(3.2) - 2, 100, xAt(3.5), 100);
    EXPECT_NEAR(data->getSegmentEnd(made), 3.5, 1e-5);
    mouse(wxEVT_LEFT_DOWN, xAt(2.7) + 1, 100, true);
    mouse(wxEVT_MOTION, xAt(3.45), 100, true);
    mouse(wxEVT_LEFT_UP, xAt(3.45), 100, false);
    EXPECT_NEAR(data->getSegmentStart(made), 2.7, 1e-5);

    // Alt in the middle moves a copy and leaves the original.
    const size_t before = data->getPlacements().size();
    data->addNote(placement, 0.6, 0.2, 60, 100, false);
    drag(xAt(1.0), 100, xAt(3.6), 100, Keys{false, false, true});
    ASSERT_EQ(data->getPlacements().size(), before + 1);
    EXPECT_NEAR(data->getSegmentStart(placement), 0.5, 1e-6);
    const int copy = editor->getRecentPlacements().front();
    EXPECT_NE(copy, placement);
    EXPECT_NEAR(data->getSegmentStart(copy), 3.1, 1e-5);
    EXPECT_EQ(data->getNotes(copy, 0.0, 10.0).size(), 1u);
    EXPECT_EQ(data->getSegmentName(copy).rfind("Copy of ", 0), 0u);
    EXPECT_TRUE(frame->isProjectChanged());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    expectSavesAndReopensIdentically();
}

// --- tool changes and lost releases ---------------------------------------------------------

TEST_F(MidiEditing, ToolChangeEndsADragWhoseReleaseWasLost)
{
    data->addNote(placement, 0.8, 0.3, 60, 100, false);
    frame->setTool(MainFrame::PenTool);
    mouse(wxEVT_LEFT_DOWN, xAt(0.85), yOf(60), true); // grabs the note; no release follows
    ASSERT_NE(editor->getToolState(), 0);
    frame->setTool(MainFrame::SegmentTool);
    EXPECT_EQ(editor->getToolState(), 0);
    mouse(wxEVT_MOTION, xAt(1.5), yOf(60), false);
    EXPECT_EQ(editor->getToolState(), 0);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    // A rubber band whose capture is lost: no band left, idle.
    frame->setTool(MainFrame::SelectTool);
    mouse(wxEVT_LEFT_DOWN, xAt(1.5), yOf(70), true);
    mouse(wxEVT_MOTION, xAt(1.7), yOf(65), true);
    ASSERT_TRUE(track->isSelectionActive());
    wxMouseCaptureLostEvent lost(track->GetId());
    lost.SetEventObject(track);
    track->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(track->isSelectionActive());
    EXPECT_EQ(editor->getToolState(), 0);
    EXPECT_FALSE(editor->isMouseCaptured());

    // A segment drag left standing, then the pen: the pen is idle at once.
    frame->setTool(MainFrame::SegmentTool);
    mouse(wxEVT_LEFT_DOWN, xAt(1.0), 100, true);
    ASSERT_NE(editor->getToolState(), 0);
    frame->setTool(MainFrame::PenTool);
    mouse(wxEVT_MOTION, xAt(1.2), yOf(60), false);
    EXPECT_EQ(editor->getToolState(), 0);
    if (track->HasCapture())
        track->ReleaseMouse();
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// --- keys and clipboard ----------------------------------------------------------------------

TEST_F(MidiEditing, KeyCommandsFollowTheEditTool)
{
    enum Effect { Nothing, NotesDeleted, NotesPasted, PlacementsDeleted, PlacementPasted };
    const struct {
        int tool;
        int code;
        Keys keys;
        Effect effect;
    } cases[] = {
        {MainFrame::SelectTool, 8, {}, NotesDeleted},
        {MainFrame::SelectTool, 8, {true, false, false}, Nothing},
        {MainFrame::SelectTool, 'v', {}, NotesPasted},
        {MainFrame::SelectTool, 'V', {}, Nothing},
        {MainFrame::SelectTool, 22, {true, false, false}, Nothing}, // Ctrl+V gives a control code
        {MainFrame::PenTool, 8, {}, Nothing},
        {MainFrame::PenTool, 'v', {}, Nothing},
        {MainFrame::SegmentTool, 8, {}, PlacementsDeleted},
        {MainFrame::SegmentTool, 8, {false, true, false}, Nothing},
        {MainFrame::SegmentTool, 'v', {}, PlacementPasted},
        {MainFrame::SegmentTool, 'x', {}, Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " key " << c.code);
        // A fresh track: one selected note in one selected placement, both
        // copied; the play position in that placement.
        track = addTrack();
        data = track->getMidiDataTrack();
        editor = track->getEditor();
        data->setSegmentSpan(0, 3.9, 4.0);
        placement = data->addEmptySegment(0.5, 1.5);
        data->addNote(placement, 0.6, 0.2, 60, 100, true);
        editor->keyCommand(MainFrame::SelectTool, 'c', true);
        editor->touchPlacement(placement);
        editor->keyCommand(MainFrame::SegmentTool, 'c', true);
        data->setSegmentSelected(placement, true);
        project()->setPlayPosition(1.0, -1);
        const size_t placements = data->getPlacements().size();
        const size_t noteCount = notes().size();
        frame->setProjectChanged(false);

        frame->setTool(c.tool);
        key(c.code, c.keys);
        EXPECT_EQ(frame->isProjectChanged(), c.effect != Nothing);
        switch (c.effect) {
        case Nothing:
            EXPECT_EQ(data->getPlacements().size(), placements);
            EXPECT_EQ(notes().size(), noteCount);
            break;
        case NotesDeleted: EXPECT_EQ(notes().size(), noteCount - 1); break;
        case NotesPasted: EXPECT_EQ(notes().size(), noteCount + 1); break;
        case PlacementsDeleted: EXPECT_EQ(data->getPlacements().size(), placements - 1); break;
        case PlacementPasted: EXPECT_EQ(data->getPlacements().size(), placements + 1); break;
        }
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiEditing, PasteGoesIntoThePlacementAtThePlayPositionOrANewSegment)
{
    // Two selected notes in two placements.
    const int second = data->addEmptySegment(2.2, 1.0);
    data->addNote(placement, 0.6, 0.2, 60, 90, true);
    data->addNote(second, 2.4, 0.3, 64, 80, true);
    ASSERT_FALSE(editor->keyCommand(MainFrame::SelectTool, 'c', true));
    ASSERT_EQ(editor->getClipboard().size(), 2u);

    // In a gap: one new segment holding both, spacing kept.
    project()->setPlayPosition(3.3, -1);
    EXPECT_TRUE(editor->keyCommand(MainFrame::SelectTool, 'v', true));
    const int pasted = data->getSegmentIdAt(3.4);
    ASSERT_GE(pasted, 0);
    ASSERT_NE(pasted, second);
    std::vector<Note> inGap = data->getNotes(pasted, 0.0, 10.0);
    ASSERT_EQ(inGap.size(), 2u);
    std::sort(inGap.begin(), inGap.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
    EXPECT_NEAR(inGap[0].start, 3.3, 1e-9);
    EXPECT_NEAR(inGap[1].start, 5.1, 1e-9);
    EXPECT_GE(project()->getLength(), 5.4 - 1e-9);

    // Inside a placement: the notes join it, even past its end.
    project()->setPlayPosition(1.8, -1);
    const size_t before = segmentNoteCount(placement);
    EXPECT_TRUE(editor->keyCommand(MainFrame::SelectTool, 'v', true));
    EXPECT_EQ(segmentNoteCount(placement), before + 2);

    // Copy with nothing selected empties the clipboard: paste does nothing.
    data->deselectAllNotes();
    editor->keyCommand(MainFrame::SelectTool, 'c', true);
    EXPECT_TRUE(editor->getClipboard().empty());
    EXPECT_FALSE(editor->keyCommand(MainFrame::SelectTool, 'v', true));

    // Segment copy with an empty recency list keeps no placement; paste
    // then places nothing.
    EXPECT_EQ(editor->getCopiedPlacement(), MidiTrackEditor::noPlacement);
    editor->keyCommand(MainFrame::SegmentTool, 'c', true);
    EXPECT_EQ(editor->getCopiedPlacement(), MidiTrackEditor::noPlacement);
    const size_t placements = data->getPlacements().size();
    EXPECT_FALSE(editor->keyCommand(MainFrame::SegmentTool, 'v', true));
    EXPECT_EQ(data->getPlacements().size(), placements);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    expectSavesAndReopensIdentically();
}

TEST_F(MidiEditing, EachEditorHasItsOwnClipboard)
{
    MidiTrack* other = addTrack();
    MidiDataTrack* otherData = other->getMidiDataTrack();
    data->addNote(placement, 0.6, 0.2, 60, 90, true);
    editor->keyCommand(MainFrame::SelectTool, 'c', true);
    project()->setPlayPosition(0.1, -1);
    const size_t before = otherData->getAllNotes(0.0, 10.0).size();
    const size_t placements = otherData->getPlacements().size();
    EXPECT_FALSE(other->getEditor()->keyCommand(MainFrame::SelectTool, 'v', true));
    EXPECT_EQ(otherData->getAllNotes(0.0, 10.0).size(), before);
    EXPECT_EQ(otherData->getPlacements().size(), placements);
}

// --- an imported track ----------------------------------------------------------------

// An imported track keeps its empty first placement, as long as the project,
// under the file's: both start at 0 s and the file's is drawn on top.
TEST_F(MidiEditing, ToolsAndKeysActOnTheImportedNotesDrawnOnTop)
{
    // Notes 60 (0.5-1.0 s) and 64 (1.0-2.0 s) at 120 bpm.
    MidiFile* midi = MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480);
    MidiFileTrack_createTempoEvent(MidiFile_createTrack(midi), 0, 120.0f);
    MidiFileTrack* melody = MidiFile_createTrack(midi);
    MidiFileTrack_createNote(melody, 480, 960, 0, 60, 100, 0);
    MidiFileTrack_createNote(melody, 960, 1920, 0, 64, 80, 0);
    const std::string path(file("melody.mid").fn_str());
    ASSERT_EQ(MidiFile_save(midi, path.c_str()), 0);
    MidiFile_free(midi);
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, wxString(path.c_str(), *wxConvFileName));
        auto* list = dynamic_cast<wxListBox*>(dialog->FindWindow(MidiImportDialog::ID_TrackList));
        if (!list)
            return static_cast<int>(wxID_CANCEL);
        list->SetSelection(1);
        return static_cast<int>(wxID_OK);
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_ImportMidi);
    track = lastTrackShown();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->getEditor(), editor) << log.errorsText();
    data = track->getMidiDataTrack();
    editor = track->getEditor();
    ASSERT_EQ(data->getPlacements().size(), 2u);
    const int empty = data->getPlacements()[0].id;
    placement = data->getPlacements()[1].id;
    ASSERT_GE(data->getSegmentEnd(empty), 2.0);
    ASSERT_EQ(notes().size(), 2u);
    frame->setProjectChanged(false);

    // A click selects the note under the pointer; Backspace deletes it.
    frame->setTool(MainFrame::SelectTool);
    mouse(wxEVT_LEFT_DOWN, xAt(0.7), yOf(60), true);
    mouse(wxEVT_LEFT_UP, xAt(0.7), yOf(60), false);
    const int clicked = data->findNoteIn(placement, 0.7, 60);
    ASSERT_GE(clicked, 0);
    EXPECT_TRUE(data->isNoteSelected(placement, clicked));
    key(8);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].pitch, 64);
    EXPECT_TRUE(frame->isProjectChanged());

    // The pen draws into the placement on top, where its note shows.
    frame->setTool(MainFrame::PenTool);
    drag(xAt(1.2), yOf(67), xAt(1.6), yOf(67));
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_TRUE(data->getNotes(empty, 0.0, 10.0).empty());
    const wxImage picture = renderTrack(track);
    const int x = xAt(1.4);
    const int y = yOf(67);
    EXPECT_EQ((std::vector<int>{picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)}),
              (std::vector<int>{22, 100, 200})); // velocity 100's brush

    // A click of the segment tool takes the file's placement, which stays on top.
    frame->setTool(MainFrame::SegmentTool);
    mouse(wxEVT_LEFT_DOWN, xAt(1.0), 100, true);
    mouse(wxEVT_LEFT_UP, xAt(1.0), 100, false);
    EXPECT_EQ(editor->getRecentPlacements(), std::vector<int>{placement});
    EXPECT_TRUE(data->findPlacement(placement)->selected);
    EXPECT_FALSE(data->findPlacement(empty)->selected);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    expectSavesAndReopensIdentically();
    data = dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track)->getMidiDataTrack();
    ASSERT_EQ(data->getPlacements().size(), 2u);
    EXPECT_EQ(data->getPlacements()[0].id, empty);
    EXPECT_EQ(data->getPlacements()[1].id, placement);
    std::vector<int> pitches;
    for (const Note& note : notes())
        pitches.push_back(note.pitch);
    EXPECT_EQ(pitches, (std::vector<int>{64, 67}));
}

// --- preview and wheel -------------------------------------------------------------------

TEST_F(MidiEditing, PointerHighlightsAndPreviewsWhileTheButtonIsHeld)
{
    NotePreviews previews;
    frame->setTool(MainFrame::PenTool);
    mouse(wxEVT_MOTION, xAt(3.0), yOf(62), false);
    EXPECT_EQ(editor->getNoteUnderMouse(), 62);
    EXPECT_TRUE(previews.notes.empty());
    mouse(wxEVT_LEFT_DOWN, xAt(3.0), yOf(62), true);
    mouse(wxEVT_MOTION, xAt(3.0), yOf(62), true);
    mouse(wxEVT_MOTION, xAt(3.0), yOf(65), true);
    mouse(wxEVT_LEFT_UP, xAt(3.0), yOf(65), false);
    EXPECT_EQ(previews.notes, (std::vector<int>{62, 62, 65}));
}

TEST_F(MidiEditing, WheelScrollsTheNoteRangeOneSemitonePerNotch)
{
    const auto wheel = [this](int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(track);
        event.SetX(100);
        event.SetY(100);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        track->GetEventHandler()->ProcessEvent(event);
    };
    wheel(120);
    EXPECT_EQ(track->getHighNote(), 77);
    EXPECT_EQ(track->getLowNote(), 49);
    wheel(-120);
    EXPECT_EQ(track->getHighNote(), 76);
    wheel(40);
    wheel(40);
    EXPECT_EQ(track->getHighNote(), 76);
    wheel(40);
    EXPECT_EQ(track->getHighNote(), 77);
    track->setNoteRange(99, 127);
    wheel(120);
    EXPECT_EQ(track->getHighNote(), 127);
    track->setNoteRange(0, 28);
    wheel(-120);
    EXPECT_EQ(track->getLowNote(), 0);
}
