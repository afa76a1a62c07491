#pragma once
// The window of one track row, a child of the main window in which the row's
// visualisations draw. Base of the ruler, audio and MIDI track windows.
//
// A track shows the time span of its ruler (a RulerVis on a ruler track),
// holds the ordered list of its visualisations (drawing order and the order
// in which mouse and key events reach them; the list owns them), offers a
// right-click menu to which the visualisations add their entries, scrolls
// the span when a drag reaches an edge, and keeps the play cursor: a thin
// line at the play position that moves without a repaint.
//
// Everything here runs on the GUI thread.

#include "visualisations/RulerVis.h"
#include "visualisations/TrackView.h"

#include <wx/bitmap.h>
#include <wx/window.h>

#include <iosfwd>
#include <string>
#include <vector>

class TrackLabel;
class Visualisation;
class wxMenu;
struct PaintInfo;
struct MouseInfo;

class Track : public wxWindow, public TrackView {
public:
    // Context menu command ids.
    enum { ID_DeleteTrack = 1001, ID_AddVisualisation = 1002 };

    // A hidden child of the main window (window id 1); name: the track name
    // (UTF-8 bytes).
    explicit Track(const std::string& name);
    // Deletes the visualisations (logging each one's name) and destroys the
    // panel's controls; the panel object itself is the main window's, which
    // deletes it with the row (closing the project, deleting the track).
    ~Track() override;

    // --- what the project and the visualisations use ------------------------
    RulerVis* getRuler() const override { return ruler; }
    wxWindow* getWindow() const override { return const_cast<Track*>(this); }
    std::string getName() const override { return name; }
    // The row's height, collapse and name are the project's: a change counts
    // as an edit.
    void setPreferredHeight(int pixels) override;
    void setCollapsed(bool on) override;
    bool isShown() const override { return shown; }
    // Moves the play cursor to seconds (and, when the ruler follows, the span
    // with it). pitch: the live input pitch in Hz, 0 for an estimate of no
    // pitch, -1 for no estimate; a MIDI track hands it to its pitch views
    // and its pitch recorder first.
    void setPlayCursor(double seconds, double pitch) override;
    // Shows every meter grid of the list (when a meter analysis arrives).
    void showMeterGrids() override;

    // --- accessors ------------------------------------------------------------
    void setRuler(RulerVis* newRuler) { ruler = newRuler; }
    void setLabel(TrackLabel* newLabel);
    TrackLabel* getLabel() const { return label; }
    void setName(const std::string& newName);
    bool isCollapsed() const { return collapsed; }
    int getPreferredHeight() const { return preferredHeight; }
    // Raises the preferred height of an expanded row to what its panel needs
    // to show every control (TrackLabel::neededHeight). Not an edit of the
    // project: a row stored lower grows so as it is opened.
    void growToPanel() override;
    void setShown(bool on) { shown = on; }
    int getClientHeight() const;
    double getPixelsPerSecond() const { return pixelsPerSecond; }
    double getCursorTime() const { return cursorTime; }
    wxMenu* getContextMenu() const { return contextMenu; }

    // --- visualisations -------------------------------------------------------
    // append true: at the end (drawn last, on top); false: at the front (drawn
    // first, as background). Then attaches the visualisation's menu entries.
    void addVisualisation(Visualisation* visualisation, bool append);
    // Replaces the list with a copy of list (nothing deleted or attached) and
    // repaints.
    void setVisualisations(const std::vector<Visualisation*>& list);
    std::vector<Visualisation*> getVisualisations() const { return visualisations; }
    // Takes a visualisation out of the list (and its entries out of the
    // context menu) without deleting it.
    void releaseVisualisation(Visualisation* visualisation) override;
    bool addPanelControl(wxSizer* group) override;
    bool removePanelControl(wxSizer* group) override;

    // The time of the ruler mark nearest to t when the ruler snaps, else t.
    double snapTime(double t) const;

