// MIDI track rows: the track window, its panel with the keyboard strip, the
// editor and grids drawn into a bitmap (pixels at the rows noteToY gives and
// at the ruler's marks), the records of all of them, and the MIDI and
// annotation commands of the File menu driven as a user would.

#include "midifile/MidiFile.h"
#include "model/MidiDataTrack.h"
#include "model/MeterResult.h"
#include "testsupport/ModalAnswer.h"
#include "tracks/MidiKeyboard.h"
#include "tracks/MidiPreview.h"
#include "tracks/MidiTrack.h"
#include "tracks/MidiTrackLabel.h"
#include "tracks/tests/ViewTestSupport.h"
#include "dialogs/MidiImportDialog.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/NoteRows.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <tuple>

using namespace viewtest;

namespace miditest {

struct RecordingPreview : MidiPreview {
    RecordingPreview() { MidiPreview::install(this); }
    ~RecordingPreview() override { MidiPreview::install(nullptr); }
    void sendNoteOn(unsigned char channel, unsigned char velocity, unsigned char note) override
    {
        notes.emplace_back(channel, velocity, note);
    }
    void sendProgramChange(unsigned char channel, unsigned char program) override
    {
        programs.emplace_back(channel, program);
    }
    std::vector<std::tuple<int, int, int>> notes;
    std::vector<std::pair<int, int>> programs;
};

void midiClick(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void midiScroll(wxWindow* control, int position)
{
    wxScrollEvent event(wxEVT_SCROLL_CHANGED, control->GetId(), position, wxVERTICAL);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

void midiToggle(wxToggleButton* button, bool on)
{
    button->SetValue(on);
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(on ? 1 : 0);
    button->GetEventHandler()->ProcessEvent(event);
}

// Records which rows paint, in order, and lets the rows paint as usual.
struct PaintOrder : wxEvtHandler {
    void onRuler(wxPaintEvent& event)
    {
        order.push_back("ruler");
        event.Skip();
    }
    void onMidi(wxPaintEvent& event)
    {
        order.push_back("midi");
        event.Skip();
    }
    std::vector<std::string> order;
};

bool sameColour(const wxImage& image, int x, int y, int r, int g, int b)
{
    return image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
}

class MidiRows : public ViewTest {
protected:
    MidiTrack* newMidiTrack()
    {
        const size_t before = frame->getTrackRows().size();
        guitest::sendMenuCommand(frame, MainFrame::ID_NewMidiTrack);
        EXPECT_EQ(frame->getTrackRows().size(), before + 1) << log.errorsText();
        return dynamic_cast<MidiTrack*>(frame->getTrackRows().back().track);
    }

    MidiTrack* midiRow(size_t row) const { return dynamic_cast<MidiTrack*>(frame->getTrackRows().at(row).track); }

    static MidiTrackLabel* panelOf(Track* track) { return dynamic_cast<MidiTrackLabel*>(track->getLabel()); }

    bool loadText(const std::string& text)
    {
        frame->setProjectChanged(false);
        frame->closeProject();
        writeFile(file("edited.qvt"), text);
        return frame->loadProject(file("edited.qvt"));
    }

    // A Standard MIDI File of two named tracks at 480 ticks per quarter and
    // 120 bpm: "Piano", program 73 (a flute) on channel 3, with notes 60
    // (0.5-1.0 s) and 64 (1.0-2.0 s); "Bass", without a program change, with
    // note 40 (0-1.5 s).
    std::string writeTwoTrackFile()
    {
        MidiFile* midi = MidiFile_new(1, MIDI_FILE_DIVISION_PPQ, 480);
        MidiFileTrack_createTempoEvent(MidiFile_createTrack(midi), 0, 120.0f);
        MidiFileTrack* piano = MidiFile_createTrack(midi);
        MidiFileTrack_createMetaEvent(piano, 0, 3, 5, reinterpret_cast<const unsigned char*>("Piano"));
        MidiFileTrack_createProgramChangeEvent(piano, 0, 2, 73);
        MidiFileTrack_createNote(piano, 480, 960, 0, 60, 100, 0);
        MidiFileTrack_createNote(piano, 960, 1920, 0, 64, 80, 0);
        MidiFileTrack* bass = MidiFile_createTrack(midi);
        MidiFileTrack_createMetaEvent(bass, 0, 3, 4, reinterpret_cast<const unsigned char*>("Bass"));
        MidiFileTrack_createNote(bass, 0, 1440, 1, 40, 90, 0);
        const std::string path(file("two.mid").fn_str());
        EXPECT_EQ(MidiFile_save(midi, path.c_str()), 0);
        MidiFile_free(midi);
        return path;
    }
};

} // namespace miditest

using namespace miditest;

TEST_F(MidiRows, NewMidiTrackIsACompleteRow)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getLowNote(), 48);
    EXPECT_EQ(track->getHighNote(), 76);
    EXPECT_EQ(track->getRuler(), ruler());
    const std::vector<Visualisation*> list = track->getVisualisations();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], track->getEditor());
    EXPECT_NE(dynamic_cast<NoteGrid*>(list[1]), nullptr);
    auto* meterGrid = dynamic_cast<MeterGrid*>(list[2]);
    ASSERT_NE(meterGrid, nullptr);
    EXPECT_FALSE(meterGrid->isShown());
    ASSERT_NE(track->getMidiDataTrack(), nullptr);
    EXPECT_EQ(track->getMidiDataTrack()->getName(), "MIDI track");
    EXPECT_EQ(project()->getMidiDataTrack(0), track->getMidiDataTrack());

    MidiTrackLabel* panel = panelOf(track);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getNameText()->GetValue(), "MIDI track");
    EXPECT_NE(panel->getKeyboard(), nullptr);
    wxScrollBar* bar = panel->getNoteScrollBar();
    EXPECT_EQ(bar->GetThumbPosition(), 8);
    EXPECT_EQ(bar->GetThumbSize(), 28);
    EXPECT_EQ(bar->GetRange(), 84);
    EXPECT_EQ(bar->GetPageSize(), 28);

    double lowHz = 0.0;
    double highHz = 0.0;
    track->getFrequencyRange(lowHz, highHz);
    EXPECT_NEAR(lowHz, 123.47, 0.01);
    EXPECT_NEAR(highHz, 698.46, 0.01);

    MidiTrack* second = newMidiTrack();
    // Channels come from the allocator: two tracks, two channels.
    EXPECT_NE(second->getMidiDataTrack()->getChannel(), track->getMidiDataTrack()->getChannel());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, NotesAndNoteGridAreDrawnAtTheirRows)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    ruler()->setSpan(0.0, 4.0);
    MidiDataTrack* data = track->getMidiDataTrack();
    const int placement = data->addEmptySegment(0.0, 4.0);
    data->addNote(placement, 1.0, 1.0, 60, 100, false);
    data->addNote(placement, 2.0, 1.0, 70, 20, false);
    data->addNote(placement, 2.0, 1.0, 90, 127, false); // above the range: not drawn
    track->SetClientSize(400, 290);
    const wxImage image = renderTrack(track);
    ASSERT_EQ(image.GetHeight(), 290);

    PaintInfo info;
    info.height = 290;
    info.lowNote = 48;
    info.highNote = 76;
    // 100 px per second: note 60 spans x 100..200, note 70 x 200..300.
    const int y60 = noteToY(60, info);
    const int y70 = noteToY(70, info);
    EXPECT_EQ(y60, 160);
    EXPECT_EQ(y70, 60);
    EXPECT_TRUE(sameColour(image, 150, y60 + 5, 22, 100, 200));
    EXPECT_TRUE(sameColour(image, 250, y70 + 5, 22, 20, 40));
    // Rows of other notes at the same x show the placement's grey fill.
    EXPECT_TRUE(sameColour(image, 150, y70 + 5, 192, 192, 192));
    EXPECT_TRUE(sameColour(image, 250, 0 + 5, 192, 192, 192));
    // The note grid: a black line at the top of every row, grey between.
    for (int note = 48; note <= 76; ++note) {
        const int y = noteToY(note, info);
        EXPECT_TRUE(dark(image, 50, y)) << "note " << note;
        EXPECT_TRUE(sameColour(image, 50, y + 5, 192, 192, 192)) << "note " << note;
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, SelectionAndBackgroundChangeHowPlacementsAreDrawn)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    ruler()->setSpan(0.0, 4.0);
    MidiDataTrack* data = track->getMidiDataTrack();
    // Only the new placement: 0.5..2.5 s, x 50..250 at 100 px per second.
    data->setSegmentSpan(0, 3.9, 4.0);
    const int placement = data->addEmptySegment(0.5, 2.0);
    int plain = data->addNote(placement, 0.6, 0.5, 60, 100, false);
    int chosen = data->addNote(placement, 1.5, 0.5, 60, 100, true);
    (void)plain;
    (void)chosen;
    data->setSegmentSelected(placement, true);
    track->SetClientSize(400, 290);
    const int y = noteToY(60, 290, 48, 76) + 5;
    // Cairo smooths the hatch lines: their cores come within 30 of the colour.
    const auto count = [](const wxImage& image, int x0, int x1, int y0, int y1, int r, int g, int b) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int yy = y0; yy < y1; ++yy)
                n += std::abs(image.GetRed(x, yy) - r) <= 30 && std::abs(image.GetGreen(x, yy) - g) <= 30
                             && std::abs(image.GetBlue(x, yy) - b) <= 30
                         ? 1
                         : 0;
        return n;
    };

    wxImage image = renderTrack(track);
    // The selected placement: red border over the grey fill.
    EXPECT_TRUE(sameColour(image, 50, 35, 255, 0, 0));
    EXPECT_TRUE(sameColour(image, 100, 35, 192, 192, 192));
    // Outside the placement the window's own background shows.
    EXPECT_FALSE(sameColour(image, 300, 35, 192, 192, 192));
    // The plain note solid, the selected one hatched: both colours inside.
    EXPECT_TRUE(sameColour(image, 80, y, 22, 100, 200));
    const int hatchLines = count(image, 152, 198, y - 3, y + 4, 22, 100, 200);
    const int between = count(image, 152, 198, y - 3, y + 4, 192, 192, 192);
    EXPECT_GT(hatchLines, 10);
    EXPECT_GT(between, 10);

    // An opaque view underneath: no fill, blue hatched notes.
    track->setBackgroundShown(true);
    image = renderTrack(track);
    EXPECT_FALSE(sameColour(image, 100, 35, 192, 192, 192));
    EXPECT_TRUE(sameColour(image, 50, 35, 255, 0, 0));
    EXPECT_GT(count(image, 62, 108, y - 3, y + 4, 0, 0, 255), 10);

    EXPECT_GT(count(image, 152, 198, y - 3, y + 4, 0, 0, 255), 10);
    // The note grid turns grey.
    EXPECT_TRUE(sameColour(image, 300, noteToY(70, 290, 48, 76), 100, 100, 100));
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, SelectionRectangleIsDrawnAndRepainted)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    ruler()->setSpan(0.0, 4.0);
    track->SetClientSize(400, 290);
    // Dragged from later to earlier and from lower to higher.
    track->drawSelection(3.0, 1.0, 200, 100);
    EXPECT_TRUE(track->isSelectionActive());
    EXPECT_EQ(track->getSelectionLeft(), 100);
    EXPECT_EQ(track->getSelectionRight(), 300);
    EXPECT_EQ(track->getSelectionTop(), 100);
    EXPECT_EQ(track->getSelectionBottom(), 200);
    const wxImage image = renderTrack(track);
    int dashes = 0;
    for (int x = 100; x < 300; ++x)
        dashes += dark(image, x, 100) ? 1 : 0;
    EXPECT_GT(dashes, 40);
    // Starting before the span and ending after it; then wholly outside.
    track->drawSelection(-1.0, 9.0, 10, 20);
    EXPECT_EQ(track->getSelectionLeft(), 0);
    EXPECT_EQ(track->getSelectionRight(), 400);
    track->drawSelection(5.0, 9.0, 10, 20);
    track->clearSelection();
    EXPECT_FALSE(track->isSelectionActive());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, MeterGridLinesStandWhereTheRulerDrewItsMarks)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{0.5, 2.5};
    result->beats = new std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    result->tatums = new std::vector<double>{0.75, 1.25};
    result->bandAccents = new std::vector<std::vector<double>*>;
    project()->setMeter(result);
    track->showMeterGrids();
    dynamic_cast<MeterGrid*>(track->getVisualisations()[2])->show();
    ruler()->setSpan(0.0, 4.0);
    // The ruler row paints first; its marks are what the grid copies.
    rulerTrack()->SetClientSize(400, 40);
    renderTrack(rulerTrack());
    MeterMarks marks;
    ruler()->getMeterMarks(marks);
    const std::vector<int> xs = MeterGrid::lineXs(marks);
    ASSERT_FALSE(xs.empty());
    track->SetClientSize(400, 290);
    // Notes hidden, so columns show only the grids over the placement fill.
    track->setNoteRange(48, 200 / 2);
    const wxImage image = renderTrack(track);
    for (int x : xs) {
        if (x < 2 || x > 397)
            continue;
        int darkRows = 0;
        for (int y = 1; y < 289; ++y)
            darkRows += dark(image, x, y) ? 1 : 0;
        // Dotted: every other pixel or so.
        EXPECT_GT(darkRows, 60) << "x " << x;
    }
    // Half-way between two neighbouring marks there is no line.
    std::vector<int> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] - sorted[i - 1] < 6)
            continue;
        const int x = (sorted[i] + sorted[i - 1]) / 2;
        int darkRows = 0;
        for (int y = 1; y < 289; ++y)
            darkRows += dark(image, x, y) ? 1 : 0;
        EXPECT_LT(darkRows, 60) << "x " << x;
    }
}

