/*
 * Drives one drum strip's panel controls, context submenu, painting and project record around a
 * DrumStripModel. Control handlers change the model and then call syncPreset or weightsChanged,
 * which drop the cached strip values and repaint. The next draw recomputes the values from the
 * project's band-accent signals and paints the key's piano-roll row as columns. The project is
 * marked changed only when the key or the visibility changes. Loading a record attaches the strip
 * to its track, places the control group and resyncs the preset.
 */
#include "visualisations/Drumtrans.h"

#include "model/Project.h"
#include "model/Serialize.h"
#include "visualisations/AccentColumns.h"
#include "visualisations/DrumPresets.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/NoteRows.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/PanelControl.h"
#include "visualisations/RulerVis.h"
#include "visualisations/TrackView.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <ostream>

// The group is placed only when there is a track. syncPreset then selects the key's preset row
// and, on a match, takes that row's weights; key 55 matches no row, so the weights stay at 1.
Drumtrans::Drumtrans(TrackView* owner, int key)
    : Visualisation(owner, "Drumtrans"), model(key), group(PanelGroup::mainWindow(), _("Drumtrans"))
{
    menu = new wxMenu;
    menu->AppendRadioItem(ID_Show, _("Show"), wxEmptyString);
    menu->AppendRadioItem(ID_Hide, _("Hide"), wxEmptyString);
    menu->Check(ID_Show, true);
    buildControls();
    if (track)
        group.place(track);
    syncPreset();
}

Drumtrans::~Drumtrans()
{
    // menuWindow is a weak reference, so once the track window is gone it reads null and no unbind
    // is tried.
    if (menuWindow) {
        menuWindow->Unbind(wxEVT_MENU, &Drumtrans::onShow, this, ID_Show);
        menuWindow->Unbind(wxEVT_MENU, &Drumtrans::onHide, this, ID_Hide);
    }
    // An attached submenu goes with its context-menu entry (the base).
    if (!isMenuAttached())
        delete menu;
}

void Drumtrans::buildControls()
{
    wxWindow* parent = group.getParent();
    // Without a parent window no control is created, and every later use of the control pointers
    // checks them for null.
    if (!parent)
        return;
    wxStaticBoxSizer* sizer = group.getSizer();

    wxButton* minus = group.own(
        newPanelControl<wxButton>(parent, wxID_ANY, _("-"), wxDefaultPosition, wxSize(15, 15), wxBU_EXACTFIT));
    wxButton* plus = group.own(
        newPanelControl<wxButton>(parent, wxID_ANY, _("+"), wxDefaultPosition, wxSize(15, 15), wxBU_EXACTFIT));
    // This placeholder label is replaced by showKey below.
    keyText = group.own(new wxStaticText(parent, wxID_ANY, wxString::Format(_("key %d"), 55)));
    presetChoice = group.own(newPanelControl<wxChoice>(parent, wxID_ANY, wxDefaultPosition, wxSize(86, 20)));
    calculateButton = group.own(newPanelControl<wxButton>(parent, wxID_ANY, _("calculate weights"), wxDefaultPosition,
                                                          wxSize(86, 15), wxBU_EXACTFIT));
    wxStaticText* startText = group.own(new wxStaticText(parent, wxID_ANY, _("start")));
    // The range for start is 0..35 (initially 15) and for width 1..36 (initially 3). The model
    // does not clamp, so start 35 with width 36 selects only bands 35 and 36.
    startSlider = group.own(newPanelControl<wxSlider>(parent, wxID_ANY, 15, 0, 35, wxDefaultPosition, wxSize(25, 15)));
    wxStaticText* widthText = group.own(new wxStaticText(parent, wxID_ANY, _("width")));
    widthSlider = group.own(newPanelControl<wxSlider>(parent, wxID_ANY, 3, 1, 36, wxDefaultPosition, wxSize(25, 15)));

    minus->Bind(wxEVT_BUTTON, &Drumtrans::onKeyDown, this);
    plus->Bind(wxEVT_BUTTON, &Drumtrans::onKeyUp, this);
    presetChoice->Bind(wxEVT_CHOICE, &Drumtrans::onPresetChosen, this);
    calculateButton->Bind(wxEVT_BUTTON, &Drumtrans::onCalculateWeights, this);
    // Only while the thumb is dragged, not on keyboard or page steps.
    startSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &Drumtrans::onBandWindow, this);
    widthSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &Drumtrans::onBandWindow, this);
    // Each choice index equals its preset row (0..14), so the selection and getPresetRow need no
    // offset.
    for (int row = 0; row < drumPresetCount(); ++row)
        presetChoice->Append(wxGetTranslation(wxString::FromUTF8(drumPresets()[row].name)));
    // Wide enough for the longest name now that it has them.
    fitPanelControl(presetChoice);
    showKey();

    wxBoxSizer* keyRow = new wxBoxSizer(wxHORIZONTAL);
    keyRow->Add(minus, 0, 0, 0);
    keyRow->Add(plus, 0, 0, 0);
    keyRow->Add(keyText, 0, wxEXPAND, 0);
    sizer->Add(keyRow, 0, wxEXPAND, 0);
    wxBoxSizer* presetRow = new wxBoxSizer(wxHORIZONTAL);
    presetRow->Add(presetChoice, 0, wxEXPAND, 0);
    sizer->Add(presetRow, 0, wxEXPAND, 0);
    sizer->Add(calculateButton, 0, 0, 0);
    wxBoxSizer* startRow = new wxBoxSizer(wxHORIZONTAL);
    startRow->Add(startText, 0, 0, 0);
    startRow->Add(startSlider, 1, 0, 0);
    sizer->Add(startRow, 0, wxEXPAND, 0);
    wxBoxSizer* widthRow = new wxBoxSizer(wxHORIZONTAL);
    widthRow->Add(widthText, 0, 0, 0);
    widthRow->Add(widthSlider, 1, 0, 0);
    sizer->Add(widthRow, 0, wxEXPAND, 0);
}

