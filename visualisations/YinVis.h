#pragma once
// The live pitch view ("Yinvis") of a MIDI track: the pitch the playback
// engine estimates from the audio input while the project plays, drawn as a
// green curve on the track's note rows.
//
// Its track hands it every estimate above 0 (Track::setPlayCursor through
// PitchView::addPitch) and repaints; the view keeps them in a fixed array of
// analysis frames (see PitchCurve.h) and never grows it: estimates whose
// frames lie past the array's 1200 s are skipped. The view does not feed the
// pitch recorder; the track does, once per estimate. The view's "notes"
// button switches the recorder of the track's MIDI data on and off.
//
// Its group "Yinvis" in the track's panel holds the threshold slider, the
// toggles "on" and "notes" and the button "clear"; their ids come from the
// toolkit, and their handlers are bound on the controls themselves. The
// submenu "Yinvis" shows and hides it with ids of its own (the note grid on
// the same track keeps 8200/8201).
//
// GUI thread only.

#include "visualisations/PanelGroup.h"
#include "visualisations/PitchView.h"
#include "visualisations/Visualisation.h"

#include <wx/weakref.h>

#include <vector>

class MidiDataTrack;
class wxButton;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxToggleButton;

class YinVis : public Visualisation, public PitchView {
public:
    enum { ID_Hide = 8250, ID_Show = 8251 };

    // track: a MIDI track. Without one the view logs an error and has no
    // panel group and no data.
    explicit YinVis(TrackView* track);
    ~YinVis() override;

    void draw(const PaintInfo& info) override;
    // draw's work: false when hidden (nothing drawn), true otherwise.
    bool drawCurve(const PaintInfo& info);
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;

    // Stores 2 x hertz in the two frames of the estimate while shown; ignores
    // hertz <= 0 and estimates past the array.
    void addPitch(double seconds, double hertz) override;

    void setVisible(bool shown);
    bool isVisible() const { return visible; }
    void clear();
    const std::vector<float>& getFrames() const { return frames; }
    // The MIDI data of the track (null on other tracks and before the
    // track's record is read).
    MidiDataTrack* getDataTrack() const;

    void onShow(wxCommandEvent& event);
    void onHide(wxCommandEvent& event);
    void onOnButton(wxCommandEvent& event);
    void onNotesButton(wxCommandEvent& event);
    void onThreshold(wxScrollEvent& event);
    void onClear(wxCommandEvent& event);

    wxSlider* getThresholdSlider() const { return thresholdSlider; }
    wxToggleButton* getOnButton() const { return onButton; }
    wxToggleButton* getNotesButton() const { return notesButton; }
    wxButton* getClearButton() const { return clearButton; }
    const PanelGroup& getGroup() const { return group; }
    wxMenu* getMenu() const { return menu; }

    // "YinVis <id> <track>".
    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

protected:
    void onSubmenuDestroyed() override { menu = nullptr; }

private:
    struct Loading {};
    // For the project-file factory: the record names the track later, so
    // the missing track is no error here.
    YinVis(TrackView* track, Loading);
    void build();
    void refreshTrack();

    PanelGroup group;
    std::vector<float> frames;
    bool visible = false;
    wxSlider* thresholdSlider = nullptr;
    wxToggleButton* onButton = nullptr;
    wxToggleButton* notesButton = nullptr;
    wxButton* clearButton = nullptr;
    wxMenu* menu = nullptr;
    wxWeakRef<wxWindow> menuWindow;
};
