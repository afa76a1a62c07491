// The main window driven as a user drives it: menu commands posted to it,
// dialogs answered through a hook, then the project, the rows, the controls
// and the files on disk checked.

#include "app/MainFrame.h"
#include "app/MainFrameApp.h"
#include "app/Startup.h"
#include "app/TrackSpacerWindow.h"
#include "midifile/tests/MidiFilePtr.h"
#include "model/MidiImportUi.h"
#include "model/Project.h"
#include "model/ProjectRuler.h"
#include "model/tests/AudioTestFiles.h"
#include "model/tests/ChooseAllMidiTracks.h"
#include "playback/Sequencer.h"
#include "playback/tests/FakeDevices.h"
#include "session/ProjectSession.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/GuiTest.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/TempHome.h"
#include "tracks/RulerTrack.h"
#include "tracks/Track.h"
#include "tracks/TrackLabel.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file as raw bytes into one string. A file that cannot be opened gives an empty
// string, so a test that compares contents sees a difference rather than an exception.
std::string readFile(const wxString& path)
{
    // fn_str() gives the path in the file system's own encoding, so folders whose names are not
    // plain ASCII still open.
    std::ifstream in(std::string(path.fn_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes in binary mode with no newline translation. The stream is a temporary, so it is
// flushed and closed at the end of the statement, before the caller loads the file.
void writeFile(const wxString& path, const std::string& bytes)
{
    std::ofstream(std::string(path.fn_str()), std::ios::binary) << bytes;
}

// A format-1 file of that many tracks, one note each.
void writeMidiTracks(const wxString& path, int tracks)
{
    // The file is owned by MidiFilePtr and freed when the helper returns; it is format 1 with a
    // division of 480 ticks per quarter.
    MidiFilePtr file(MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480));
    // Each new track gets one note; the value 60 + t differs from track to track, so no two tracks
    // are the same.
    for (int t = 0; t < tracks; ++t)
        MidiFileTrack_createNote(MidiFile_createTrack(file.get()), 0, 480, 0, 60 + t, 90, 0);
    // A fatal assertion in a void helper returns only from the helper, so a failed save is
    // reported here but the calling test goes on.
    ASSERT_GE(MidiFile_save(file.get(), path.fn_str()), 0);
}

// Returns the text after the last newline, ignoring trailing newlines: "a\nb\n\n" gives "b", and
// text without a newline comes back whole.
std::string lastLine(const std::string& text)
{
    // Works on a copy so the caller's text is left untouched.
    std::string body = text;
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    const auto cut = body.rfind('\n');
    return cut == std::string::npos ? body : body.substr(cut + 1);
}

// A temporary home (settings land in ~/.Korbelt) and a folder for files.
class MainWindow : public ::testing::Test {
protected:
    // The order matters: the temporary home is entered before the window exists, so the settings
    // the window reads and writes belong to that home and not to the user's.
    void SetUp() override
    {
        // A fatal failure here stops the test before any window is made.
        ASSERT_TRUE(home.enter("korbelt-app"));
        registerApplicationFactories();
        // The window is created after the factories are registered; the pump then handles its
        // pending events so sizes and layout are settled before the test body runs.
        frame = createMainWindow();
        guitest::pump();
    }

    // The window is closed before the home is left, because closing the window writes the settings
    // file, and that file must land in the temporary home.
    void TearDown() override
    {
        destroyFrame();
        home.leave();
    }

    // Shared with tests that must close the window halfway through, for example before they write
    // their own settings file.
    void destroyFrame() { guitest::closeWindow(frame); }

    // Every file a test writes or reads goes under the temporary folder, so nothing outside it is
    // touched.
    wxString path(const wxString& name) const { return home.file(name); }

    // Asks the menu bar, which holds the enabled state of the items in every menu.
    bool menuEnabled(int id) const { return frame->GetMenuBar()->IsEnabled(id); }
    wxMenuItem* menuItem(int id) const { return frame->GetMenuBar()->FindItem(id); }
    // FindWindow returns nullptr for an unknown id; the static_cast relies on the id naming a
    // control of type T.
    template <typename T> T* control(int id) const { return static_cast<T*>(frame->FindWindow(id)); }

    // Names in row order from top to bottom, so comparing two lists checks both the rows and their
    // order.
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        for (const TrackRow& row : frame->getTrackRows())
            names.push_back(row.track->getName());
        return names;
    }

    // The span is the view's start and end in seconds, read from the project's active ruler; a
    // project must be open.
    void spanOf(double& start, double& end) const { frame->getProject()->getActiveRuler()->getSpan(start, end); }

    // Declared first, so it exists before SetUp creates the window and catches every message
    // logged while the window is built.
    CapturingLog log;
    // Owned by the window system and closed in TearDown; a test that closes it itself sets this to
    // nullptr or creates a new one.
    MainFrame* frame = nullptr;
    // Holds the temporary home and its folder; the tests reach its files through path().
    TempHome home;
};

// ---------------------------------------------------------------------------
// Menus, controls and their enabling

TEST_F(MainWindow, MenusAndControlsAtStart)
{
    // The main window has id 1, and MainFrame::get() returns the single main window.
    EXPECT_EQ(frame->GetId(), 1);
    EXPECT_EQ(frame->GetTitle(), "Korbelt");
    EXPECT_EQ(MainFrame::get(), frame);

    wxMenuBar* bar = frame->GetMenuBar();
    // Menu labels include their mnemonic ampersands, because GetMenuLabel returns the label as it
    // was set.
    const char* menus[] = {"&File", "T&ransport", "&Tools", "Tr&anscription", "&Preferences", "&Help"};
    ASSERT_EQ(bar->GetMenuCount(), 6u);
    // Safe to index up to 6 because the count was asserted just above.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), menus[i]);

    // The File menu keeps New, Import MIDI, Import audio, Export MIDI, Close,
    // Quit in this order; the added commands sit between them.
    std::vector<int> fileIds;
    // Collects the ids of the File menu in the order they are shown.
    for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
        fileIds.push_back(item->GetId());
    // Keeps only the six fixed items, in the order they appear, so any number of commands placed
    // between them does not change the result.
    std::vector<int> partOrder;
    for (int id : fileIds)
        for (int wanted : {1033, 1007, 1006, 1009, 1080, 1078})
            if (id == wanted)
                partOrder.push_back(id);
    // Fails if one of the six is missing or two of them swap places.
    EXPECT_EQ(partOrder, (std::vector<int>{1033, 1007, 1006, 1009, 1080, 1078}));

    // Each row is an id, its full label with the accelerator after the tab, and whether it is
    // enabled when no project is open.
    const struct {
        int id;
        const char* text;
        bool enabled;
    } items[] = {
        {1036, "&Midi track", true},
        {1034, "&Project\tCtrl+N", true},
        {1076, "&Ruler track", true},
        {1007, "I&mport MIDI...", false},
        {1006, "Import &audio...\tCtrl+A", true},
        {1009, "Export &MIDI...\tCtrl+M", false},
        {1080, "&Close\tCtrl+W", true},
        {1078, "&Quit\tCtrl+Q", true},
        {1084, "&Open project...\tCtrl+O", true},
        {1086, "&Save project\tCtrl+S", false},
        {1083, "Save project a&s...\tCtrl+Shift+S", false},
        {1082, "&Write meter file...", false},
        {1014, "Play/pause\tSPACE", false},
        {1016, "&Stop", false},
        {1015, "P&ause", false},
        {1024, "&Run transcriber", false},
        {1028, "&Audio", true},
        {1029, "&MIDI", true},
        {1032, "&About", true},
    };
    for (const auto& item : items) {
        // ASSERT, not EXPECT: a missing item would make the next two lines dereference nullptr.
        ASSERT_NE(menuItem(item.id), nullptr) << item.id;
        EXPECT_EQ(menuItem(item.id)->GetItemLabel(), item.text) << item.id;
        EXPECT_EQ(menuEnabled(item.id), item.enabled) << item.id;
    }
    // The help text is the one shown in the status bar when the item is highlighted.
    EXPECT_EQ(menuItem(1007)->GetHelp(), "Import MIDI file to project");

    // 1071 and 1072 are the time scroll bar and the zoom slider; both stay disabled until a
    // project exists.
    EXPECT_FALSE(control<wxScrollBar>(1071)->IsEnabled());
    EXPECT_FALSE(control<wxSlider>(1072)->IsEnabled());
    // The slider counts tenths of a second, so its range 1..240 covers views from 0.1 s to 24 s.
    EXPECT_EQ(control<wxSlider>(1072)->GetMin(), 1);
    EXPECT_EQ(control<wxSlider>(1072)->GetMax(), 240);
    EXPECT_EQ(control<wxSlider>(1072)->GetValue(), 30);
    // 1800 scrolls the rows. 1801 sets the vertical zoom at the value divided by 20: 20 gives a
    // scale of 1.0, and later tests set 10 for 0.5 and 40 for 2.0.
    EXPECT_FALSE(control<wxScrollBar>(1800)->IsEnabled());
    EXPECT_EQ(control<wxSlider>(1801)->GetValue(), 20);
    EXPECT_FALSE(frame->GetToolBar()->IsShown());
    // The segment tool is chosen at start; no project and no sequencer exist before the first New.
    EXPECT_EQ(frame->getTool(), MainFrame::SegmentTool);
    EXPECT_EQ(frame->getProject(), nullptr);
    EXPECT_EQ(frame->getSequencer(), nullptr);
}

TEST_F(MainWindow, EnablingFollowsNewAndClose)
{
    // Every one of these commands needs a project: enabled after New and disabled again after
    // Close.
    const int projectItems[] = {1014, 1015, 1016, 1086, 1083, 1082, 1007, 1009, 1091, 1092};
    guitest::postMenuCommand(frame, MainFrame::ID_NewProject);
    ASSERT_NE(frame->getProject(), nullptr);
    ASSERT_NE(frame->getSequencer(), nullptr);
    // A new project starts with a single row.
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
    for (int id : projectItems)
        EXPECT_TRUE(menuEnabled(id)) << id;
    EXPECT_TRUE(control<wxSlider>(1072)->IsEnabled());
    EXPECT_TRUE(frame->GetToolBar()->IsEnabled());
    // Run transcriber stays disabled after New because the project has no audio track.
    EXPECT_FALSE(menuEnabled(1024));

    guitest::postMenuCommand(frame, MainFrame::ID_CloseProject);
    EXPECT_EQ(frame->getProject(), nullptr);
    EXPECT_EQ(frame->getSequencer(), nullptr);
    // Close empties the rows together with the project and the sequencer.
    EXPECT_TRUE(frame->getTrackRows().empty());
    for (int id : projectItems)
        EXPECT_FALSE(menuEnabled(id)) << id;
    EXPECT_FALSE(control<wxSlider>(1072)->IsEnabled());
    EXPECT_FALSE(control<wxScrollBar>(1071)->IsEnabled());
    // Closing a project that was just made logs no error.
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MainWindow, WindowCannotBeNarrowerThanTheBottomRow)
{
    // Asks for 500 px; the window refuses to be narrower than its bottom row of controls, 942 px
    // of client width.
    frame->SetSize(500, 400);
    guitest::pump();
    EXPECT_GE(frame->GetClientSize().x, 942);
}

// ---------------------------------------------------------------------------
// Rows

TEST_F(MainWindow, NewRulerTrackWithoutProjectGivesTwoRulers)
{
    // Without a project the command first makes one, which brings its own ruler, and then adds the
    // new ruler: two rows.
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    ASSERT_NE(frame->getProject(), nullptr);
    EXPECT_EQ(frame->getTrackRows().size(), 2u);
    for (const TrackRow& row : frame->getTrackRows())
        EXPECT_NE(dynamic_cast<RulerTrack*>(row.track), nullptr);
}

TEST_F(MainWindow, NewMidiTrackWithoutProjectGivesRulerAndMidiRows)
{
    // The project's ruler comes first and the new MIDI row second.
    guitest::postMenuCommand(frame, MainFrame::ID_NewMidiTrack);
    ASSERT_NE(frame->getProject(), nullptr);
    ASSERT_EQ(frame->getTrackRows().size(), 2u);
    EXPECT_NE(dynamic_cast<RulerTrack*>(frame->getTrackRows()[0].track), nullptr);
    EXPECT_EQ(frame->getTrackRows()[1].track->kind(), TrackKind::Midi);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// Dragging a spacer changes its track's height by the drag over the zoom,
// within 20..1024 pixels; a lost capture ends the drag.
TEST_F(MainWindow, SpacerDragSetsTheRowHeight)
{
    // Row 0 of a new project has a spacer below it that can be dragged.
    frame->newProject();
    const TrackRow row = frame->getTrackRows().at(0);
    TrackSpacerWindow* spacer = row.trackSpacer;
    // The spacer is shown by hand, so the test does not depend on whether the layout shows it.
    spacer->Show();
    // Calls onMouse directly without going through event routing; y is the pointer's position
    // inside the spacer and leftDown is the button's state.
    auto mouse = [&](wxEventType type, int y, bool leftDown) {
        wxMouseEvent event(type);
        event.SetEventObject(spacer);
        event.m_y = y;
        event.m_leftDown = leftDown;
        spacer->onMouse(event);
    };
    const int start = row.track->getPreferredHeight();
    // A press starts the drag; the motion 10 px lower adds 10 px to the preferred height at scale
    // 1.0.
    mouse(wxEVT_LEFT_DOWN, 1, true);
    EXPECT_TRUE(spacer->isDragging());
    mouse(wxEVT_MOTION, 11, true);
    EXPECT_EQ(row.track->getPreferredHeight(), start + 10);

    // Setting the slider does not send an event, so the change event is made and processed by
    // hand; a value of 10 gives a vertical scale of 0.5.
    control<wxSlider>(1801)->SetValue(10);
    wxScrollEvent zoom(wxEVT_SCROLL_CHANGED, 1801, 10);
    zoom.SetEventObject(control<wxSlider>(1801));
    control<wxSlider>(1801)->GetEventHandler()->ProcessEvent(zoom);
    ASSERT_DOUBLE_EQ(frame->getYScale(), 0.5);
    mouse(wxEVT_MOTION, 10, true); // the previous step moved the spacer to the pointer
    // At half scale each screen pixel of drag is two pixels of preferred height, so a further 10
    // px adds 20, giving start + 30.
    EXPECT_EQ(row.track->getPreferredHeight(), start + 30);
    // Far drags clamp the height to 1024 px at most and 20 px at least.
    mouse(wxEVT_MOTION, 5000, true);
    EXPECT_EQ(row.track->getPreferredHeight(), 1024);
    mouse(wxEVT_MOTION, -5000, true);
    EXPECT_EQ(row.track->getPreferredHeight(), 20);
    // Releasing the button ends the drag and gives the mouse capture back.
    mouse(wxEVT_LEFT_UP, 0, false);
    EXPECT_FALSE(spacer->isDragging());
    EXPECT_FALSE(spacer->HasCapture());

    // Motion without a press changes nothing.
    mouse(wxEVT_MOTION, 40, true);
    // Still 20: motion is ignored once no drag is under way, even when it reports the button down.
    EXPECT_EQ(row.track->getPreferredHeight(), 20);

    // A capture lost during a drag ends the drag as a release would.
    mouse(wxEVT_LEFT_DOWN, 1, true);
    wxMouseCaptureLostEvent lost(spacer->GetId());
    lost.SetEventObject(spacer);
    spacer->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(spacer->isDragging());
    // The capture is released if it is still held, so no later test inherits a window that holds
    // the mouse.
    if (spacer->HasCapture())
        spacer->ReleaseMouse();
}

TEST_F(MainWindow, CloseRemovesEveryRowAndItsSpacers)
{
    // Counts the frame's direct children that are tracks and those that are spacers.
    auto countChildren = [this] {
        int tracks = 0, spacers = 0;
        for (wxWindow* child : frame->GetChildren()) {
            tracks += dynamic_cast<Track*>(child) != nullptr;
            spacers += dynamic_cast<TrackSpacerWindow*>(child) != nullptr;
        }
        return std::make_pair(tracks, spacers);
    };
    const auto before = countChildren();
    frame->newProject();
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    // Three rows, one ruler from New and two added, bring three track windows and six spacers: two
    // spacers for each row.
    EXPECT_EQ(countChildren(), std::make_pair(before.first + 3, before.second + 6));
    frame->closeProject();
    // The pump lets any pending work from closing finish before the children are counted again.
    guitest::pump();
    // Close leaves exactly the children that existed before the project.
    EXPECT_EQ(countChildren(), before);
    frame->newProject();
    // A project made after a close starts again with one row, not with rows left over from the
    // last one.
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
}

TEST_F(MainWindow, RulerRowsAreShownWithoutSpacersAndUnscaled)
{
    frame->newProject();
    frame->getProject()->addRulerTrack();
    frame->getProject()->addRulerTrack();
    // The window's default size, so the three rulers fit without scrolling.
    frame->SetSize(1024, 686);
    guitest::pump();
    for (const TrackRow& row : frame->getTrackRows()) {
        EXPECT_TRUE(row.track->IsShown());
        EXPECT_TRUE(row.track->isShown());
        EXPECT_FALSE(row.trackSpacer->IsShown());
        // Each ruler is 23 px high, and its spacer stays hidden.
        EXPECT_EQ(row.track->GetSize().y, 23);
    }
    // 40 gives a vertical scale of 2.0, yet rulers keep their 23 px: the zoom applies only to rows
    // that are not rulers.
    control<wxSlider>(1801)->SetValue(40);
    wxScrollEvent zoom(wxEVT_SCROLL_CHANGED, 1801, 40);
    zoom.SetEventObject(control<wxSlider>(1801));
    control<wxSlider>(1801)->GetEventHandler()->ProcessEvent(zoom);
    guitest::pump();
    EXPECT_DOUBLE_EQ(frame->getYScale(), 2.0);
    for (const TrackRow& row : frame->getTrackRows())
        EXPECT_EQ(row.track->GetSize().y, 23);
    // Rows stay above the bottom row.
    const int bottom = control<wxScrollBar>(1071)->GetPosition().y;
    for (const TrackRow& row : frame->getTrackRows())
        EXPECT_LE(row.track->GetRect().GetBottom(), bottom);
}

TEST_F(MainWindow, RowsThatDoNotFitScrollAway)
{
    // At 300 px high, sixteen rulers (the new project's one and fifteen added) cannot all be
    // shown.
    frame->SetSize(1024, 300);
    frame->newProject();
    for (int i = 0; i < 15; ++i)
        frame->getProject()->addRulerTrack();
    guitest::pump();
    auto* bar = control<wxScrollBar>(1800);
    EXPECT_TRUE(bar->IsEnabled());
    // The row scroll bar counts rows: its range is the number of rows and its thumb is the number
    // shown.
    EXPECT_EQ(bar->GetRange(), 16);
    int shown = 0;
    for (const TrackRow& row : frame->getTrackRows())
        shown += row.track->isShown();
    EXPECT_EQ(bar->GetThumbSize(), shown);
    EXPECT_LT(shown, 16);

    // Scrolled by two rows: row 0 stays, rows 1 and 2 go.
    bar->SetThumbPosition(2);
    wxScrollEvent scroll(wxEVT_SCROLL_CHANGED, 1800, 2, wxVERTICAL);
    scroll.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(scroll);
    const auto& rows = frame->getTrackRows();
    // Row 0 never scrolls away; scrolling by two hides the next two rows.
    EXPECT_TRUE(rows[0].track->isShown());
    EXPECT_FALSE(rows[1].track->isShown());
    EXPECT_FALSE(rows[2].track->isShown());
    EXPECT_TRUE(rows[3].track->isShown());
    // Row 3 follows row 0 directly: wxRect's bottom is its last pixel, so the next row starts one
    // pixel below it.
    EXPECT_EQ(rows[3].track->GetPosition().y, rows[0].track->GetRect().GetBottom() + 1);
}

TEST_F(MainWindow, RemovingAnUnknownTrackIsAnErrorAndChangesNothing)
{
    frame->newProject();
    // A track on the stack that the window never added as a row.
    RulerTrack stranger(false);
    frame->removeTrack(&stranger);
    // The error names the method, and the one existing row is left alone.
    EXPECT_TRUE(log.contains("MainFrame::removeTrack couldn't find track.", wxLOG_Error));
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
}

TEST_F(MainWindow, RemovingATrackKeepsItsWindowAndDestroysItsSpacersAndPanel)
{
    frame->newProject();
    frame->getProject()->addRulerTrack();
    // The row is copied, so its pointers stay readable after the window drops the row.
    const TrackRow row = frame->getTrackRows()[1];
    Track* second = row.track;
    // Weak references become null when their windows are destroyed, which lets the test see the
    // destruction without touching freed memory.
    wxWeakRef<TrackLabel> panel(row.label);
    wxWeakRef<wxWindow> labelSpacer(row.labelSpacer);
    wxWeakRef<wxWindow> trackSpacer(row.trackSpacer);
    // Removing through the project also removes the row from the window.
    frame->getProject()->removeTrack(second);
    // The pump lets pending destruction finish before the weak references are checked.
    guitest::pump();
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
    EXPECT_FALSE(labelSpacer);
    EXPECT_FALSE(trackSpacer);
    EXPECT_FALSE(panel);
    // The track window survives with the frame as its parent, but its label is gone; the test
    // destroys it itself.
    EXPECT_EQ(second->getLabel(), nullptr);
    EXPECT_EQ(second->GetParent(), frame); // still alive: the caller destroys it
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    second->Destroy();
}

// The rows one command adds are laid out together once they all exist: a
// layout after each row would make every row cost as much as all before it.
TEST_F(MainWindow, RowsOfOneCommandAreLaidOutOnceHoweverManyThereAre)
{
    // Chooses every track of a MIDI file, so the import asks no question.
    ChooseAllMidiTracks chooseAll;
    // The chooser is installed for the length of the test and removed at its end, because it lives
    // on the stack.
    MidiImportUi::install(&chooseAll);
    // The same count of layouts is expected for 2 rows and for 12, so any layout done per row
    // would show up as a difference.
    for (int rows : {2, 12}) {
        const std::string count = std::to_string(rows);
        std::string labels;
        for (int i = 0; i < rows; ++i)
            labels += "label" + std::to_string(i) + ": " + std::to_string(i) + " -" + std::to_string(i + 1) + " \n";
        writeFile(path("rows" + count + ".ann"), labels);
        writeMidiTracks(path("rows" + count + ".mid"), rows);

        frame->newProject();
        const wxString annotations = path("rows" + count + ".ann");
        // Every dialog this command opens is answered with the annotation file.
        guitest::ModalAnswer answer([&](wxDialog* dialog) { return guitest::chooseFile(dialog, annotations); });
        int before = frame->getRowLayoutCount();
        frame->getSession().commandImportAnnotations();
        // The layout counter may go up exactly once for the whole command, whatever the number of
        // rows it adds.
        EXPECT_EQ(frame->getRowLayoutCount() - before, 1) << rows << " labels";
        // One row for each line of the file, on top of the ruler.
        EXPECT_EQ(frame->getTrackRows().size(), 1u + rows);

        before = frame->getRowLayoutCount();
        frame->getProject()->importMidi(std::string(path("rows" + count + ".mid").fn_str()));
        EXPECT_EQ(frame->getRowLayoutCount() - before, 1) << rows << " MIDI tracks";
        // Each MIDI track adds one row, so the total is the ruler, the label rows and the MIDI
        // rows: 1 + 2 * rows.
        EXPECT_EQ(frame->getTrackRows().size(), 1u + 2 * rows);

        ASSERT_TRUE(frame->saveProject(path("rows" + count + ".qvt")));
        frame->closeProject();
        before = frame->getRowLayoutCount();
        ASSERT_TRUE(frame->loadProject(path("rows" + count + ".qvt")));
        // Opening a saved project with all these rows also lays them out once.
        EXPECT_EQ(frame->getRowLayoutCount() - before, 1) << rows << " rows opened";
        EXPECT_EQ(frame->getTrackRows().size(), 1u + 2 * rows);
        frame->closeProject();
    }
    MidiImportUi::install(nullptr);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// ---------------------------------------------------------------------------
// Time controls

TEST_F(MainWindow, TimeControlsFollowTheViewAndMoveIt)
{
    frame->newProject();
    Project* project = frame->getProject();
    auto* scroll = control<wxScrollBar>(1071);
    auto* zoom = control<wxSlider>(1072);

    // A 10 s view is 100 tenths: the thumb and the slider both read 100.
    project->setViewLength(10.0);
    EXPECT_TRUE(scroll->IsEnabled());
    EXPECT_EQ(scroll->GetThumbPosition(), 0);
    EXPECT_EQ(scroll->GetThumbSize(), 100);
    // The scroll range covers the project's length in whole seconds plus one more minute, in
    // tenths.
    EXPECT_EQ(scroll->GetRange(), 10 * (static_cast<int>(project->getLength()) + 60));
    EXPECT_EQ(zoom->GetValue(), 100);

    // The scroll thumb at 55 starts the view at 5.5 s, its length kept.
    scroll->SetThumbPosition(55);
    wxScrollEvent moved(wxEVT_SCROLL_THUMBTRACK, 1071, 55, wxHORIZONTAL);
    moved.SetEventObject(scroll);
    scroll->GetEventHandler()->ProcessEvent(moved);
    double start = 0, end = 0;
    spanOf(start, end);
    EXPECT_DOUBLE_EQ(start, 5.5);
    EXPECT_DOUBLE_EQ(end, 15.5);

    // The slider at 45 makes the view 4.5 s long from its start.
    zoom->SetValue(45);
    wxScrollEvent zoomed(wxEVT_SCROLL_CHANGED, 1072, 45);
    zoomed.SetEventObject(zoom);
    zoom->GetEventHandler()->ProcessEvent(zoomed);
    spanOf(start, end);
    EXPECT_DOUBLE_EQ(start, 5.5);
    EXPECT_DOUBLE_EQ(end, 10.0);
    EXPECT_EQ(scroll->GetThumbSize(), 45);

    // The whole project and its minute beyond in view: nothing to scroll.
    frame->setTimeScaleControls(0.0, project->getLength() + 60.0, project->getLength());
    EXPECT_FALSE(scroll->IsEnabled());
    frame->setTimeScaleControls(12.34, 15.0, 60.0);
    EXPECT_TRUE(scroll->IsEnabled());
    // 12.34 s truncates to 123 tenths and a length of 2.66 s to 26.
    EXPECT_EQ(scroll->GetThumbPosition(), 123);
    EXPECT_EQ(scroll->GetThumbSize(), 26);
}

// A drag on the ruler moves or zooms the view; the time controls follow.
TEST_F(MainWindow, TimeControlsFollowARulerDrag)
{
    frame->newProject();
    // A 20 s view starting at 10 s, so a drag has room to move and to zoom.
    frame->getProject()->setViewLength(20.0);
    frame->getProject()->setViewStart(10.0);
    guitest::pump();
    // The first row is the ruler.
    Track* ruler = frame->getTrackRows().at(0).track;
    // The ruler turns pixels into seconds with the scale of its last paint.
    for (int i = 0; i < 3000 && !(ruler->getPixelsPerSecond() > 0); ++i) {
        ruler->Refresh();
        ruler->Update();
        guitest::pump();
        wxMilliSleep(10);
    }
    ASSERT_GT(ruler->getPixelsPerSecond(), 0);
    // This one goes through the ruler's event handler and pumps after each event, so the window
    // sees each event as it would a real one.
    auto mouse = [&](wxEventType type, int x, int y, bool leftDown) {
        wxMouseEvent event(type);
        event.SetEventObject(ruler);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = leftDown;
        ruler->GetEventHandler()->ProcessEvent(event);
        guitest::pump();
    };
    // A horizontal drag scrolls, a vertical one zooms.
    for (const wxPoint& to : {wxPoint(500, 10), wxPoint(500, 40)}) {
        double startBefore = 0, endBefore = 0;
        spanOf(startBefore, endBefore);
        mouse(wxEVT_LEFT_DOWN, 400, 10, true);
        mouse(wxEVT_MOTION, to.x, to.y, true);
        mouse(wxEVT_LEFT_UP, to.x, to.y, false);
        double start = 0, end = 0;
        spanOf(start, end);
        // The horizontal drag must move the start; the vertical drag must change the length.
        if (to.y == 10)
            EXPECT_NE(start, startBefore);
        else
            EXPECT_NE(end - start, endBefore - startBefore);
        auto* scroll = control<wxScrollBar>(1071);
        // The controls truncate the new span to tenths: the thumb position from the start, and the
        // thumb and slider from the length.
        EXPECT_EQ(scroll->GetThumbPosition(), static_cast<int>(start * 10));
        EXPECT_EQ(scroll->GetThumbSize(), static_cast<int>((end - start) * 10));
        EXPECT_EQ(control<wxSlider>(1072)->GetValue(), static_cast<int>((end - start) * 10));
    }
    // The ruler gives the mouse back after each release.
    EXPECT_FALSE(ruler->HasCapture());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// The zoom slider's arrow keys, typed: each Right gives the view a tenth of a
// second more from its start, each Left a tenth less, and the slider stays
// where the key put it (from 0.2 s a view of 0.5 s is 0.4999... s long).
TEST_F(MainWindow, ZoomSliderArrowKeysMoveTheViewAtEveryStep)
{
    frame->newProject();
    Project* project = frame->getProject();
    auto* zoom = control<wxSlider>(1072);
    // The raised window receives the keyboard focus, which the simulated keys need.
    frame->Raise(); // the keyboard's focus goes to the window raised
    guitest::pump();
    ASSERT_TRUE(zoom->IsShownOnScreen());
    // Waits (up to thirty seconds, for a loaded machine) for what a key leads to.
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            guitest::pump();
            wxMilliSleep(10);
        }
        guitest::pump();
    };
    // Bound after the slider's own handlers, so called before them. A key's
    // release comes after its press has moved the slider.
    int releases = 0;
    // Counts key releases; Skip passes the event on, so the slider still gets it.
    zoom->Bind(wxEVT_KEY_UP, [&releases](wxKeyEvent& event) {
        ++releases;
        event.Skip();
    });
    // Sends real key events through the system, not events made by hand.
    wxUIActionSimulator user;
    for (const double start : {0.2, 1.0}) {
        // 0.2 s is a start where a span built from tenths does not come out exact in double
        // precision, and 1.0 s is one where it does.
        project->setViewStart(start);
        // A view of 0.1 s puts the slider at its minimum, 1.
        project->setViewLength(0.1);
        zoom->SetFocus();
        // Focus can arrive late, so the loop waits for it before any key is sent.
        waitFor([&] { return wxWindow::FindFocus() == zoom; });
        ASSERT_EQ(wxWindow::FindFocus(), zoom);
        ASSERT_EQ(zoom->GetValue(), 1);
        int value = 1;
        // Five steps right take the slider from 1 to 6, and three steps left bring it back to 3.
        for (const int key : {WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_LEFT, WXK_LEFT, WXK_LEFT}) {
            value += key == WXK_RIGHT ? 1 : -1;
            const int released = releases;
            user.Char(key);
            // Waits until this key's release has been seen, which comes after the press has moved
            // the slider.
            waitFor([&] { return releases > released; });
            double from = 0, to = 0;
            spanOf(from, to);
            EXPECT_EQ(zoom->GetValue(), value) << "from " << start << " s";
            // Exact equality on purpose: zooming from the slider must leave the start where it
            // was, not merely near it.
            EXPECT_EQ(from, start);
            // The length must match the slider's tenths, and the slider must stay on the value the
            // key gave it.
            EXPECT_DOUBLE_EQ(to - from, value / 10.0) << "from " << start << " s";
        }
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MainWindow, TimeControlEventsWithoutProjectDoNothing)
{
    auto* scroll = control<wxScrollBar>(1071);
    // A scroll event with no project open must neither create a project nor log an error.
    wxScrollEvent moved(wxEVT_SCROLL_THUMBTRACK, 1071, 55, wxHORIZONTAL);
    moved.SetEventObject(scroll);
    scroll->GetEventHandler()->ProcessEvent(moved);
    // The same goes for setting the time controls directly.
    frame->setTimeScaleControls(0.0, 10.0);
    EXPECT_EQ(frame->getProject(), nullptr);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// ---------------------------------------------------------------------------
// Tool and transport

TEST_F(MainWindow, ToolCommandsSwitchTheToggles)
{
    auto* select = control<wxToggleButton>(1074);
    auto* pen = control<wxToggleButton>(1075);
    auto* segment = control<wxToggleButton>(1077);
    // Segment is the tool chosen at start; choosing another clears its toggle.
    EXPECT_TRUE(segment->GetValue());
    guitest::postMenuCommand(frame, MainFrame::ID_SelectTool);
    // Tool 0 is select and tool 1 is pen.
    EXPECT_EQ(frame->getTool(), 0);
    EXPECT_TRUE(select->GetValue());
    EXPECT_FALSE(segment->GetValue());
    guitest::postMenuCommand(frame, MainFrame::ID_PenTool);
    EXPECT_EQ(frame->getTool(), 1);
    EXPECT_TRUE(pen->GetValue());
    // A tool number with no toggle leaves all three toggles off.
    frame->setTool(5);
    EXPECT_EQ(frame->getTool(), 5);
    EXPECT_FALSE(select->GetValue() || pen->GetValue() || segment->GetValue());
}

TEST_F(MainWindow, TransportDrivesTheSequencerAndIsSafeWithoutProject)
{
    // Transport commands, and the three commands at 1087 to 1089, are posted with no project open;
    // none may fail.
    for (int id : {1014, 1015, 1016, 1087, 1088, 1089})
        guitest::postMenuCommand(frame, id);
    // The stream's clock stands until the test moves it, so the scheduler's
    // timer cannot end the latency wait while the commands are handled.
    frame->getSession().setSequencerFactory(playbacktest::manualSequencers());
    frame->newProject();
    auto* sequencer = dynamic_cast<playbacktest::ManualSequencer*>(frame->getSequencer());
    ASSERT_NE(sequencer, nullptr);
    // Play starts from 7 s.
    sequencer->seek(7.0);
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    // Play first waits for the latency; a second Play/Pause while waiting changes nothing.
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause); // still waiting: nothing
    EXPECT_EQ(sequencer->getState(), Sequencer::Waiting);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
    // Pause while waiting stops without moving the time.
    guitest::postMenuCommand(frame, MainFrame::ID_Pause);
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 7.0);

    // Past the latency the clock runs, and Play/Pause pauses where it stands.
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    // The clock moves only when the test advances it: just past the latency the sequencer plays.
    sequencer->advance(sequencer->latency + 0.001);
    EXPECT_EQ(sequencer->getState(), Sequencer::Playing);
    // Half a second of playing takes the time from 7.0 to 7.5 s, where Play/Pause stops it.
    sequencer->advance(0.5);
    guitest::postMenuCommand(frame, MainFrame::ID_PlayPause);
    EXPECT_EQ(sequencer->getState(), Sequencer::Stopped);
    EXPECT_NEAR(sequencer->getTime(), 7.5, 1e-9);
    guitest::postMenuCommand(frame, MainFrame::ID_Stop);
    // Stop returns the time to 0.
    EXPECT_DOUBLE_EQ(sequencer->getTime(), 0.0);
    frame->closeProject();
    // Closing the project leaves no current sequencer.
    EXPECT_EQ(Sequencer::getCurrent(), nullptr);
    // These three commands stay enabled with no project, so they are posted once more after the
    // close.
    for (int id : {1087, 1088, 1089}) // the hidden tools stay enabled after a close
        guitest::postMenuCommand(frame, id);
}

// ---------------------------------------------------------------------------
// Saving and loading

TEST_F(MainWindow, SaveOpenSaveIsByteIdenticalAndKeepsTheRows)
{
    frame->newProject();
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    // The new project's ruler and two added rulers.
    const std::vector<std::string> names = rowNames();
    ASSERT_EQ(names.size(), 3u);

    // Save, close and load once, then check the names, the order and the project folder.
    ASSERT_TRUE(frame->saveProject(path("first.qvt")));
    frame->closeProject();
    ASSERT_TRUE(frame->loadProject(path("first.qvt")));
    EXPECT_EQ(rowNames(), names);
    EXPECT_EQ(frame->getProjectDir(), std::string(home.folder.fn_str()));
    // The file saved from a loaded project is compared with the one saved after the next reload.
    ASSERT_TRUE(frame->saveProject(path("second.qvt")));
    frame->closeProject();
    ASSERT_TRUE(frame->loadProject(path("second.qvt")));
    EXPECT_EQ(rowNames(), names);
    ASSERT_TRUE(frame->saveProject(path("third.qvt")));

    const std::string second = readFile(path("second.qvt"));
    const std::string third = readFile(path("third.qvt"));
    // A second round trip changes no byte.
    EXPECT_EQ(second, third);
    // The file closes with a record starting "MainFrame 3 ": the count of rows, followed by their
    // references.
    EXPECT_EQ(lastLine(third).rfind("MainFrame 3 ", 0), 0u) << lastLine(third);
    std::istringstream closing(lastLine(third));
    std::string token;
    int count = 0;
    // Reads the word and the count, then every reference that follows.
    closing >> token >> count;
    std::vector<int> refs;
    for (int ref; closing >> ref;)
        refs.push_back(ref);
    EXPECT_EQ(refs.size(), 3u);
    // Three references in ascending order.
    EXPECT_TRUE(std::is_sorted(refs.begin(), refs.end()));

    // The loaded project is usable: transport and zoom.
    EXPECT_TRUE(menuEnabled(1014));
    EXPECT_TRUE(control<wxSlider>(1072)->IsEnabled());
    // Disabled again here because the project has no audio track.
    EXPECT_FALSE(menuEnabled(1024)); // no audio track
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MainWindow, DamagedFilesGiveAnErrorAndNoProject)
{
    frame->newProject();
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    ASSERT_TRUE(frame->saveProject(path("good.qvt")));
    frame->closeProject();
    // A valid file with two rows: the new project's ruler and one added ruler.
    const std::string good = readFile(path("good.qvt"));
    // Everything before the last "MainFrame", which drops the closing record; the bad endings
    // below are appended to it.
    const std::string withoutClosing = good.substr(0, good.rfind("MainFrame"));

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"nonsense", "hello world\n"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"no closing record", withoutClosing},
        {"huge row count", withoutClosing + "MainFrame 1000000000 1 \n"},
        {"row that is no track", withoutClosing + "MainFrame 1 0 \n"},
        {"dangling row", withoutClosing + "MainFrame 1 999 \n"},
    };
    for (const auto& c : cases) {
        // The log is cleared for each case, so each one has to log its own error.
        log.clear();
        writeFile(path("bad.qvt"), c.bytes);
        // Every damaged file must fail the load, log an error and leave no project, no rows, no
        // sequencer and play disabled.
        EXPECT_FALSE(frame->loadProject(path("bad.qvt"))) << c.what;
        EXPECT_TRUE(log.hasErrors()) << c.what;
        EXPECT_EQ(frame->getProject(), nullptr) << c.what;
        EXPECT_TRUE(frame->getTrackRows().empty()) << c.what;
        EXPECT_EQ(frame->getSequencer(), nullptr) << c.what;
        EXPECT_FALSE(menuEnabled(1014)) << c.what;
    }
    log.clear();
    // A file that does not exist fails the same way.
    EXPECT_FALSE(frame->loadProject(path("missing.qvt")));
    EXPECT_TRUE(log.hasErrors());

    // After all that, a good file still loads.
    log.clear();
    // Failed loads leave nothing behind that stops a good file from loading.
    EXPECT_TRUE(frame->loadProject(path("good.qvt")));
    EXPECT_EQ(frame->getTrackRows().size(), 2u);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MainWindow, OpeningWhileAProjectIsOpenClosesItThroughTheQuestion)
{
    frame->newProject();
    // Saved with one row; the ruler added next makes the project unsaved.
    ASSERT_TRUE(frame->saveProject(path("a.qvt")));
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    Project* open = frame->getProject();
    int reply = wxID_CANCEL;
    // File choosers are answered with a.qvt; every other dialog gets the reply set by the test.
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, path("a.qvt"));
        return reply;
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_OpenProject);
    // Cancelling the question stops the command before a file chooser opens, so only one dialog is
    // seen and the project stays as it was.
    EXPECT_EQ(answer.count(), 1); // the question, cancelled: no file chooser
    EXPECT_EQ(frame->getProject(), open);
    EXPECT_EQ(frame->getTrackRows().size(), 2u);

    reply = wxID_NO; // Discard
    guitest::sendMenuCommand(frame, MainFrame::ID_OpenProject);
    // Discard adds two dialogs, the question and the chooser, bringing the count to three.
    EXPECT_EQ(answer.count(), 3);
    EXPECT_EQ(frame->getProjectFile(), path("a.qvt"));
    // a.qvt was saved before the ruler was added, so it opens with one row.
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MainWindow, FailedSaveIsAnErrorAndKeepsTheOldFile)
{
    frame->newProject();
    // The first save succeeds; the ruler added after it makes the project unsaved.
    ASSERT_TRUE(frame->saveProject(path("keep.qvt")));
    const std::string before = readFile(path("keep.qvt"));
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    // A folder with a project file's name: a save to it has to fail.
    ASSERT_TRUE(wxMkdir(path("adirectory.qvt")));

    // A path inside folders that do not exist, and a path that is a folder.
    for (const wxString& target : {home.folder + "/missing/folder/x.qvt", path("adirectory.qvt")}) {
        log.clear();
        EXPECT_FALSE(frame->saveProject(target)) << target;
        EXPECT_TRUE(log.hasErrors()) << target;
        // A failed save leaves the project marked as unsaved.
        EXPECT_TRUE(frame->isProjectChanged()) << target;
    }
    // The earlier file is unchanged byte for byte, and the folder still exists.
    EXPECT_EQ(readFile(path("keep.qvt")), before);
    EXPECT_TRUE(wxDirExists(path("adirectory.qvt")));
    // No temporary files are left behind.
    wxArrayString left;
    // wxDIR_FILES lists only files, so the folder itself is not in the list.
    wxDir::GetAllFiles(home.folder, &left, wxEmptyString, wxDIR_FILES);
    for (const wxString& file : left)
        EXPECT_TRUE(file.EndsWith("keep.qvt") || file.EndsWith(".Korbelt")) << file;
}

