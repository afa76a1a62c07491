#pragma once
// The track window of a time ruler. Its one visualisation is a RulerVis,
// which owns the time span of every track registered with it; its panel is a
// RulerTrackLabel. A full ruler track becomes the project's active ruler,
// which new audio and MIDI tracks take as theirs.

#include "tracks/Track.h"

class RulerTrack : public Track {
public:
    // Numbers the names of new ruler tracks ("Ruler 1", "Ruler 2", ...) for
    // the whole run; loaded ruler tracks keep their saved names.
    static int nameCounter;

    // full: a complete ruler track (ruler, panel, name); false: an empty
    // shell for the project-file loader.
    explicit RulerTrack(bool full);

    TrackKind kind() const override { return TrackKind::Ruler; }
    // Switches the ruler to the meter ruler with levels chosen by the zoom.
    void onMeterChanged() override;
    bool isSynced() const override;
    void setSyncChoices(const std::vector<std::string>& names) override;

    void onPaint(wxPaintEvent& event);

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // A ruler track shows the ruler its own list holds.
    void checkOwners() const override;

protected:
    void paintBackground(wxDC& dc) override;
};
