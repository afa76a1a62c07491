#pragma once
// The control panel of a MIDI track row: collapse button and name, mute and
// solo, velocity scale, instrument (patch text and "..." chooser), MIDI
// channel and "visualisation control"; beside the groups a column of four
// note-range buttons around a scroll bar, and the piano keyboard strip level
// with the track's note rows. Visualisations of the track add their own
// groups below the built-in ones (addControl).
//
// The controls take their ids from the toolkit (see TrackLabel.h); each
// handler is bound on its own control, and the note-range buttons share one
// that tells them apart by the control the event comes from.
//
// The patch chooser and the visualisation control dialog are reached through
// replaceable runners (setPatchChooser, setVisualisationControl): their
// buttons are disabled while none is installed. The chooser's result goes
// through applyPatchChoice, which holds the channel and program logic.
//
// GUI thread only.

#include "tracks/SliderGesture.h"
#include "tracks/TrackLabel.h"

#include <functional>
#include <vector>

class MidiDataTrack;
class MidiKeyboard;
class MidiTrack;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxCommandEvent;
class wxScrollBar;
class wxScrollEvent;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;

class MidiTrackLabel : public TrackLabel {
public:
    // Results of the patch chooser besides a program 0..127.
    static constexpr int patchCancelled = 5101;
    static constexpr int patchDrumSet = 1000;
    // The note-range buttons stop at these notes.
    static constexpr int highestNoteLimit = 84;
    static constexpr int lowestNoteLimit = 21;

    // Runs the patch chooser for a panel and gives its result.
    using PatchChooser = std::function<int(MidiTrackLabel&)>;
    // Runs the visualisation control dialog for a track.
    using VisualisationControl = std::function<void(MidiTrack&)>;
    static void setPatchChooser(PatchChooser chooser);
    static void setVisualisationControl(VisualisationControl control);

    // track: the row's track, or null for the project-file factory.
    explicit MidiTrackLabel(MidiTrack* track);

    // Binds the data; the name field shows the track's name, the channel
    // choice the data's channel.
    void setDataTrack(MidiDataTrack* data);
    MidiDataTrack* getDataTrack() const { return dataTrack; }
    MidiTrack* getTrack() const { return track; }

    // Position 84 - high, thumb and page high - low, range 84.
    void setNoteScrollBar(int low, int high);
    // Selects a channel entry; the data's channel is not changed.
    void setChannel(int index);
    void highlightNote(int note);
    void setPatchName(const wxString& text);
    // The patch text for the data's channel and program, as the patch chooser
    // would have set it (PatchSelectDialog::shownName).
    void showInstrument();
    // A note-on for the keyboard's highlighted note (see MidiKeyboard).
    void playNote();
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return collapsed; }
    int getExpandedHeight() const { return expandedHeight; }

    // The channel and program logic of a patch chooser's result.
    void applyPatchChoice(int result);

    // The note-range buttons: the new range, or false when the button is
    // stopped at its bound (the range never leaves 0..127 or inverts).
    enum class RangeButton { TopUp, TopDown, BottomUp, BottomDown };
    static bool steppedRange(RangeButton button, int& low, int& high);

    void addControl(wxSizer* group) override;
    void removeControl(wxSizer* group) override;
    void fitToHeight(int height) override;
    // Room for the groups, and for the note-range column and the keyboard
    // beside them.
    int neededHeight() const override;
    void destroyControls() override;
    // After a whole load: the panel shows the data's channel, instrument,
    // volume and mute and the track's collapse, and the data carries the
    // track's name.
    void showLoadedState() override;

    void onCollapse(wxCommandEvent& event);
    void onNameText(wxCommandEvent& event);
    void onMute(wxCommandEvent& event);
    void onSolo(wxCommandEvent& event);
    void onPatch(wxCommandEvent& event);
    void onChannel(wxCommandEvent& event);
    void onVelocity(wxScrollEvent& event);
    void onRangeButton(wxCommandEvent& event);
    void onNoteScroll(wxScrollEvent& event);
    void onVisualisationControl(wxCommandEvent& event);

    wxButton* getCollapseButton() const { return collapseButton; }
    wxTextCtrl* getNameText() const { return nameText; }
    wxToggleButton* getMuteButton() const { return muteButton; }
    wxToggleButton* getSoloButton() const { return soloButton; }
    wxButton* getPatchButton() const { return patchButton; }
    wxStaticText* getPatchText() const { return patchText; }
    wxChoice* getChannelChoice() const { return channelChoice; }
    wxSlider* getVelocitySlider() const { return velocitySlider; }
    wxScrollBar* getNoteScrollBar() const { return noteScrollBar; }
    wxButton* getRangeButton(RangeButton button) const;
    wxButton* getVisualisationButton() const { return visualisationButton; }
    MidiKeyboard* getKeyboard() const { return keyboard; }
    wxBoxSizer* getNoteColumn() const { return noteColumn; }

    void serialize(std::ostream& out) const override;
    void serialize(std::istream& in) override;
    static Serializable* create(std::istream& in);
    // The data the panel controls is its track's: another track's would be
    // freed with that track while the panel still writes to it.
    void checkOwners() const override;

private:
    void createControls();
    void createKeyboard();
    void showTrackName();
    void showScrollBar();
    void refreshRange();

    bool collapsed = false;
    int expandedHeight = 0;
    wxBoxSizer* topRow = nullptr;
    wxBoxSizer* groupsColumn = nullptr;
    wxBoxSizer* noteColumn = nullptr;
    wxBoxSizer* nameGroup = nullptr;
    wxBoxSizer* switchGroup = nullptr;
    wxBoxSizer* velocityGroup = nullptr;
    wxBoxSizer* visualisationGroup = nullptr;
    wxSizer* channelGroup = nullptr;
    wxSizer* instrumentGroup = nullptr;
    wxStaticText* patchText = nullptr;
    wxButton* collapseButton = nullptr;
    wxSlider* velocitySlider = nullptr;
    wxChoice* channelChoice = nullptr;
    wxScrollBar* noteScrollBar = nullptr;
    wxTextCtrl* nameText = nullptr;
    wxToggleButton* muteButton = nullptr;
    wxToggleButton* soloButton = nullptr;
    wxButton* patchButton = nullptr;
    wxButton* rangeButtons[4] = {nullptr, nullptr, nullptr, nullptr};
    wxButton* visualisationButton = nullptr;
    MidiTrack* track = nullptr;
    MidiDataTrack* dataTrack = nullptr;
    MidiKeyboard* keyboard = nullptr;
    SliderGesture velocityGesture;
    // Per group, the minimum height it had when last shown (a hidden group
    // reports none).
    std::vector<int> lastShownHeights;
};