TEST_F(MainWindow, SaveAsAsksBeforeReplacingAnotherFile)
{
    frame->newProject();
    // A file the project does not own, with known contents.
    writeFile(path("other.qvt"), "precious");
    int replaceAnswer = wxID_NO;
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, path("other.qvt"));
        return replaceAnswer;
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_SaveProjectAs);
    // Two dialogs, the chooser and the question to replace; No leaves the file as it was.
    EXPECT_EQ(answer.count(), 2);
    EXPECT_EQ(readFile(path("other.qvt")), "precious");

    replaceAnswer = wxID_YES;
    guitest::sendMenuCommand(frame, MainFrame::ID_SaveProjectAs);
    // Yes overwrites the file, and it becomes the project's file.
    EXPECT_NE(readFile(path("other.qvt")), "precious");
    EXPECT_EQ(frame->getProjectFile(), path("other.qvt"));

    // Saving again to the project's own file asks nothing.
    const int asked = answer.count();
    // Save to the project's own file opens no dialog, so the count stays the same.
    guitest::sendMenuCommand(frame, MainFrame::ID_SaveProject);
    EXPECT_EQ(answer.count(), asked);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MainWindow, MeterFileCommandWritesTheFile)
{
    frame->newProject();
    guitest::ModalAnswer answer([this](wxDialog* dialog) { return guitest::chooseFile(dialog, path("song.met")); });
    guitest::sendMenuCommand(frame, MainFrame::ID_WriteMeterFile);
    // seen() records each dialog's title; the first is the file chooser.
    EXPECT_EQ(answer.seen().at(0), "Select destination for .met file");
    EXPECT_TRUE(wxFileExists(path("song.met")));
}