// The analysis shows the grids of the tracks it finds; a track made after it
// shows its grid from the start, as the same track does once reopened.
TEST_F(MidiRows, ATrackMadeAfterTheMeterShowsItsMeterGrid)
{
    MidiTrack* before = newMidiTrack();
    auto* result = new MeterResult;
    result->bars = new std::vector<double>{0.5, 2.5};
    result->beats = new std::vector<double>{0.5, 1.5, 2.5};
    result->tatums = new std::vector<double>{0.5, 1.0, 1.5};
    project()->setMeter(result);
    MidiTrack* after = newMidiTrack();
    for (MidiTrack* track : {before, after}) {
        auto* grid = dynamic_cast<MeterGrid*>(track->getVisualisations().at(2));
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->isShown());
    }
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, TheRulerRowPaintsFirstInOneUpdate)
{
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    dynamic_cast<MeterGrid*>(track->getVisualisations()[2])->show();
    frame->layoutTracks();
    ASSERT_TRUE(waitForPaint(track)) << "the MIDI row never painted";
    // A handler object, so the bindings go when the test ends.
    PaintOrder recorder;
    std::vector<std::string>& order = recorder.order;
    rulerTrack()->Bind(wxEVT_PAINT, &PaintOrder::onRuler, &recorder);
    track->Bind(wxEVT_PAINT, &PaintOrder::onMidi, &recorder);
    for (int step = 0; step < 3; ++step) {
        order.clear();
        ruler()->setSpan(0.5 * step, 0.5 * step + 3.0 + step);
        for (int i = 0; i < 3000 && order.size() < 2; ++i) {
            guitest::pump();
            wxMilliSleep(10);
        }
        ASSERT_GE(order.size(), 2u) << "step " << step;
        EXPECT_EQ(order.front(), "ruler") << "step " << step;
        // The grid of this update stands at this update's marks (no lag).
        MeterMarks marks;
        ruler()->getMeterMarks(marks);
        const wxImage painted = track->getPaintBuffer().ConvertToImage();
        ASSERT_FALSE(marks.tickX.empty());
        const auto darkRows = [&painted](int x) {
            int count = 0;
            for (int y = 1; y < painted.GetHeight() - 1; ++y)
                count += dark(painted, x, y) ? 1 : 0;
            return count;
        };
        for (int x : marks.tickX) {
            if (x > 1 && x < painted.GetWidth() - 1) {
                EXPECT_GT(darkRows(x), painted.GetHeight() / 4) << "step " << step << " x " << x;
            }
        }
    }
}

