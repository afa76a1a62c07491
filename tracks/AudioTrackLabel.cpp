#include "tracks/AudioTrackLabel.h"

#include "model/AudioDataTrack.h"
#include "model/ModelStrings.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/AudioTrack.h"
#include "tracks/GainSlider.h"
#include "visualisations/PanelControl.h"
#include "visualisations/ViewShell.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <ostream>

namespace {

// Row heights beyond this are not a real window's (the X11 limit).
constexpr int maximumHeight = 32767;


} // namespace

AudioTrackLabel::AudioTrackLabel(AudioTrack* owner) : track(owner)
{
    wxWindow* parent = controlParent();
    topRow = new wxBoxSizer(wxHORIZONTAL);
    switchRow = new wxBoxSizer(wxHORIZONTAL);
    volumeRow = new wxBoxSizer(wxHORIZONTAL);
    panRow = new wxBoxSizer(wxHORIZONTAL);
    addControl(topRow);
    addControl(switchRow);
    addControl(volumeRow);
    addControl(panRow);

    // Panel controls (see PanelControl.h) at the sizes given, or as large as
    // the toolkit needs them. Buttons fit their text exactly: the toolkit's
    // default button width would make the panel wider than its track.
    collapseButton = newPanelControl<wxButton>(parent, wxID_ANY, _("-"), wxDefaultPosition, wxSize(20, 20),
                                               wxBU_EXACTFIT, wxDefaultValidator, "button");
    // Wide enough for "+" too, so collapsing moves nothing.
    collapseButton->SetMinSize(compactSize(collapseButton, "+", collapseButton->GetMinSize()));
    collapseButton->Bind(wxEVT_BUTTON, &AudioTrackLabel::onCollapse, this);
    topRow->Add(collapseButton, 0, 0, 0);

    nameText = newPanelControl<wxTextCtrl>(parent, wxID_ANY, _("Audio track"), wxDefaultPosition,
                                           wxSize(40, 20), 0, wxDefaultValidator, "text");
    topRow->Add(nameText, 1, wxEXPAND, 0);
    showTrackName();
    nameText->Bind(wxEVT_TEXT, &AudioTrackLabel::onNameText, this);

    // The switch texts are names as they stand, untranslated.
    muteButton = newPanelControl<wxToggleButton>(parent, wxID_ANY, "mute", wxDefaultPosition, wxSize(30, 17),
                                                 wxBU_EXACTFIT, wxDefaultValidator, "check");
    muteButton->Bind(wxEVT_TOGGLEBUTTON, &AudioTrackLabel::onMute, this);
    switchRow->Add(muteButton, 0, wxEXPAND, 0);
    soloButton = newPanelControl<wxToggleButton>(parent, wxID_ANY, "solo", wxDefaultPosition, wxSize(25, 17),
                                                 wxBU_EXACTFIT, wxDefaultValidator, "check");
    soloButton->Bind(wxEVT_TOGGLEBUTTON, &AudioTrackLabel::onSolo, this);
    switchRow->Add(soloButton, 0, wxEXPAND, 0);

    volumeRow->Add(new wxStaticText(parent, wxID_ANY, _("volume"), wxDefaultPosition, wxDefaultSize, 0, "staticText"),
                   0, 0, 0);
    volumeSlider = newPanelControl<wxSlider>(parent, wxID_ANY, 100, 0, 100, wxDefaultPosition, wxSize(60, 15),
                                             wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    volumeSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &AudioTrackLabel::onVolume, this);
    volumeSlider->Bind(wxEVT_SCROLL_CHANGED, &AudioTrackLabel::onVolume, this);
    volumeRow->Add(volumeSlider, 1, wxEXPAND, 0);

    panRow->Add(new wxStaticText(parent, wxID_ANY, _("pan"), wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
                0, 0);
    panSlider = newPanelControl<wxSlider>(parent, wxID_ANY, 100, 0, 100, wxDefaultPosition, wxSize(60, 15),
                                          wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    panSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &AudioTrackLabel::onPan, this);
    panSlider->Bind(wxEVT_SCROLL_CHANGED, &AudioTrackLabel::onPan, this);
    panRow->Add(panSlider, 1, wxEXPAND, 0);

    sizer->Layout();
}

void AudioTrackLabel::showTrackName()
{
    if (track && nameText)
        nameText->ChangeValue(toWxString(track->getName()));
}

void AudioTrackLabel::setDataTrack(AudioDataTrack* data)
{
    dataTrack = data;
    if (!dataTrack)
        return;
    if (volumeSlider)
        volumeSlider->SetValue(sliderPosition(dataTrack->getVolume()));
    if (panSlider)
        panSlider->SetValue(sliderPosition(dataTrack->getPan()));
}

void AudioTrackLabel::destroyControls()
{
    TrackLabel::destroyControls();
    collapseButton = nullptr;
    nameText = nullptr;
    topRow = nullptr;
    volumeRow = nullptr;
    panRow = nullptr;
    switchRow = nullptr;
    muteButton = nullptr;
    soloButton = nullptr;
    volumeSlider = nullptr;
    panSlider = nullptr;
    // The controls go when the track does, and its data with it.
    track = nullptr;
    dataTrack = nullptr;
}

// --- handlers ----------------------------------------------------------------

void AudioTrackLabel::collapseTrack()
{
    collapseButton->SetLabel(_("+"));
    track->setPreferredHeight(topRow->GetMinSize().GetHeight());
    track->setCollapsed(true);
}

void AudioTrackLabel::onCollapse(wxCommandEvent&)
{
    if (!track || !collapseButton)
        return;
    collapsed = !collapsed;
    if (collapsed) {
        storedHeight = track->getPreferredHeight();
        collapseTrack();
    } else {
        collapseButton->SetLabel(_("-"));
        track->setPreferredHeight(storedHeight);
        track->setCollapsed(false);
    }
    if (ViewShell* shell = ViewShell::get())
        shell->layoutTracks();
}

void AudioTrackLabel::onNameText(wxCommandEvent&)
{
    if (track && nameText)
        track->setName(toModelString(nameText->GetValue()));
}

// The button and the data's flag agree from the start (and after a load), so
// following the button flips the flag at each click and can never leave the
// button showing the opposite of what plays.
void AudioTrackLabel::onMute(wxCommandEvent& event)
{
    if (dataTrack && dataTrack->isMuted() != event.IsChecked())
        dataTrack->toggleMute();
}

void AudioTrackLabel::onSolo(wxCommandEvent& event)
{
    Project* project = Project::getCurrent();
    if (project && track)
        project->setSolo(track, event.IsChecked());
}

// The values on the way play at once; a gesture is one edit, and none when it
// ends where it began (SliderGesture).
void AudioTrackLabel::onVolume(wxScrollEvent& event)
{
    if (!dataTrack)
        return;
    const float value = sliderValue(event.GetPosition());
    const bool edit = volumeGesture.endsAnEdit(dataTrack->getVolume(), value, event);
    dataTrack->setVolume(value, false);
    if (edit)
        Project::markCurrentChanged();
}

void AudioTrackLabel::onPan(wxScrollEvent& event)
{
    if (!dataTrack)
        return;
    const float value = sliderValue(event.GetPosition());
    const bool edit = panGesture.endsAnEdit(dataTrack->getPan(), value, event);
    dataTrack->setPan(value, false);
    if (edit)
        Project::markCurrentChanged();
}

void AudioTrackLabel::showLoadedState()
{
    if (muteButton && dataTrack)
        muteButton->SetValue(dataTrack->isMuted());
}

// --- project file ------------------------------------------------------------

void AudioTrackLabel::serialize(std::ostream& out) const
{
    if (!Serialize::beginRecord(this, "AudioTrackLabel", out, [&] { Serialize::saveEach(out, track, dataTrack); }))
        return;
    Serialize::writeRef(track, out);
    Serialize::writeRef(dataTrack, out);
    Serialize::writeBool(collapsed, out);
    Serialize::writeInt(storedHeight, out);
    Serialize::writeInt(volumeSlider ? volumeSlider->GetValue() : 0, out);
    Serialize::writeInt(panSlider ? panSlider->GetValue() : 0, out);
    out.put('\n');
}

void AudioTrackLabel::serialize(std::istream& in)
{
    track = dynamic_cast<Track*>(Serialize::readRef(in));
    if (!track) {
        Serialize::reportDamage("an audio panel without its track");
        return;
    }
    // The track's record, read first, made this its panel.
    if (track != getHolderTrack()) {
        track = nullptr;
        Serialize::reportDamage("an audio panel naming a track it is not the panel of");
        return;
    }
    showTrackName();
    Serializable* data = Serialize::readOptionalRef(in, "the data of an audio panel");
    // The data's own record comes later in the file: until the whole load is
    // done it holds no volume, pan or mute of its own (see showLoadedState).
    setDataTrack(dynamic_cast<AudioDataTrack*>(data));
    if (data && !dataTrack) {
        Serialize::reportDamage("an audio panel controlling something that is not audio data");
        return;
    }
    if (dataTrack)
        showTrackName();
    const bool loadedCollapsed = Serialize::readBool(in);
    const int loadedHeight = Serialize::readInt(in);
    const int volume = Serialize::readInt(in);
    const int pan = Serialize::readInt(in);
    if (!in)
        return;
    if (loadedHeight < 0 || loadedHeight > maximumHeight || volume < 0 || volume > 100 || pan < 0 || pan > 100) {
        Serialize::reportDamage("an audio panel with a height or slider out of range");
        return;
    }
    collapsed = loadedCollapsed;
    // Kept as read while collapsed: the height expanding restores.
    storedHeight = loadedHeight;
    if (collapsed && collapseButton)
        collapseTrack();
    if (volumeSlider)
        volumeSlider->SetValue(volume);
    if (panSlider)
        panSlider->SetValue(pan);
}

void AudioTrackLabel::checkOwners() const
{
    if (track && dataTrack && dataTrack != track->getAudioDataTrack())
        Serialize::reportDamage("an audio panel controlling another track's data");
}

Serializable* AudioTrackLabel::create(std::istream& in)
{
    return Serialize::enterCreated(new AudioTrackLabel(nullptr), in);
}
