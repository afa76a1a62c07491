#pragma once
// A dotted vertical line at every mark the track's ruler drew at its last
// paint (time ticks, or bars, beats, tatums and the custom grid), so notes
// can be placed against the meter. A MIDI track makes one hidden (shown when
// the project has its meter already); a meter analysis shows it
// (Track::showMeterGrids). The context submenu "Meter grid"
// shows and hides it. The shown flag is not saved: a loaded grid is shown.
//
// GUI thread only.

#include "visualisations/Visualisation.h"

#include <vector>

class wxCommandEvent;
struct MeterMarks;

class MeterGrid : public Visualisation {
public:
    enum { ID_Hide = 8100, ID_Show = 8101 };

    // track: null for the project-file factory.
    explicit MeterGrid(TrackView* track);
    ~MeterGrid() override;

    void draw(const PaintInfo& info) override;
    void attachMenu(TrackView* owner, wxMenu* contextMenu) override;
    void show();
    void hide();
    void onShow(wxCommandEvent& event);
    void onHide(wxCommandEvent& event);
    bool isShown() const { return shown; }

    // The x of every line: ticks, then bars, beats, tatums and grid marks.
    static std::vector<int> lineXs(const MeterMarks& marks);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);

protected:
    void onSubmenuDestroyed() override { menu = nullptr; }

private:
    void setShown(bool on);

    bool shown = true;
    wxMenu* menu = nullptr;
};