// ---------------------------------------------------------------------------
// Unsaved changes

TEST_F(MainWindow, CloseNewAndQuitAskBeforeDiscardingChanges)
{
    frame->newProject();
    // A project just made counts as unchanged.
    EXPECT_FALSE(frame->isProjectChanged()); // a new project has nothing to lose
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    EXPECT_TRUE(frame->isProjectChanged());

    int reply = wxID_CANCEL;
    guitest::ModalAnswer answer([&](wxDialog*) { return reply; });
    // Cancel on the question leaves the project and its two rows.
    guitest::sendMenuCommand(frame, MainFrame::ID_CloseProject);
    EXPECT_EQ(answer.count(), 1);
    EXPECT_EQ(frame->getTrackRows().size(), 2u);

    // New asks the same question, and its Cancel keeps the project too.
    guitest::sendMenuCommand(frame, MainFrame::ID_NewProject);
    EXPECT_EQ(frame->getTrackRows().size(), 2u);

    // Close(false) can be vetoed; the cancelled question vetoes it and the window stays.
    EXPECT_FALSE(frame->Close(false)); // Quit cancelled: vetoed
    guitest::pump();
    EXPECT_EQ(MainFrame::get(), frame);

    reply = wxID_NO; // Discard
    guitest::sendMenuCommand(frame, MainFrame::ID_CloseProject);
    EXPECT_EQ(frame->getProject(), nullptr);
    // Four questions in all: Close, New, Quit and this Close, which Discard ends.
    EXPECT_EQ(answer.count(), 4);

    // Without changes nothing is asked.
    frame->newProject();
    // Closing an unchanged project asks nothing, so the count stays at four.
    guitest::sendMenuCommand(frame, MainFrame::ID_CloseProject);
    EXPECT_EQ(answer.count(), 4);
}

