/*
 * Builds a MIDI track window with its panel, editor and grids, and keeps the shown note range that
 * maps notes to rows. Range changes go through setNoteRange, which marks the project changed. The
 * scrolling and showing variants then update the panel and repaint. Background layers are inserted
 * at indices from BackgroundLayer, and each insertion recomputes the background flag that
 * completePaintInfo hands to every view. The selection rectangle is drawn straight onto the
 * window. The pixels under its band are saved in a bitmap and put back before it moves; a full
 * paint redraws it instead. The record writes the range and flag before the visualisations and
 * checks all three when read back.
 */
#include "tracks/MidiTrack.h"

#include "model/MidiDataTrack.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/MidiKeyboard.h"
#include "tracks/MidiTrackLabel.h"
#include "visualisations/BackgroundLayer.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/MidiTrackEditor.h"
#include "visualisations/MidiEditMath.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/NoteGrid.h"
#include "visualisations/NoteRows.h"
#include "visualisations/PaintInfo.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>

namespace {

// The shown notes are kept as signed 8-bit values.
int noteByte(int note)
{
    // Values outside -128..127 wrap: 200 becomes -56.
    return static_cast<signed char>(note);
}

bool validNoteRange(int low, int high)
{
    // Accepts -1..-1, and any range with low not above high inside the signed byte range.
    return -128 <= low && low <= high && high <= 127;
}

} // namespace

// The name goes to both the window and the data, so the record and the data agree from the start.
MidiTrack::MidiTrack(MidiDataTrack* data, const std::string& trackName) : Track("Track with no name")
{
    initialise();
    Track::setName(trackName);
    if (!data)
        data = new MidiDataTrack(false);
    data->setName(trackName);

    auto* panel = new MidiTrackLabel(this);
    panel->setDataTrack(data);
    setLabel(panel);
    // The panel's scroll bar starts at the default range 48..76.
    panel->setNoteScrollBar(lowNote, highNote);

    // Added first, so the list reads editor, NoteGrid, MeterGrid.
    editor = new MidiTrackEditor(this, data);
    addVisualisation(editor, true);
    addVisualisation(new NoteGrid(this), true);
    Project* project = Project::getCurrent();
    // The cast gives a null ruler when the active ruler is not a RulerVis.
    if (project)
        setRuler(dynamic_cast<RulerVis*>(project->getActiveRuler()));
    auto* meterGrid = new MeterGrid(this);
    addVisualisation(meterGrid, true);
    // Hidden until a meter analysis shows it; a track made after the analysis
    // arrived shows it at once, as the grids of the tracks it found do.
    if (!project || !project->hasMeter())
        meterGrid->hide();
}

// No panel, editor or data yet; serialize(std::istream&) fills in the editor, and the range keeps
// its defaults until then.
MidiTrack::MidiTrack() : Track("Track with no name")
{
    initialise();
}

void MidiTrack::initialise()
{
    preferredHeight = defaultHeight;
    Bind(wxEVT_PAINT, &MidiTrack::onPaint, this);
}

MidiTrack::~MidiTrack() = default;

MidiDataTrack* MidiTrack::getMidiDataTrack() const
{
    // Null while there is no editor, as in a loader shell before its record is read.
    return editor ? editor->getMidiDataTrack() : nullptr;
}

MidiTrackLabel* MidiTrack::getMidiLabel() const
{
    return dynamic_cast<MidiTrackLabel*>(label);
}

// The record stores the window's name: renaming only the data would lose the
// new name at the next load.
void MidiTrack::setName(const std::string& newName)
{
    wxLogMessage("MIDITRACKSETNAME");
    MidiDataTrack* data = getMidiDataTrack();
    if (!data)
        return;
    Track::setName(newName);
    data->setName(newName);
}

// --- note range ------------------------------------------------------------------