void Drumtrans::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    if (!owner || !menu)
        return;
    wxWindow* window = owner->getWindow();
    // Handlers are rebound only when the track's window changes, so opening the context menu again
    // does not bind them twice; the submenu is appended every time.
    if (menuWindow != window) {
        if (menuWindow) {
            menuWindow->Unbind(wxEVT_MENU, &Drumtrans::onShow, this, ID_Show);
            menuWindow->Unbind(wxEVT_MENU, &Drumtrans::onHide, this, ID_Hide);
        }
        window->Bind(wxEVT_MENU, &Drumtrans::onShow, this, ID_Show);
        window->Bind(wxEVT_MENU, &Drumtrans::onHide, this, ID_Hide);
        menuWindow = window;
    }
    appendSubmenu(contextMenu, menu, "Drumtrans");
}

// --- controls ----------------------------------------------------------------

void Drumtrans::showKey()
{
    if (keyText)
        keyText->SetLabel(wxString::Format(_("key %d"), model.getKey()));
}

void Drumtrans::refreshTrack()
{
    if (track)
        track->getWindow()->Refresh(true);
}

void Drumtrans::weightsChanged()
{
    stripValues.clear();
    refreshTrack();
}

void Drumtrans::syncPreset()
{
    // The cached values are dropped only when the weights were replaced. The choice is reset to
    // the model's row either way, which shows No preset for a key without a match.
    if (model.syncPreset())
        stripValues.clear();
    if (presetChoice)
        presetChoice->SetSelection(model.getPresetRow());
    refreshTrack();
}

void Drumtrans::onKeyUp(wxCommandEvent&)
{
    const int before = model.getKey();
    model.keyUp();
    // At 0 or 127 the key does not move, and the project stays unmarked.
    if (model.getKey() != before)
        Project::markCurrentChanged();
    showKey();
    syncPreset();
}

void Drumtrans::onKeyDown(wxCommandEvent&)
{
    const int before = model.getKey();
    model.keyDown();
    if (model.getKey() != before)
        Project::markCurrentChanged();
    showKey();
    syncPreset();
}