TEST_F(MidiRows, PanelControlsChangeRangeAndData)
{
    RecordingPreview preview;
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    MidiTrackLabel* panel = panelOf(track);
    MidiDataTrack* data = track->getMidiDataTrack();

    midiScroll(panel->getNoteScrollBar(), 4);
    EXPECT_EQ(track->getHighNote(), 80);
    EXPECT_EQ(track->getLowNote(), 52);
    track->scrollNoteRange(84);
    EXPECT_EQ(panel->getNoteScrollBar()->GetThumbPosition(), 0);
    midiClick(panel->getRangeButton(MidiTrackLabel::RangeButton::TopUp));
    EXPECT_EQ(track->getHighNote(), 84); // stopped at 84
    midiClick(panel->getRangeButton(MidiTrackLabel::RangeButton::BottomUp));
    EXPECT_EQ(track->getLowNote(), 57);
    EXPECT_EQ(panel->getNoteScrollBar()->GetThumbSize(), 27);

    wxSlider* velocity = panel->getVelocitySlider();
    velocity->SetValue(50);
    wxScrollEvent moved(wxEVT_SCROLL_CHANGED, velocity->GetId(), 50, wxHORIZONTAL);
    moved.SetEventObject(velocity);
    velocity->GetEventHandler()->ProcessEvent(moved);
    EXPECT_FLOAT_EQ(data->getVolume(), 0.5f);
    panel->highlightNote(62);
    panel->playNote();
    ASSERT_EQ(preview.notes.size(), 1u);
    EXPECT_EQ(preview.notes[0], std::make_tuple(data->getChannel(), 63, 62));
    panel->highlightNote(-1);
    panel->playNote();
    EXPECT_EQ(preview.notes.size(), 1u);

    midiToggle(panel->getMuteButton(), true);
    EXPECT_TRUE(data->isMuted());
    midiToggle(panel->getMuteButton(), false);
    EXPECT_FALSE(data->isMuted());

    wxChoice* channel = panel->getChannelChoice();
    channel->SetSelection(5);
    wxCommandEvent chosen(wxEVT_CHOICE, channel->GetId());
    chosen.SetEventObject(channel);
    chosen.SetInt(5);
    channel->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(data->getChannel(), 5);

    panel->getNameText()->SetValue("Lead");
    EXPECT_EQ(track->getName(), "Lead");
    EXPECT_EQ(data->getName(), "Lead");

    // The note-range column and the keyboard show in rows taller than 99
    // pixels that have room for the column: its scroll bar cannot be drawn
    // squeezed below the toolkit's least height.
    int column = panel->getNoteScrollBar()->GetMinSize().GetHeight();
    for (auto button : {MidiTrackLabel::RangeButton::TopUp, MidiTrackLabel::RangeButton::TopDown,
                        MidiTrackLabel::RangeButton::BottomUp, MidiTrackLabel::RangeButton::BottomDown})
        column += panel->getRangeButton(button)->GetMinSize().GetHeight();
    const int full = std::max(100, column);
    for (int height : {99, full - 1, full}) {
        panel->fitToHeight(height);
        EXPECT_EQ(panel->getKeyboard()->IsShown(), height == full) << height;
        EXPECT_EQ(panel->getNoteScrollBar()->IsShown(), height == full) << height;
    }
    panel->fitToHeight(5);
    EXPECT_FALSE(panel->getChannelChoice()->IsShown());
    panel->fitToHeight(400);
    EXPECT_TRUE(panel->getChannelChoice()->IsShown());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

namespace {

// Counts the toolkit's assertions while it lives, keeping the first (the test
// program's own handler would fail the test once for each).
class AssertCount {
public:
    AssertCount() : previous(wxSetAssertHandler(&AssertCount::record))
    {
        count = 0;
        first.clear();
    }
    ~AssertCount() { wxSetAssertHandler(previous); }
    AssertCount(const AssertCount&) = delete;
    AssertCount& operator=(const AssertCount&) = delete;

    static inline int count = 0;
    static inline std::string first;

private:
    static void record(const wxString& file, int line, const wxString&, const wxString& condition,
                       const wxString& message)
    {
        if (count++ == 0)
            first = wxString::Format("%s:%d: %s %s", file, line, condition, message).ToStdString();
    }

    wxAssertHandler_t previous;
};

} // namespace

// MIDI panels come and go for as long as the program runs (rows deleted by
// hand, projects opened and closed, one row per label of an imported
// annotation file), and their controls never run out of ids. 1,830 panels
// are more than ids counted up from 9000, 13 a panel, can number below the
// toolkit's bound of 32767; the row made after them gets its controls
// without a toolkit assertion, and they reach their handlers. (Each panel
// costs milliseconds of toolkit work, so they are made as a project load
// makes them, without the rest of a row.)
TEST_F(MidiRows, PanelsMadeAndDeletedForALongRunLeaveWorkingControls)
{
    AssertCount asserts;
    for (int i = 0; i < 1830; ++i)
        delete new MidiTrackLabel(nullptr);
    MidiTrack* track = newMidiTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(asserts.count, 0) << asserts.first;

    MidiTrackLabel* panel = panelOf(track);
    const struct {
        MidiTrackLabel::RangeButton button;
        int low, high;
    } steps[] = {
        {MidiTrackLabel::RangeButton::TopUp, 48, 77},
        {MidiTrackLabel::RangeButton::TopDown, 48, 76},
        {MidiTrackLabel::RangeButton::BottomUp, 49, 76},
        {MidiTrackLabel::RangeButton::BottomDown, 48, 76},
    };
    for (const auto& step : steps) {
        midiClick(panel->getRangeButton(step.button));
        EXPECT_EQ(track->getLowNote(), step.low);
        EXPECT_EQ(track->getHighNote(), step.high);
    }
    midiToggle(panel->getMuteButton(), true);
    EXPECT_TRUE(track->getMidiDataTrack()->isMuted());
    midiClick(panel->getCollapseButton());
    EXPECT_TRUE(panel->isCollapsed());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, PatchChoiceMovesChannelsAndSendsTheProgram)
{
    RecordingPreview preview;
    MidiTrack* track = newMidiTrack();
    MidiTrackLabel* panel = panelOf(track);
    MidiDataTrack* data = track->getMidiDataTrack();
    const int first = data->getChannel();

    panel->applyPatchChoice(MidiTrackLabel::patchCancelled);
    EXPECT_EQ(data->getChannel(), first);
    EXPECT_TRUE(preview.programs.empty());

    // The lowest free channel is the track's own once released: it stays.
    panel->applyPatchChoice(33);
    EXPECT_EQ(data->getChannel(), first);
    EXPECT_EQ(data->getProgram(), 33);
    ASSERT_EQ(preview.programs.size(), 1u);
    EXPECT_EQ(preview.programs[0], std::make_pair(first, 33));

    panel->applyPatchChoice(MidiTrackLabel::patchDrumSet);
    EXPECT_EQ(data->getChannel(), 9);
    EXPECT_EQ(panel->getChannelChoice()->GetSelection(), 9);
    EXPECT_EQ(data->getProgram(), 33);
    EXPECT_EQ(preview.programs.size(), 1u);

    panel->applyPatchChoice(5);
    EXPECT_EQ(data->getChannel(), first);
    EXPECT_EQ(panel->getChannelChoice()->GetSelection(), first);
    EXPECT_EQ(preview.programs.back(), std::make_pair(first, 5));

    // Injected chooser through the "..." button.
    MidiTrackLabel::setPatchChooser([](MidiTrackLabel&) { return 12; });
    MidiTrack* second = newMidiTrack();
    EXPECT_TRUE(panelOf(second)->getPatchButton()->IsEnabled());
    midiClick(panelOf(second)->getPatchButton());
    EXPECT_EQ(second->getMidiDataTrack()->getProgram(), 12);
    MidiTrackLabel::setPatchChooser(nullptr);
}

TEST_F(MidiRows, KeyboardPreviewsTheNoteUnderThePointer)
{
    RecordingPreview preview;
    MidiTrack* track = newMidiTrack();
    track->SetClientSize(400, 290);
    // A strip of its own, never shown: the toolkit paints no hidden window,
    // so the test decides when it paints.
    auto* keyboard = new MidiKeyboard(frame, track);
    keyboard->Hide();
    // Before any paint the pointer cannot be measured.
    sendMouse(keyboard, wxEVT_MOTION, 5, 100, true);
    EXPECT_TRUE(preview.notes.empty());
    sendMouse(keyboard, wxEVT_LEFT_DOWN, 5, 100, true);
    EXPECT_TRUE(preview.notes.empty());

    wxBitmap bitmap(35, 290, 24);
    {
        wxMemoryDC dc(bitmap);
        keyboard->drawKeys(dc, 35, 290);
    }
    const wxImage image = bitmap.ConvertToImage();
    // 29 keys 10 px apart: key 76 at y 1, key 48 at y 281; 61 is black.
    EXPECT_TRUE(sameColour(image, 20, 1 + 5, 255, 255, 255));
    EXPECT_TRUE(sameColour(image, 5, noteToY(61, 290, 48, 76) + 6, 0, 0, 0));
    EXPECT_TRUE(sameColour(image, 30, 281 + 5, 255, 255, 255));

    sendMouse(keyboard, wxEVT_MOTION, 5, 105, false); // note 66: highlighted only
    EXPECT_EQ(keyboard->getHighlightedNote(), 66);
    EXPECT_TRUE(preview.notes.empty());
    sendMouse(keyboard, wxEVT_MOTION, 5, 107, true);  // same row: nothing
    EXPECT_TRUE(preview.notes.empty());
    sendMouse(keyboard, wxEVT_MOTION, 5, 115, true);  // next row with the button held
    ASSERT_EQ(preview.notes.size(), 1u);
    EXPECT_EQ(std::get<2>(preview.notes[0]), 65);
    EXPECT_EQ(std::get<1>(preview.notes[0]), 127);
    sendMouse(keyboard, wxEVT_MOTION, 5, 0, false);
    EXPECT_EQ(keyboard->getHighlightedNote(), 77);

    track->setNoteRange(60, 50);
    {
        wxMemoryDC dc(bitmap);
        keyboard->drawKeys(dc, 35, 290);
    }
    EXPECT_NE(log.errorsText().find("highestPitch < lowestPitch"), std::string::npos);
    log.clear();
    keyboard->Destroy();
}

TEST_F(MidiRows, SaveOpenKeepsTracksPanelsAndNotes)
{
    MidiTrack* track = newMidiTrack();
    MidiDataTrack* data = track->getMidiDataTrack();
    const int placement = data->addEmptySegment(0.5, 2.0);
    data->addNote(placement, 0.75, 0.5, 62, 90, false);
    data->linkSegment(placement, 3.0);
    panelOf(track)->getNameText()->SetValue("Melody");
    track->scrollNoteRange(70);
    data->setChannel(7);
    data->setVolume(0.25f);
    data->mute();
    MidiTrack* annotation = newMidiTrack();
    panelOf(annotation)->setCollapsed(true);
    ASSERT_TRUE(annotation->isCollapsed());

    const std::string first = save("midi.qvt");
    ASSERT_TRUE(reopen("midi.qvt")) << log.errorsText();
    ASSERT_EQ(frame->getTrackRows().size(), 3u);
    MidiTrack* loaded = midiRow(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "Melody");
    EXPECT_EQ(loaded->getMidiDataTrack()->getName(), "Melody");
    EXPECT_EQ(loaded->getHighNote(), 70);
    EXPECT_EQ(loaded->getLowNote(), 42);
    MidiTrackLabel* panel = panelOf(loaded);
    EXPECT_EQ(panel->getNameText()->GetValue(), "Melody");
    EXPECT_EQ(panel->getChannelChoice()->GetSelection(), 7);
    EXPECT_EQ(panel->getVelocitySlider()->GetValue(), 25);
    EXPECT_TRUE(panel->getMuteButton()->GetValue());
    EXPECT_EQ(panel->getNoteScrollBar()->GetThumbPosition(), 14);
    EXPECT_EQ(loaded->getMidiDataTrack()->getAllNotes(0.0, 10.0).size(), 2u);
    ASSERT_EQ(loaded->getVisualisations().size(), 3u);
    // Saved hidden, loaded shown (the flag is not stored).
    EXPECT_TRUE(dynamic_cast<MeterGrid*>(loaded->getVisualisations()[2])->isShown());

    // A loaded collapsed track expands with one press to the default height.
    MidiTrack* collapsed = midiRow(2);
    ASSERT_TRUE(collapsed->isCollapsed());
    midiClick(panelOf(collapsed)->getCollapseButton());
    EXPECT_FALSE(collapsed->isCollapsed());
    EXPECT_EQ(collapsed->getPreferredHeight(), MidiTrack::defaultHeight);

    panelOf(collapsed)->setCollapsed(true);
    const std::string second = save("midi2.qvt");
    ASSERT_TRUE(reopen("midi2.qvt")) << log.errorsText();
    const std::string third = save("midi3.qvt");
    EXPECT_EQ(second, third);
    EXPECT_EQ(lines(first).size(), lines(second).size());
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, DamagedMidiRecordsAreRefused)
{
    newMidiTrack();
    const std::vector<std::string> fileLines = lines(save("good.qvt"));
    const size_t record = findRecord(fileLines, "MidiTrack");
    const std::vector<std::string> items = words(fileLines[record]);
    // MidiTrack id name ("10 MIDI track") label editor ruler collapsed height
    // low high background ...
    const size_t low = 10;
    ASSERT_EQ(items[low], "48");
    ASSERT_EQ(items[low + 1], "76");
    struct Case {
        const char* low;
        const char* high;
        bool loads;
    };
    for (const Case& c : {Case{"-1", "-1", true}, Case{"-128", "127", true}, Case{"77", "76", false},
                          Case{"48", "128", false}, Case{"-129", "76", false}}) {
        std::vector<std::string> changed = items;
        changed[low] = c.low;
        changed[low + 1] = c.high;
        log.clear();
        EXPECT_EQ(loadText(withRecord(fileLines, record, changed)), c.loads) << c.low << ".." << c.high;
        EXPECT_EQ(log.hasErrors(), !c.loads) << log.errorsText();
    }
    log.clear();
}

TEST_F(MidiRows, ImportChoosesTracksInTheDialogAndSavesThem)
{
    const std::string path = writeTwoTrackFile();
    std::vector<std::string> listed;
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, wxString(path.c_str(), *wxConvFileName));
        auto* list = dynamic_cast<wxListBox*>(dialog->FindWindow(MidiImportDialog::ID_TrackList));
        if (!list)
            return static_cast<int>(wxID_CANCEL);
        for (unsigned i = 0; i < list->GetCount(); ++i)
            listed.push_back(std::string(list->GetString(i).utf8_str()));
        list->SetSelection(2);
        list->SetSelection(1);
        return static_cast<int>(wxID_OK);
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_ImportMidi);
    EXPECT_EQ(listed, (std::vector<std::string>{"Track 0", "Piano", "Bass"}));
    ASSERT_EQ(frame->getTrackRows().size(), 3u) << log.errorsText();
    MidiTrack* piano = midiRow(1);
    MidiTrack* bass = midiRow(2);
    ASSERT_TRUE(piano && bass);
    EXPECT_EQ(piano->getName(), "Piano");
    EXPECT_EQ(bass->getName(), "Bass");
    const std::vector<Note> notes = piano->getMidiDataTrack()->getAllNotes(0.0, 10.0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].start, 0.5);
    EXPECT_DOUBLE_EQ(notes[0].end, 1.0);
    EXPECT_EQ(notes[1].pitch, 64);
    EXPECT_EQ(bass->getMidiDataTrack()->getAllNotes(0.0, 10.0).size(), 1u);
    // The panels show the instruments the data holds (and export writes): the
    // file's program, and program 0 where the file sets none.
    EXPECT_EQ(piano->getMidiDataTrack()->getProgram(), 73);
    EXPECT_EQ(panelOf(piano)->getChannelChoice()->GetSelection(), 2);
    EXPECT_EQ(panelOf(piano)->getPatchText()->GetLabel(), "Flute");
    EXPECT_EQ(panelOf(bass)->getPatchText()->GetLabel(), "Acoustic Gra");

    save("imported.qvt");
    ASSERT_TRUE(reopen("imported.qvt")) << log.errorsText();
    const std::string second = save("imported2.qvt");
    ASSERT_TRUE(reopen("imported2.qvt")) << log.errorsText();
    EXPECT_EQ(save("imported3.qvt"), second);
    ASSERT_EQ(frame->getTrackRows().size(), 3u);
    EXPECT_EQ(midiRow(1)->getMidiDataTrack()->getAllNotes(0.0, 10.0).size(), 2u);
    EXPECT_EQ(panelOf(midiRow(1))->getPatchText()->GetLabel(), "Flute");
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, ExportsAskBeforeReplacingAndWriteTheFile)
{
    MidiTrack* track = newMidiTrack();
    MidiDataTrack* data = track->getMidiDataTrack();
    data->addNote(data->addEmptySegment(1.0, 1.0), 1.0, 0.5, 64, 100, false);
    const wxString target = file("out.mid");
    writeFile(target, "old");
    int reply = wxID_NO;
    guitest::ModalAnswer answer([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, target);
        return reply;
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_ExportMidi);
    EXPECT_EQ(answer.count(), 2);
    EXPECT_EQ(readFile(target), "old");
    reply = wxID_YES;
    guitest::sendMenuCommand(frame, MainFrame::ID_ExportMidi);
    EXPECT_EQ(readFile(target).substr(0, 4), "MThd");
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();

    // A target that cannot be replaced (a folder holding a file): an error,
    // and the folder and its file as they were.
    const wxString blocked = file("blocked.mid");
    ASSERT_TRUE(wxMkdir(blocked));
    writeFile(wxFileName(blocked, "keep").GetFullPath(), "kept");
    guitest::ModalAnswer intoFolder([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, blocked);
        return static_cast<int>(wxID_YES);
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_ExportMidi);
    EXPECT_TRUE(log.contains("Export MIDI cannot write MIDI file.", wxLOG_Error));
    EXPECT_EQ(readFile(wxFileName(blocked, "keep").GetFullPath()), "kept");
    log.clear();

    // Annotations: export, then import as collapsed tracks.
    guitest::ModalAnswer annotations([&](wxDialog* dialog) {
        if (dynamic_cast<wxFileDialog*>(dialog))
            return guitest::chooseFile(dialog, file("notes.ann"));
        return static_cast<int>(wxID_YES);
    });
    guitest::sendMenuCommand(frame, MainFrame::ID_ExportAnnotations);
    ASSERT_TRUE(wxFileExists(file("notes.ann"))) << log.errorsText();
    frame->setProjectChanged(false);
    frame->closeProject();
    frame->newProject();
    guitest::sendMenuCommand(frame, MainFrame::ID_ImportAnnotations);
    ASSERT_EQ(frame->getTrackRows().size(), 2u) << log.errorsText();
    MidiTrack* imported = midiRow(1);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->isCollapsed());
    midiClick(panelOf(imported)->getCollapseButton());
    EXPECT_FALSE(imported->isCollapsed());
    EXPECT_GT(imported->getPreferredHeight(), 50);
    EXPECT_FALSE(log.hasErrors()) << log.errorsText();
}