TEST_F(MainWindow, SaveInThePromptSavesThenCloses)
{
    frame->newProject();
    // The project gets a file first, so the save from the prompt has somewhere to write.
    ASSERT_TRUE(frame->saveProject(path("p.qvt")));
    guitest::postMenuCommand(frame, MainFrame::ID_NewRulerTrack);
    // Every dialog is answered Yes: Save in the question.
    guitest::ModalAnswer answer([](wxDialog*) { return wxID_YES; });
    guitest::sendMenuCommand(frame, MainFrame::ID_CloseProject);
    EXPECT_EQ(frame->getProject(), nullptr);
    frame->loadProject(path("p.qvt"));
    // The file reloads with the added ruler, so the prompt saved before it closed.
    EXPECT_EQ(frame->getTrackRows().size(), 2u);
}

// ---------------------------------------------------------------------------
// Settings and start-up

TEST_F(MainWindow, WindowSizeIsStoredAtCloseAndReadAtStart)
{
    // The default place and size, when the settings file does not give a size.
    EXPECT_EQ(frame->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(frame->GetSize(), wxSize(1024, 686));
    frame->SetSize(300, 200, 1100, 700);
    guitest::pump();
    // The forced close destroys the window and writes the settings; the pointer is cleared so
    // TearDown does not close it again.
    frame->Close(true);
    frame = nullptr;
    // The pump lets the close and the settings write finish before the file is read.
    guitest::pump();

    const std::string stored = readFile(path(".Korbelt"));
    for (const char* line : {"width=1100", "height=700", "x=300", "y=200"})
        EXPECT_NE(stored.find(line), std::string::npos) << line << " in\n" << stored;

    frame = createMainWindow();
    guitest::pump();
    EXPECT_EQ(frame->GetSize(), wxSize(1100, 700));
    // Only the size is restored; the window opens at 0,0.
    EXPECT_EQ(frame->GetPosition(), wxPoint(0, 0)); // the stored place is not used
}

TEST_F(MainWindow, GarbageSettingsGiveTheDefaultSize)
{
    // The window is closed first because closing writes the settings file, which would replace the
    // garbage written next.
    destroyFrame();
    writeFile(path(".Korbelt"), "[window]\nwidth=-40\nheight=banana\n");
    frame = createMainWindow();
    guitest::pump();
    // A negative width and a height that is not a number give the default size.
    EXPECT_EQ(frame->GetSize(), wxSize(1024, 686));
}

TEST_F(MainWindow, StartUpOffersTheImportDialogWhateverTheArguments)
{
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool projectExpected;
    } cases[] = {
        {"no argument", {}, false},
        {"two arguments", {"a.wav", "b.wav"}, false},
        {"one argument that cannot be read", {"nothing.wav"}, true},
    };
    for (const auto& c : cases) {
        // Each case starts with no project and an empty log.
        frame->closeProject();
        log.clear();
        guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
        // Whatever the arguments, exactly one audio file dialog is offered and cancelled here.
        runStartupImports(frame, c.arguments);
        ASSERT_EQ(answer.count(), 1) << c.what;
        EXPECT_EQ(answer.seen()[0], "Select audio file to import") << c.what;
        // Only the single unreadable argument makes a project, logs an error and enables play.
        EXPECT_EQ(frame->getProject() != nullptr, c.projectExpected) << c.what;
        EXPECT_EQ(log.hasErrors(), c.projectExpected) << c.what;
        EXPECT_EQ(menuEnabled(1014), c.projectExpected) << c.what;
    }
    // The error of the file that cannot be read names it and the cause.
    EXPECT_TRUE(log.contains("nothing.wav", wxLOG_Error)) << log.errorsText();
    // strerror(ENOENT) is the system's text for a file that does not exist.
    EXPECT_TRUE(log.contains(std::strerror(ENOENT), wxLOG_Error)) << log.errorsText();
}

