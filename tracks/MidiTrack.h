#pragma once
// The track window of one MIDI data track: a piano roll whose vertical axis
// is the shown range of notes (48..76 for a new track). A new MIDI track
// makes (or takes) the MidiDataTrack behind it, its panel MidiTrackLabel with
// the keyboard strip, and three visualisations in this order: the note
// editor MidiTrackEditor (which owns the data), a NoteGrid and a MeterGrid,
// the meter grid hidden until a meter analysis arrives (shown at once when the
// project has its meter already).
//
// Every visualisation on a MIDI track maps notes to rows through the note
// fields of its PaintInfo (hasNoteRange, lowNote, highNote, rowHeight) and
// noteToY / noteHeight, so they all line up. Views that cover the notes with
// an opaque picture (salience image, drum strips, band accents:
// BackgroundLayer) lie under the notes: the salience image at the front of
// the list, new drum strips just before the editor (insertDrumStrip), a new
// band-accent view before those strips (insertPictureUnderNotes). The background flag, which the
// editor and the grids read from PaintInfo::backgroundShown to draw in
// colours that stay visible on top, is computed from the list
// (updateBackgroundShown) whenever such a view is shown, hidden, added,
// deleted or loaded.
//
// The editor's rubber-band tool draws a selection rectangle over the notes
// with drawSelection; it is redrawn by every paint until clearSelection.
//
// GUI thread only.

#include "tracks/Track.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/NoteRollView.h"

#include <wx/bitmap.h>

class MidiDataTrack;
class MidiTrackEditor;
class MidiTrackLabel;
class wxPaintEvent;

class MidiTrack : public Track, public DrumTrackHost, public NoteRollView {
public:
    static constexpr int defaultLowNote = 48;
    static constexpr int defaultHighNote = 76;
    static constexpr int defaultHeight = 350;

    // data: the MIDI data to show (taken over by the editor), or null for a
    // new data track with its default segment. name: UTF-8 bytes.
    MidiTrack(MidiDataTrack* data, const std::string& name);
    // An empty shell for the project-file loader.
    MidiTrack();
    ~MidiTrack() override;

    TrackKind kind() const override { return TrackKind::Midi; }
    MidiDataTrack* getMidiDataTrack() const override;
    MidiTrackEditor* getEditor() const { return editor; }
    MidiTrackLabel* getMidiLabel() const;

    // Renames the track and its data (the data's name is what the annotation
    // export writes). Nothing but a log line while there is no data yet.
    void setName(const std::string& name);

    // --- the shown note range (signed 8-bit notes) --------------------------
    int getLowNote() const override { return lowNote; }
    int getHighNote() const override { return highNote; }
    // Stores both; no refresh and no panel update.
    void setNoteRange(int low, int high);
    // Moves the range to end at high keeping its size, updates the panel's
    // scroll bar and repaints.
    void scrollNoteRange(int high) override;
    // The data's lowest..highest pitch (-1..-1 without notes); no repaint.
    void fitNoteRange() override;
    // Hz of the notes just below and just above the shown range.
    void getFrequencyRange(double& low, double& high) const;

    // The panel keyboard's highlighted note and its preview.
    void highlightNote(int note) override;
    void playNote() override;

    void setBackgroundShown(bool on) { backgroundShown = on; }
    bool isBackgroundShown() const { return backgroundShown; }

    // --- drum transcription (DrumTrackHost) -----------------------------------
    void insertDrumStrip(Visualisation* strip) override;
    // Puts a picture that covers the whole track under the notes and under
    // the drum strips just below them (BackgroundLayer::underStripsIndex),
    // attaches its menu entries and recomputes the background flag.
    void insertPictureUnderNotes(Visualisation* picture);
    // setNoteRange, then the panel's scroll bar and keyboard, and a repaint.
    void showNoteRange(int low, int high) override;
    void makeDrumTrack() override;
    void updateBackgroundShown() override;

    // The note rows (see NoteRows.h), for callers that know the track.
    static int noteToY(int note, int height, int low, int high);
    static int noteHeight(int note, int height, int low, int high);
    static int noteToY(int note, const PaintInfo& info);
    static int noteHeight(int note, const PaintInfo& info);

    // --- selection rectangle (times in seconds, y in pixels) ----------------
    void drawSelection(double t0, double t1, int y0, int y1) override;
    void clearSelection() override;
    bool isSelectionActive() const { return selectionActive; }
    int getSelectionLeft() const { return selectionLeft; }
    int getSelectionRight() const { return selectionRight; }
    int getSelectionTop() const { return selectionTop; }
    int getSelectionBottom() const { return selectionBottom; }
    // The pixel band a selection covers for a span and width: left 0 when it
    // starts before the span, right width when it ends after it.
    static void selectionBand(double start, double end, double spanStart, double spanEnd, double pixelsPerSecond,
                              int width, int& left, int& right);

    void setLabelCollapsed(bool collapsed) override;
    void showDataInstrument() override;

    void onPaint(wxPaintEvent& event);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

protected:
    void completePaintInfo(PaintInfo& info) const override;
    void completeMouseInfo(MouseInfo& info) const override;
    void paintOverlay(wxDC& dc) override;
    void paintBackground(wxDC& dc) override;

private:
    void initialise();
    void insertLayer(Visualisation* layer, std::size_t index);

    MidiTrackEditor* editor = nullptr; // also in the visualisation list, which owns it
    int lowNote = defaultLowNote;
    int highNote = defaultHighNote;
    bool backgroundShown = false;
    bool selectionActive = false;
    double selectionStart = 0.0;
    double selectionEnd = 0.0;
    int selectionTop = 0;
    int selectionBottom = 0;
    // The window's pixels under the drawn rectangle, put back before the
    // rectangle moves; as large as the window.
    bool selectionSaved = false;
    wxBitmap selectionStore;
    int selectionLeft = 0;
    int selectionRight = 0;
};