void MidiTrack::setNoteRange(int low, int high)
{
    // Compares the byte-wrapped values, so setting the range it already has leaves the project
    // unchanged.
    if (noteByte(low) != lowNote || noteByte(high) != highNote)
        Project::markCurrentChanged();
    lowNote = noteByte(low);
    highNote = noteByte(high);
}

void MidiTrack::scrollNoteRange(int high)
{
    // The size is kept: range 48..76 scrolled to end at 80 becomes 52..80.
    setNoteRange(lowNote + high - highNote, high);
    if (MidiTrackLabel* panel = getMidiLabel())
        panel->setNoteScrollBar(lowNote, highNote);
    Refresh(true);
}

void MidiTrack::fitNoteRange()
{
    MidiDataTrack* data = getMidiDataTrack();
    if (!data)
        return;
    // A track without notes gets -1..-1.
    setNoteRange(data->getLowestPitch(), data->getHighestPitch());
}

void MidiTrack::getFrequencyRange(double& low, double& high) const
{
    // 8.1758 Hz is the frequency of MIDI note 0, and each step multiplies by 2^(1/12). For 48..76
    // this gives about 123.5 Hz (note 47) and 698.5 Hz (note 77).
    low = 8.1758 * std::pow(2.0, (lowNote - 1) / 12.0);
    high = 8.1758 * std::pow(2.0, (highNote + 1) / 12.0);
}

int MidiTrack::noteToY(int note, int height, int low, int high)
{
    // These four forward to the NoteRows free functions; the :: prefix keeps the calls from
    // resolving to these members.
    return ::noteToY(note, height, low, high);
}

int MidiTrack::noteHeight(int note, int height, int low, int high)
{
    return ::noteHeight(note, height, low, high);
}

int MidiTrack::noteToY(int note, const PaintInfo& info)
{
    return ::noteToY(note, info);
}

int MidiTrack::noteHeight(int note, const PaintInfo& info)
{
    return ::noteHeight(note, info);
}

void MidiTrack::setLabelCollapsed(bool on)
{
    if (MidiTrackLabel* panel = getMidiLabel())
        panel->setCollapsed(on);
}

void MidiTrack::showDataInstrument()
{
    if (MidiTrackLabel* panel = getMidiLabel())
        panel->showInstrument();
}

// --- drum transcription ------------------------------------------------------------

void MidiTrack::insertDrumStrip(Visualisation* strip)
{
    // Under the notes of its row: before the editor, after a salience image.
    insertLayer(strip, BackgroundLayer::underNotesIndex(visualisations, editor));
}

void MidiTrack::insertPictureUnderNotes(Visualisation* picture)
{
    // Unlike insertDrumStrip, this places the layer below any drum strips already under the notes.
    insertLayer(picture, BackgroundLayer::underStripsIndex(visualisations, editor));
}

void MidiTrack::insertLayer(Visualisation* layer, std::size_t index)
{
    // A null layer is ignored.
    if (!layer)
        return;
    visualisations.insert(visualisations.begin() + static_cast<std::ptrdiff_t>(index), layer);
    // The holder is set before the menu is attached and before the flag is recomputed, which reads
    // the new list.
    layer->setHolder(this);
    layer->attachMenu(this, contextMenu);
    updateBackgroundShown();
}

void MidiTrack::showNoteRange(int low, int high)
{
    setNoteRange(low, high);
    if (MidiTrackLabel* panel = getMidiLabel()) {
        panel->setNoteScrollBar(lowNote, highNote);
        if (panel->getKeyboard())
            panel->getKeyboard()->Refresh(true);
    }
    Refresh(true);
}

void MidiTrack::makeDrumTrack()
{
    if (MidiDataTrack* data = getMidiDataTrack()) {
        // A channel the track took from the project goes back to it, or
        // repeated runs would use the project's channels up.
        const int old = data->getChannel();
        Project* project = Project::getCurrent();
        if (project && old >= 0 && old < 16 && old != 9)
            project->releaseMidiChannel(old);
        data->setChannel(9);
    }
    if (MidiTrackLabel* panel = getMidiLabel()) {
        panel->setPatchName(_("Drumset"));
        panel->setChannel(9);
    }
    // The project is marked changed even when there is no data or panel.
    Project::markCurrentChanged();
}

