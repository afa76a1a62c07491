#pragma once
// A horizontal line at the top of every note row of a MIDI track, so notes
// can be placed against pitch. Drawn only on tracks that have a note range
// (PaintInfo::hasNoteRange) and only while rows are taller than 2 pixels.
// The context submenu "Note grid" shows and hides it. The shown flag is not
// saved: a loaded grid is shown.
//
// GUI thread only.

#include "visualisations/Visualisation.h"

#include <vector>

class wxCommandEvent;

class NoteGrid : public Visualisation {
public:
    enum { ID_Hide = 8200, ID_Show = 8201 };

    // track: null for the project-file factory.
    explicit NoteGrid(TrackView* track);
    ~NoteGrid() override;

    void draw(const PaintInfo& info) override;
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    void onShow(wxCommandEvent& event);
    void onHide(wxCommandEvent& event);
    bool isShown() const { return shown; }

    // The y of every line for a paint (top of each row, from the lowest note
    // up); empty when rows are 2 pixels or less or the range is inverted.
    static std::vector<int> lineYs(const PaintInfo& info);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

protected:
    void onSubmenuDestroyed() override { menu = nullptr; }

private:
    void refreshTrack();

    bool shown = true;
    wxMenu* menu = nullptr;
};