void Drumtrans::onPresetChosen(wxCommandEvent& event)
{
    applyPreset(event.GetSelection());
}

void Drumtrans::applyPreset(int row)
{
    const int before = model.getKey();
    // Row 0 returns here and leaves the key and weights unchanged.
    if (!model.applyPreset(row))
        return;
    // Choosing the row of the current key replaces only the weights and leaves the project
    // unmarked.
    if (model.getKey() != before)
        Project::markCurrentChanged();
    if (presetChoice)
        presetChoice->SetSelection(row);
    weightsChanged();
    showKey();
}

void Drumtrans::onBandWindow(wxScrollEvent&)
{
    // Both sliders are read on a drag of either one, so the window always combines the current
    // start and width.
    if (startSlider && widthSlider)
        setBandWindow(startSlider->GetValue(), widthSlider->GetValue());
}

void Drumtrans::setBandWindow(int start, int width)
{
    model.setBandWindow(start, width);
    weightsChanged();
}

void Drumtrans::onCalculateWeights(wxCommandEvent&)
{
    calculateWeights();
}

void Drumtrans::calculateWeights()
{
    const Project* project = Project::getCurrent();
    // The ruler gives the visible span in seconds; without a project or a ruler nothing is summed
    // and the weights stay.
    RulerVis* ruler = track ? track->getRuler() : nullptr;
    if (!project || !ruler)
        return;
    double t0 = 0.0;
    double t1 = 0.0;
    ruler->getSpan(t0, t1);
    std::vector<double> sums(DrumStripModel::bandCount, 0.0);
    for (int band = 0; band < DrumStripModel::bandCount; ++band) {
        const std::vector<double>* signal = project->bandAccentSignal(static_cast<unsigned>(band));
        if (!signal)
            continue;
        frameRate = bandAccentFrameRate;
        // Bounded in double first: a span far past the signal is no frame.
        const double frames = static_cast<double>(signal->size());
        // The frame numbers are clamped to 0..frames before the cast. At 100 frames per second and
        // 500 frames, a span of 2.0 to 7.0 s sums frames 200..499, while a span starting at 9 s
        // gives first = end = 500 and sums nothing.
        const long first = static_cast<long>(std::min(frames, std::max(0.0, frameRate * t0)));
        const long end = static_cast<long>(std::min(frames, std::max(0.0, frameRate * t1)));
        for (long frame = first; frame < end; ++frame)
            sums[band] += (*signal)[frame];
    }
    // On false the model's weights are untouched, so the cached strip values stay valid.
    if (!model.calculateWeights(sums)) {
        wxLogMessage(_("Drumtrans: no band has accents in the visible span; the weights stay."));
        return;
    }
    wxLogMessage(_("Drumtrans: new band weights:"));
    for (int band = 0; band < DrumStripModel::bandCount; ++band)
        wxLogMessage(_("Band %d = %f"), band, model.getWeights()[band]);
    weightsChanged();
}

void Drumtrans::onShow(wxCommandEvent&)
{
    setVisible(true);
}

void Drumtrans::onHide(wxCommandEvent&)
{
    setVisible(false);
}

void Drumtrans::setVisible(bool shown)
{
    if (shown != visible)
        Project::markCurrentChanged();
    visible = shown;
    if (menu)
        menu->Check(shown ? ID_Show : ID_Hide, true);
    // The host recomputes its background flag from its layers, and this strip now reports the new
    // visible value.
    if (DrumTrackHost* host = dynamic_cast<DrumTrackHost*>(track))
        host->updateBackgroundShown();
    refreshTrack();
}

// --- drawing -----------------------------------------------------------------