void MidiTrack::updateBackgroundShown()
{
    // A repaint happens only when the flag flips, so views redraw in their on-background colours.
    const bool shown = BackgroundLayer::anyShown(visualisations);
    if (shown != backgroundShown)
        Refresh(true);
    backgroundShown = shown;
}

// --- painting ----------------------------------------------------------------------

void MidiTrack::completePaintInfo(PaintInfo& info) const
{
    info.hasNoteRange = true;
    info.highNote = highNote;
    info.lowNote = lowNote;
    // For the default 350-pixel height and range 48..76 this is 350 / 29, about 12.07 pixels per
    // row.
    info.rowHeight = static_cast<double>(info.height) / (highNote - lowNote + 1);
    info.backgroundShown = backgroundShown;
}

// The note under the pointer (MidiEditMath::mouseNote): the top row gives
// highNote, and the note never leaves 0..127, so a signed byte holds it.
void MidiTrack::completeMouseInfo(MouseInfo& info) const
{
    // With no height or an inverted range, info.note is left as the caller set it.
    if (info.height <= 0 || highNote < lowNote)
        return;
    info.note = static_cast<signed char>(MidiEditMath::mouseNote(info.y, info.height, lowNote, highNote));
}

void MidiTrack::highlightNote(int note)
{
    if (MidiTrackLabel* panel = getMidiLabel())
        panel->highlightNote(note);
}

void MidiTrack::playNote()
{
    if (MidiTrackLabel* panel = getMidiLabel())
        panel->playNote();
}

void MidiTrack::paintBackground(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
}

// A paint covers the band saved under the rectangle, so the rectangle is
// drawn anew and nothing saved is to be put back.
void MidiTrack::paintOverlay(wxDC& dc)
{
    // Clearing selectionSaved stops drawSelection from blitting pixels it saved before this paint
    // over the fresh picture.
    if (!selectionActive)
        return;
    selectionSaved = false;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    dc.DrawRectangle(selectionLeft, selectionTop, selectionRight - selectionLeft, selectionBottom - selectionTop);
}

void MidiTrack::onPaint(wxPaintEvent&)
{
    paintThroughBuffer();
}

// --- selection rectangle -------------------------------------------------------

void MidiTrack::selectionBand(double start, double end, double s0, double s1, double pps, int w, int& left,
                              int& right)
{
    // The result is clamped to -1..w+1, and NaN gives -1. Example: start 2 s, span from 0 s, 100
    // pixels per second and width 500 give left 200.
    const auto pixel = [w](double value) {
        if (!(value > -1.0))
            return -1;
        return value < w + 1.0 ? static_cast<int>(value) : w + 1;
    };
    left = start < s0 ? 0 : pixel((start - s0) * pps);
    right = end > s1 ? w : pixel((end - s0) * pps);
}