    // --- painting -------------------------------------------------------------
    // Draws the whole track (background, visualisations, overlay) into dc as
    // a paint would, for the window's client size; the play cursor line is
    // not drawn (it goes onto the window only).
    void render(wxDC& dc);
    // The paint handlers' common body: renders into an off-screen buffer of
    // the client size, copies it to the window in one step and draws the
    // play cursor line on top.
    void paintThroughBuffer();
    // The last paint's buffer (the track without its cursor line).
    const wxBitmap& getPaintBuffer() const { return paintBuffer; }
    bool isCursorDrawn() const { return cursorDrawn; }
    int getCursorX() const { return cursorX; }

    // --- events ---------------------------------------------------------------
    // Takes the span and size, draws the visualisations and places the
    // cursor; logs an error and draws nothing for an empty or inverted span.
    void onPaint(wxDC& dc);
    void paintVisualisations(wxDC& dc);
    void onMouse(wxMouseEvent& event);
    void onChar(wxKeyEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onAddVisualisation(wxCommandEvent& event);
    void onDeleteTrack(wxCommandEvent& event);
    // Scrolls the span when a drag reaches an edge zone (x, y: pointer).
    void autoScroll(int x, int y);

    // Frees a track built by a refused load: the objects it points to were
    // built by the same load and are freed on their own, so it lets go of them
    // first, then destroys its window.
    void discardAfterFailedLoad() override;

protected:
    // The MIDI track fills its note fields into the records here.
    virtual void completePaintInfo(PaintInfo& /*info*/) const {}
    virtual void completeMouseInfo(MouseInfo& /*info*/) const {}
    // Shows the context menu (a nested event loop); tests replace it.
    virtual void popupContextMenu(int x, int y);
    // What a kind of track draws under and over its visualisations.
    virtual void paintBackground(wxDC& /*dc*/) {}
    virtual void paintOverlay(wxDC& /*dc*/) {}
    // Draws the cursor line at cursorX as the inverted column of the paint
    // buffer, or puts the buffer's column back.
    void drawCursorLine(wxDC& dc);
    void restoreCursorColumn(wxDC& dc);

    // Project-file record, the part common to every kind of track.
    // beginTrackRecord is Serialize::beginRecord for a track: it registers the
    // track (logging logText), then its label, the editor (when given), its
    // ruler and every visualisation, and in the writing pass writes the
    // header. Then writeRecordStart writes name, label, [editor], ruler,
    // collapsed, preferred height; the subclass its own fields; and
    // writeRecordVisualisations the visualisations and the line end.
    bool beginTrackRecord(std::ostream& out, const char* token, const char* logText,
                          const Serializable* editor) const;
    void writeRecordStart(std::ostream& out, bool hasEditor, const Serializable* editor) const;
    void writeRecordVisualisations(std::ostream& out) const;
    // Read the same; readRecordStart gives the editor reference (null without
    // one). A reference that is missing or of the wrong class where the track
    // needs one is reported as damage, and the reader returns false.
    bool readRecordStart(std::istream& in, bool hasEditor, Serializable*& editor);
    bool readRecordVisualisations(std::istream& in);
    // The common factory steps: read the id, enter the track, skip the line.
    static Serializable* enterLoaded(Track* track, std::istream& in);

    RulerVis* ruler = nullptr;
    TrackLabel* label = nullptr;
    int width = 0;
    int height = 0;
    std::string name;
    double pixelsPerSecond = 0.0;
    bool collapsed = false;
    int preferredHeight = 200;
    double spanStart = 0.0;
    double spanEnd = 0.0;
    bool shown = false;
    std::vector<Visualisation*> visualisations;
    bool cursorDrawn = false;  // the cursor line is on screen at cursorX
    int cursorX = 0;
    // The last paint without the cursor line: what lies under the line, so
    // the line can be drawn from it and removed again without a repaint.
    wxBitmap paintBuffer;
    double cursorTime = -1.0;
    wxMenu* contextMenu = nullptr;

private:
    void takeRulerSpan();
    void handOffPitch(double t, double p);

    wxDECLARE_EVENT_TABLE();
};
