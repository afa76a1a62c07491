#include "visualisations/SalienceVisualisation.h"

#include "dialogs/PListSelectDialog.h"
#include "model/AudioDataTrack.h"
#include "model/Project.h"
#include "model/SalienceStore.h"
#include "model/Serialize.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/PanelControl.h"
#include "visualisations/SalienceImageGeometry.h"
#include "visualisations/TrackView.h"
#include "visualisations/ViewShell.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/rawbmp.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <ostream>

namespace {

// The parent of panel controls: the main window (window id 1).
wxWindow* controlParent()
{
    if (ViewShell* shell = ViewShell::get())
        return shell->getParentWindow();
    return wxWindow::FindWindowById(1);
}

} // namespace

bool SalienceVisualisation::PictureKey::operator==(const PictureKey& other) const
{
    return store == other.store && version == other.version && t0 == other.t0 && t1 == other.t1 &&
           fLow == other.fLow && fHigh == other.fHigh && width == other.width && height == other.height;
}

SalienceVisualisation::SalienceVisualisation(TrackView* owner) : Visualisation(owner, "FundaVis")
{
    buildMenu();
    buildControls();
    if (track)
        placeControls();
}

SalienceVisualisation::~SalienceVisualisation()
{
    // An attached submenu goes with its entry; a detached one is ours.
    detachMenu();
    delete menu;
    if (!controlGroup)
        return;
    // A placed group belongs to the panel: taken out of it here, or already
    // destroyed with a panel that went first.
    if (controlsPlaced) {
        if (track)
            track->removePanelControl(controlGroup);
        return;
    }
    controlGroup->Clear(true);
    delete controlGroup;
}

// --- construction --------------------------------------------------------------

void SalienceVisualisation::buildMenu()
{
    menu = new wxMenu;
    menu->AppendRadioItem(ID_ShowSelectInput, _("Show/Select input"), wxEmptyString);
    menu->AppendRadioItem(ID_Hide, _("Hide"), wxEmptyString);
    menu->Check(visible ? ID_ShowSelectInput : ID_Hide, true);
}

void SalienceVisualisation::buildControls()
{
    wxWindow* parent = controlParent();
    if (!parent)
        return;
    controlGroup = new wxStaticBoxSizer(wxVERTICAL, parent, _("FundaVis"));

    auto row = [&](const wxString& label, int value, wxSlider*& slider, bool gain) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0);
        slider = newPanelControl<wxSlider>(parent, wxID_ANY, value, 0, 100, wxDefaultPosition, wxSize(25, 15),
                                           wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        line->Add(slider, 1);
        controlGroup->Add(line, 0, wxEXPAND);
        // Bound on the slider itself, as every panel control is. A change
        // ends with scroll-changed (keys, pages, a released thumb); the thumb
        // release comes as well, and the repeat is skipped in applySlider.
        auto handler = gain ? &SalienceVisualisation::onGainSlider : &SalienceVisualisation::onNegWeightSlider;
        slider->Bind(wxEVT_SCROLL_CHANGED, handler, this);
        slider->Bind(wxEVT_SCROLL_THUMBRELEASE, handler, this);
    };
    row(_("neg.wght."), 33, negWeightSlider, false);
    row(_("gain"), 45, gainSlider, true);
}

void SalienceVisualisation::placeControls()
{
    if (controlsPlaced || !controlGroup || !track)
        return;
    controlsPlaced = track->addPanelControl(controlGroup);
}

wxSizer* SalienceVisualisation::getControlGroup() const
{
    return controlGroup;
}

void SalienceVisualisation::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    if (!owner || !contextMenu || isMenuAttached())
        return;
    if (!menu)
        buildMenu();
    wxWindow* window = owner->getWindow();
    window->Bind(wxEVT_MENU, &SalienceVisualisation::onSelectInput, this, ID_ShowSelectInput);
    window->Bind(wxEVT_MENU, &SalienceVisualisation::onHide, this, ID_Hide);
    appendSubmenu(contextMenu, menu, "FundaVis");
}

void SalienceVisualisation::checkMenuItem(int id)
{
    if (menu && menu->FindItem(id))
        menu->Check(id, true);
}

// --- input and visibility ----------------------------------------------------------

TrackView* SalienceVisualisation::noteTrack() const
{
    return track && track->kind() == TrackKind::Midi ? track : nullptr;
}