void MidiTrack::drawSelection(double t0, double t1, int y0, int y1)
{
    // The corners are ordered and stored first, so a later paint can draw the rectangle even when
    // the window has no size now.
    selectionActive = true;
    selectionStart = std::min(t0, t1);
    selectionEnd = std::max(t0, t1);
    selectionTop = std::min(y0, y1);
    selectionBottom = std::max(y0, y1);
    double s0 = spanStart;
    double s1 = spanEnd;
    // The ruler's span wins over the track's own when there is a ruler.
    if (ruler)
        ruler->getSpan(s0, s1);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // A window 500 pixels wide showing 0..5 s gives 100 pixels per second; an empty span gives 0.
    const double pps = s1 > s0 ? size.x / (s1 - s0) : 0.0;
    wxClientDC window(this);

    // The store is as large as the window, so no band is cut short.
    if (!selectionStore.IsOk() || selectionStore.GetWidth() < size.x || selectionStore.GetHeight() < size.y) {
        selectionStore.Create(size.x, size.y);
        selectionSaved = false;
    }
    wxMemoryDC store(selectionStore);
    // The old band is restored across the full window height before the new band is measured.
    if (selectionSaved && selectionRight > selectionLeft)
        window.Blit(selectionLeft, 0, selectionRight - selectionLeft, size.y, &store, 0, 0);
    selectionBand(selectionStart, selectionEnd, s0, s1, pps, size.x, selectionLeft, selectionRight);
    selectionLeft = std::max(selectionLeft, 0);
    // After clamping, a selection wholly before or after the span has left >= right.
    selectionRight = std::min(selectionRight, size.x);
    // A selection wholly outside the span leaves no band to keep.
    selectionSaved = selectionRight > selectionLeft;
    if (selectionSaved)
        store.Blit(0, 0, selectionRight - selectionLeft, size.y, &window, selectionLeft, 0);
    // Deselecting releases the bitmap from the memory DC so a later call can use or recreate it.
    store.SelectObject(wxNullBitmap);
    if (!selectionSaved)
        return;
    window.SetBrush(*wxTRANSPARENT_BRUSH);
    window.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    window.DrawRectangle(selectionLeft, selectionTop, selectionRight - selectionLeft,
                         selectionBottom - selectionTop);
}

void MidiTrack::clearSelection()
{
    // Nothing is repainted here: the rectangle stays on screen until the next paint, which no
    // longer draws it.
    selectionActive = false;
    selectionSaved = false;
}

// --- project file ----------------------------------------------------------------

void MidiTrack::serialize(std::ostream& out) const
{
    // Written in the order the reader expects: record start, low note, high note, background flag,
    // then the visualisations.
    if (!beginTrackRecord(out, "MidiTrack", "MidiTrack serialized", editor))
        return;
    writeRecordStart(out, true, editor);
    Serialize::writeInt(lowNote, out);
    Serialize::writeInt(highNote, out);
    Serialize::writeBool(backgroundShown, out);
    writeRecordVisualisations(out);
}

void MidiTrack::serialize(std::istream& in)
{
    Serializable* editorRef = nullptr;
    if (!readRecordStart(in, true, editorRef))
        return;
    // The panel must be a MidiTrackLabel, since getMidiLabel casts to it.
    if (!dynamic_cast<MidiTrackLabel*>(label)) {
        Serialize::reportDamage("a MIDI track with another kind of panel");
        return;
    }
    editor = dynamic_cast<MidiTrackEditor*>(editorRef);
    if (!editor) {
        Serialize::reportDamage("a MIDI track without its MIDI editor");
        return;
    }
    const int low = Serialize::readInt(in);
    const int high = Serialize::readInt(in);
    const bool background = Serialize::readBool(in);
    // A failed read leaves the range and flag as they were.
    if (!in)
        return;
    // -1..-1 is what a fitted range of a track without notes stores.
    if (!validNoteRange(low, high)) {
        Serialize::reportDamage("a MIDI track with an impossible note range");
        return;
    }
    // The range is stored before the visualisations are read.
    lowNote = low;
    highNote = high;
    backgroundShown = background;
    if (!readRecordVisualisations(in))
        return;
    // The editor must also be in the list; otherwise the field is cleared.
    if (std::find(visualisations.begin(), visualisations.end(), editor) == visualisations.end()) {
        editor = nullptr;
        Serialize::reportDamage("a MIDI track that does not show its MIDI editor");
        return;
    }
    // The flag follows the list, whatever the record says; the background
    // views read after this record compute it again once they know whether
    // they are shown.
    backgroundShown = BackgroundLayer::anyShown(visualisations);
}

Serializable* MidiTrack::create(std::istream& in)
{
    // enterLoaded receives the empty shell and the stream.
    return enterLoaded(new MidiTrack, in);
}