// A file chosen at start-up that imports nothing adds no row beside it and
// leaves nothing to save; its failure is shown.
TEST_F(MainWindow, AFailedStartUpImportLeavesTheProjectUnchanged)
{
    // A file named .wav that holds text, not a recording.
    writeFile(path("noise.wav"), "not a recording");
    audiotest::writeWav(std::string(path("fast.wav").fn_str()), 1, 48000, 4800);
    // A missing file, an unreadable one and one whose rate is refused, each chosen in the start-up
    // dialog.
    for (const char* name : {"missing.wav", "noise.wav", "fast.wav"}) {
        frame->closeProject();
        log.clear();
        // The chooser gets the file; any other dialog, such as a message box, is answered OK.
        guitest::ModalAnswer answer([&](wxDialog* dialog) {
            if (dynamic_cast<wxFileDialog*>(dialog))
                return guitest::chooseFile(dialog, path(name));
            return static_cast<int>(wxID_OK);
        });
        runStartupImports(frame, {});
        ASSERT_NE(frame->getProject(), nullptr) << name;
        // The project keeps only its ruler and stays unchanged: nothing to save.
        EXPECT_EQ(frame->getTrackRows().size(), 1u) << name;
        EXPECT_FALSE(frame->isProjectChanged()) << name;
        // An error in the log, or the message box of the refused rate.
        EXPECT_TRUE(log.hasErrors() || answer.count() == 2) << name;
    }
}