SalienceStore* SalienceVisualisation::inputStore() const
{
    return input ? input->getStorage() : nullptr;
}

void SalienceVisualisation::selectInput()
{
    Project* project = Project::getCurrent();
    TrackView* owner = noteTrack();
    const std::vector<std::string> names = project ? project->getAudioTrackNames() : std::vector<std::string>();
    if (!owner || names.empty()) {
        if (project && !owner)
            wxLogMessage("FundaVis: only a MIDI track can show a salience image.");
        // The radio mark goes back; the image stays as it was.
        checkMenuItem(ID_Hide);
        return;
    }
    int index = 0;
    if (names.size() > 1) {
        wxWindow* parent = controlParent();
        PListSelectDialog chooser(parent, "Select input audio track", names, false);
        index = inputIndexOfChoice(chooser.ShowModal(), static_cast<int>(names.size()));
    }
    ProjectTrack* audioTrack = project->getAudioTrack(static_cast<unsigned>(index));
    AudioDataTrack* chosen = audioTrack ? audioTrack->getAudioDataTrack() : nullptr;
    if (!chosen) {
        checkMenuItem(ID_Hide);
        return;
    }
    showInput(chosen);
}

void SalienceVisualisation::showInput(AudioDataTrack* data)
{
    if (!data)
        return;
    if (data != input || !visible)
        Project::markCurrentChanged();
    input = data;
    showWithInput();
}

// The track's flag follows every layer under its notes (drum strips too), so
// hiding the image keeps it while a strip is still shown. Other tracks paint
// no background of their own under a picture.
void SalienceVisualisation::updateOwnerBackground(TrackView& owner)
{
    if (auto* host = dynamic_cast<DrumTrackHost*>(&owner))
        host->updateBackgroundShown();
}

void SalienceVisualisation::showWithInput()
{
    visible = true;
    checkMenuItem(ID_ShowSelectInput);
    if (TrackView* owner = noteTrack()) {
        updateOwnerBackground(*owner);
        owner->getWindow()->Refresh(true);
    }
}

void SalienceVisualisation::hide()
{
    if (visible)
        Project::markCurrentChanged();
    visible = false;
    checkMenuItem(ID_Hide);
    if (TrackView* owner = noteTrack()) {
        updateOwnerBackground(*owner);
        owner->getWindow()->Refresh(true);
    }
}

void SalienceVisualisation::show()
{
    if (!input) {
        selectInput();
        return;
    }
    if (!visible)
        Project::markCurrentChanged();
    showWithInput();
}

void SalienceVisualisation::onSelectInput(wxCommandEvent&)
{
    selectInput();
}

void SalienceVisualisation::onHide(wxCommandEvent&)
{
    hide();
}

void SalienceVisualisation::onToggle(wxCommandEvent& event)
{
    if (event.IsChecked())
        show();
    else
        hide();
}

void SalienceVisualisation::forgetInput()
{
    if (!input)
        return;
    hide();
    input = nullptr;
    pictureKey = PictureKey();
    picture = wxBitmap();
}

bool SalienceVisualisation::showsStore(const SalienceStore* store) const
{
    return visible && store && inputStore() == store;
}

// --- sliders -------------------------------------------------------------------------

void SalienceVisualisation::onNegWeightSlider(wxScrollEvent& event)
{
    applySlider(event, false);
}

void SalienceVisualisation::onGainSlider(wxScrollEvent& event)
{
    applySlider(event, true);
}

void SalienceVisualisation::applySlider(wxScrollEvent& event, bool gain)
{
    const int position = event.GetPosition();
    int& applied = gain ? appliedGain : appliedNegWeight;
    if (position == applied)
        return;
    SalienceStore* store = inputStore();
    if (!store) {
        // Nothing to tune yet; the position counts once an input exists.
        wxLogMessage("FundaVis: no input audio track, the slider changes nothing yet.");
        return;
    }
    applied = position;
    if (gain) {
        const double value = gainOfSlider(position);
        store->setGain(value);
        wxLogMessage("%g", value);
    } else {
        store->setNegWeight(negWeightOfSlider(position));
    }
}

// --- drawing -------------------------------------------------------------------------

void SalienceVisualisation::draw(const PaintInfo& info)
{
    drawImage(info);
}