bool Drumtrans::computeStripValues()
{
    const Project* project = Project::getCurrent();
    if (!project)
        return false;
    // A loaded project holds 36 band signals, an analysis 37: a band the
    // project lacks counts as empty, so a reopened strip still draws.
    std::vector<const std::vector<double>*> signals(DrumStripModel::bandCount, nullptr);
    bool anyBand = false;
    for (int band = 0; band < DrumStripModel::bandCount; ++band) {
        signals[band] = project->bandAccentSignal(static_cast<unsigned>(band));
        // At least one band signal must exist; otherwise nothing is cached and the next paint
        // tries again.
        anyBand = anyBand || signals[band];
    }
    if (!anyBand)
        return false;
    frameRate = bandAccentFrameRate;
    stripValues = weightedStrip(signals, model.getWeights());
    normaliseStrip(stripValues);
    // An empty result also counts as a failure, so it is recomputed at the next paint.
    return !stripValues.empty();
}

void Drumtrans::draw(const PaintInfo& info)
{
    drawStrip(info);
}

bool Drumtrans::drawStrip(const PaintInfo& info)
{
    if (!visible)
        return false;
    // The values are computed at the first visible paint and reused until the weights change.
    if (stripValues.empty() && !computeStripValues())
        return false;
    if (!info.dc || !info.hasNoteRange || info.width <= 0 || info.highNote < info.lowNote ||
        !(info.pixelsPerSecond > 0.0))
        return false;
    const int key = model.getKey();
    // The key's row runs from noteToY(key) down to noteToY(key - 1), the next lower note, clamped
    // to the window; a row whose top lies at -4, for example, starts at 0.
    const int top = std::max(noteToY(key, info), 0);
    const int bottom = std::min(noteToY(key - 1, info), info.height);
    // A key outside the shown range lies outside the window.
    if (bottom <= top)
        return true;
    const std::vector<std::uint8_t> levels =
        stripColumnLevels(stripValues, frameMapping(frameRate, info.spanStart, info.pixelsPerSecond), info.width);
    image.resize(info.width, bottom - top);
    paintColumns(image, levels, 0, bottom - top);
    // With its static-data flag set, the wxImage borrows the member's pixel buffer without taking
    // ownership; the bitmap is made at 24 bits per pixel.
    info.dc->DrawBitmap(wxBitmap(wxImage(image.width, image.height, image.pixels.data(), true), 24), 0, top);
    return true;
}

// --- project file ------------------------------------------------------------

void Drumtrans::serialize(std::ostream& out) const
{
    // When beginRecord returns false, nothing more of this record is written here; the callback it
    // receives saves the track through Serialize::saveEach.
    if (!Serialize::beginRecord(this, "Drumtrans", out, [&] { Serialize::saveEach(out, track); }))
        return;
    Serialize::writeRef(track, out);
    Serialize::writeInt(model.getKey(), out);
    Serialize::writeBool(visible, out);
    out.put('\n');
}

void Drumtrans::serialize(std::istream& in)
{
    TrackView* view = readOwnTrack(in, "a drum strip", TrackKind::Midi);
    // Every field is read before any check, so a rejected record still leaves the stream past its
    // fields.
    const int key = Serialize::readInt(in);
    const bool shown = Serialize::readBool(in);
    if (!in || !view)
        return;
    DrumTrackHost* host = dynamic_cast<DrumTrackHost*>(view);
    if (!host) {
        Serialize::reportDamage("a drum strip that is not on a MIDI track");
        return;
    }
    // The key buttons never leave 0..127; another key is no row of the roll.
    if (key < DrumStripModel::lowestKey || key > DrumStripModel::highestKey) {
        Serialize::reportDamage("a drum strip with a key outside 0..127");
        return;
    }
    // Nothing is assigned until every check has passed, so a damaged record leaves the strip
    // without a track.
    track = view;
    model.setKey(key);
    visible = shown;
    if (menu)
        menu->Check(visible ? ID_Show : ID_Hide, true);
    showKey();
    // The group is placed only now, because create built the strip without a track.
    group.place(track);
    host->updateBackgroundShown();
    // The weights are not stored, so they come back from the key's preset; a key without a preset
    // keeps the all-1 weights from the constructor.
    syncPreset();
}

Serializable* Drumtrans::create(std::istream& in)
{
    return Serialize::enterCreated(new Drumtrans(nullptr, 55), in);
}