// A name that is not valid UTF-8 is still the file's name: it is imported.
TEST_F(MainWindow, StartUpImportsAFileWhoseNameIsNotUtf8)
{
    // Two bytes that are not valid UTF-8 in the name; the folder is converted with fn_str and the
    // name is kept as raw bytes.
    const std::string name = std::string(home.folder.fn_str()) + "/take\xff\xfe.wav";
    audiotest::writeWav(name, 1, 44100, 4410);
    // The start-up dialog is cancelled, so only the file given as an argument can be imported.
    guitest::ModalAnswer answer([](wxDialog*) { return wxID_CANCEL; });
    runStartupImports(frame, {name});
    ASSERT_NE(frame->getProject(), nullptr);
    // One audio track, imported under the file's own name.
    EXPECT_EQ(frame->getProject()->getAudioTrackNames().size(), 1u);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

// ---------------------------------------------------------------------------
// Dialogs from the menus

TEST_F(MainWindow, AboutClosedByItsTitleBarEndsItsModalRun)
{
    // Closes the dialog by its title bar; KeepRunning lets the dialog's own modal loop end it
    // instead of the hook.
    guitest::ModalAnswer answer([](wxDialog* dialog) {
        guitest::closeByTitleBar(dialog);
        return guitest::ModalAnswer::KeepRunning;
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_About);
    // One dialog, titled "About", whose modal run returned 0.
    ASSERT_EQ(answer.count(), 1);
    EXPECT_EQ(answer.seen()[0], "About");
    EXPECT_EQ(answer.results().at(0), 0);
}

} // namespace