bool SalienceVisualisation::drawImage(const PaintInfo& info)
{
    if (!visible || !info.dc || !info.hasNoteRange)
        return false;
    SalienceStore* store = inputStore();
    if (!store)
        return false;
    const SalienceRequest request =
        salienceRequest(info.spanStart, info.spanEnd, info.width, info.height, info.highNote, info.lowNote);
    if (!request.valid)
        return false;

    PictureKey key;
    key.store = store;
    key.version = store->getVersion();
    key.t0 = request.t0;
    key.t1 = request.t1;
    key.fLow = request.fLow;
    key.fHigh = request.fHigh;
    key.width = info.width;
    key.height = info.height;
    // A store that has not started yet is asked again: its first render
    // starts the calculation (and a store made anew may reuse an address).
    const bool started = store->isCalculating() || store->isFinished();
    if (!(started && picture.IsOk() && key == pictureKey)) {
        store->render(request.t0, request.t1, request.fLow, request.fHigh, info.width, info.height, pixels);
        ++renderCount;
        copyToPicture(info.width, info.height);
        key.version = store->getVersion();
        pictureKey = key;
    }
    info.dc->DrawBitmap(picture, 0, 0, false);
    return true;
}

void SalienceVisualisation::copyToPicture(int width, int height)
{
    if (!picture.IsOk() || picture.GetWidth() != width || picture.GetHeight() != height)
        picture = wxBitmap(width, height, 24);
    wxNativePixelData data(picture);
    if (!data) {
        picture = wxBitmap(wxImage(width, height, pixels.data(), true), 24);
        return;
    }
    wxNativePixelData::Iterator row(data);
    const std::uint8_t* source = pixels.data();
    for (int y = 0; y < height; ++y) {
        wxNativePixelData::Iterator p = row;
        for (int x = 0; x < width; ++x, ++p, source += 3) {
            p.Red() = source[0];
            p.Green() = source[1];
            p.Blue() = source[2];
        }
        row.OffsetY(data, 1);
    }
}

// --- project file ------------------------------------------------------------------

void SalienceVisualisation::serialize(std::ostream& out) const
{
    if (!Serialize::beginRecord(this, "Saliance2Visualisation", out,
                                [&] { Serialize::saveEach(out, static_cast<const Serializable*>(track), input); }))
        return;
    Serialize::writeRef(track, out);
    Serialize::writeRef(input, out);
    Serialize::writeBool(visible, out);
    Serialize::writeInt(recordSampleRate, out);
    Serialize::writeDouble(recordSecond, out);
    Serialize::writeDouble(recordThird, out);
    out.put('\n');
}

void SalienceVisualisation::serialize(std::istream& in)
{
    // Only once the track's own record has put the image in its list does the
    // track outlive the image when a refused load discards both, so that the
    // controls may go into its panel.
    TrackView* owner = readOwnTrack(in, "a salience image");
    if (!owner)
        return;
    Serializable* inputRef = Serialize::readOptionalRef(in, "the input of a salience image");
    AudioDataTrack* data = dynamic_cast<AudioDataTrack*>(inputRef);
    if (inputRef && !data) {
        Serialize::reportDamage("a salience image showing something that is not audio data");
        return;
    }
    const bool shown = Serialize::readBool(in);
    const int sampleRate = Serialize::readInt(in);
    const double second = Serialize::readDouble(in);
    const double third = Serialize::readDouble(in);
    if (!in) {
        Serialize::reportDamage("a truncated salience image");
        return;
    }
    track = owner;
    // An image shown without an input draws nothing.
    input = data;
    visible = shown;
    recordSampleRate = sampleRate;
    recordSecond = second;
    recordThird = third;
    placeControls();
    checkMenuItem(visible ? ID_ShowSelectInput : ID_Hide);
    // The track's record, read first, computed its flag before this image
    // was shown.
    updateOwnerBackground(*owner);
}

Serializable* SalienceVisualisation::create(std::istream& in)
{
    return Serialize::enterCreated(new SalienceVisualisation(nullptr), in);
}

void SalienceVisualisation::discardAfterFailedLoad()
{
    // The refused load frees the input on its own; the track goes after this
    // image (it has the lower id), with its panel, so the controls are taken
    // out of the panel now.
    input = nullptr;
    Visualisation::discardAfterFailedLoad();
}
