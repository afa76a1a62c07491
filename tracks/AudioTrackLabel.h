#pragma once
// The control panel of an audio track row: a collapse button and the track's
// name, mute and solo switches, and volume and pan sliders (0..100). Mute,
// volume and pan change the track's AudioDataTrack directly (which takes the
// project's mix lock for each change); solo goes to the project
// (Project::setSolo); collapse changes the row's height.
//
// The controls take their ids from the toolkit. The name field can be edited
// but changes nothing.

#include "tracks/SliderGesture.h"
#include "tracks/TrackLabel.h"

class AudioDataTrack;
class AudioTrack;
class Track;
class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxScrollEvent;
class wxSlider;
class wxTextCtrl;
class wxToggleButton;

class AudioTrackLabel : public TrackLabel {
public:
    // track: the row's track, or null for the project-file factory.
    explicit AudioTrackLabel(AudioTrack* track);

    // Binds the data and shows its volume and pan on the sliders.
    void setDataTrack(AudioDataTrack* data);
    AudioDataTrack* getDataTrack() const { return dataTrack; }
    Track* getTrack() const { return track; }
    bool isCollapsed() const { return collapsed; }
    int getStoredHeight() const { return storedHeight; }

    void onCollapse(wxCommandEvent& event);
    // Sets the data's mute to the button's state.
    // A typed name becomes the track's name (and is saved with it).
    void onNameText(wxCommandEvent& event);
    void onMute(wxCommandEvent& event);
    void onSolo(wxCommandEvent& event);
    void onVolume(wxScrollEvent& event);
    void onPan(wxScrollEvent& event);

    // After a whole project load (the data track's record follows the
    // panel's): the mute button shows the data's mute flag.
    void showLoadedState() override;

    wxButton* getCollapseButton() const { return collapseButton; }
    wxTextCtrl* getNameText() const { return nameText; }
    wxToggleButton* getMuteButton() const { return muteButton; }
    wxToggleButton* getSoloButton() const { return soloButton; }
    wxSlider* getVolumeSlider() const { return volumeSlider; }
    wxSlider* getPanSlider() const { return panSlider; }
    wxBoxSizer* getTopRow() const { return topRow; }

    // The track's controls go with the track; the panel then controls nothing.
    void destroyControls() override;

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // The data the panel controls is its track's: another track's would be
    // freed with that track while the panel still writes to it.
    void checkOwners() const override;

private:
    void showTrackName();
    void collapseTrack();

    Track* track = nullptr;
    AudioDataTrack* dataTrack = nullptr;
    bool collapsed = false;
    int storedHeight = 0;
    wxButton* collapseButton = nullptr;
    wxTextCtrl* nameText = nullptr;
    wxBoxSizer* topRow = nullptr;
    wxBoxSizer* volumeRow = nullptr;
    wxBoxSizer* panRow = nullptr;
    wxBoxSizer* switchRow = nullptr;
    wxToggleButton* muteButton = nullptr;
    wxToggleButton* soloButton = nullptr;
    wxSlider* volumeSlider = nullptr;
    wxSlider* panSlider = nullptr;
    SliderGesture volumeGesture;
    SliderGesture panGesture;
};
