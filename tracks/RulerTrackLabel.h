#pragma once
// The control panel of a ruler track: toggle buttons for following the play
// cursor, looping playback over the visible span and snapping edit times to
// the ruler's marks, and a choice of another ruler to synchronise with (kept
// hidden; the project refills it whenever ruler tracks change).

#include "tracks/TrackLabel.h"

#include <string>
#include <vector>

class RulerVis;
class Track;
class wxBoxSizer;
class wxComboBox;
class wxCommandEvent;
class wxToggleButton;

class RulerTrackLabel : public TrackLabel {
public:
    RulerTrackLabel();

    void setTrack(Track* newTrack) { track = newTrack; }
    Track* getTrack() const { return track; }
    void setRuler(RulerVis* newRuler);
    RulerVis* getRuler() const { return ruler; }
    RulerVis* getSyncPartner() const { return syncPartner; }

    // Refills the sync choice with names (the own track left out), keeping
    // the partner's entry (without a partner, the previous entry) when it is
    // still offered; a partner that is no longer offered is dropped and the
    // project refills every panel again.
    void setSyncChoices(const std::vector<std::string>& names);
    bool isSynced() const { return syncPartner != nullptr; }
    // Synchronises with the ruler of the ruler track named by entry index of
    // the choice; 0 ("No sync") unsynchronises.
    void synchronise(int index);
    // Shows the ruler's follow and snap switches on the buttons.
    void showRulerSwitches();

    wxToggleButton* getFollowButton() const { return followButton; }
    wxToggleButton* getLoopButton() const { return loopButton; }
    wxToggleButton* getSnapButton() const { return snapButton; }
    wxComboBox* getSyncChoice() const { return syncChoice; }

    void onFollow(wxCommandEvent& event);
    void onLoop(wxCommandEvent& event);
    void onSnap(wxCommandEvent& event);
    void onSyncChoice(wxCommandEvent& event);

    void destroyControls() override;

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // The ruler the panel switches is its track's, synchronised to the
    // panel's partner.
    void checkOwners() const override;
    void discardAfterFailedLoad() override;

private:
    void dropSyncPartner();

    Track* track = nullptr;
    wxBoxSizer* row = nullptr;
    RulerVis* ruler = nullptr;
    RulerVis* syncPartner = nullptr;
    wxComboBox* syncChoice = nullptr;
    wxToggleButton* followButton = nullptr;
    wxToggleButton* loopButton = nullptr;
    wxToggleButton* snapButton = nullptr;
};