TEST_F(MidiRows, MidiCommandsAreOfferedWhileAProjectIsOpen)
{
    wxMenuBar* bar = frame->GetMenuBar();
    for (int id : {MainFrame::ID_ImportMidi, MainFrame::ID_ExportMidi, MainFrame::ID_ImportAnnotations,
                   MainFrame::ID_ExportAnnotations}) {
        ASSERT_NE(bar->FindItem(id), nullptr) << id;
        EXPECT_TRUE(bar->IsEnabled(id)) << id;
    }
    frame->setProjectChanged(false);
    frame->closeProject();
    for (int id : {MainFrame::ID_ImportMidi, MainFrame::ID_ExportMidi, MainFrame::ID_ImportAnnotations,
                   MainFrame::ID_ExportAnnotations})
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
}

TEST_F(MidiRows, CancelledImportWithoutProjectLeavesANewProject)
{
    frame->setProjectChanged(false);
    frame->closeProject();
    guitest::ModalAnswer answer([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    guitest::sendMenuCommand(frame, MainFrame::ID_ImportMidi);
    ASSERT_NE(frame->getProject(), nullptr);
    EXPECT_EQ(frame->getTrackRows().size(), 1u);
    frame->setProjectChanged(false);
    frame->closeProject();
    // Exports refuse without a project, asking nothing.
    guitest::sendMenuCommand(frame, MainFrame::ID_ExportMidi);
    EXPECT_EQ(answer.count(), 1);
    EXPECT_TRUE(log.contains("Export midi enabled but not project open.", wxLOG_Error));
    log.clear();
}
