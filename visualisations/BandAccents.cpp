/*
 * Paints every band-accent signal as a grey band across the track, through renderBandAccents, into
 * a bitmap that is blitted once per paint. The signals are copied from the current project at the
 * first visible paint and then kept. A Show/Hide submenu and setVisible control the visible flag.
 * setVisible marks the project changed and has the drum track host recompute its background flag.
 * The flag is written to and read back from the project file, together with the track reference.
 */
#include "visualisations/BandAccents.h"

#include "model/Project.h"
#include "model/Serialize.h"
#include "visualisations/AccentColumns.h"
#include "visualisations/DrumTrackHost.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/TrackView.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <ostream>

BandAccents::BandAccents(TrackView* owner)
    : Visualisation(owner, "Band accents"), group(PanelGroup::mainWindow(), _("Band accents"))
{
    menu = new wxMenu;
    menu->AppendRadioItem(ID_Show, _("Show"), wxEmptyString);
    menu->AppendRadioItem(ID_Hide, _("Hide"), wxEmptyString);
    // Show starts checked, to match the visible flag's initial value of true.
    menu->Check(ID_Show, true);
    if (wxWindow* parent = group.getParent())
        group.getSizer()->Add(group.own(new wxStaticText(parent, wxID_ANY, _("No controls"))), 0, 0, 0);
    if (track)
        group.place(track);
}

BandAccents::~BandAccents()
{
    // Unbinds from the window it was last bound on. The weak reference is null if that window is
    // already gone.
    if (menuWindow) {
        menuWindow->Unbind(wxEVT_MENU, &BandAccents::onShow, this, ID_Show);
        menuWindow->Unbind(wxEVT_MENU, &BandAccents::onHide, this, ID_Hide);
    }
    // The submenu is deleted only while it is not attached, and onSubmenuDestroyed nulls the
    // pointer when the menu is destroyed elsewhere.
    if (!isMenuAttached())
        delete menu;
}

void BandAccents::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    if (!owner || !menu)
        return;
    wxWindow* window = owner->getWindow();
    // Handlers are moved only when the window changes, so repeated context menus on one window
    // bind them once.
    if (menuWindow != window) {
        if (menuWindow) {
            menuWindow->Unbind(wxEVT_MENU, &BandAccents::onShow, this, ID_Show);
            menuWindow->Unbind(wxEVT_MENU, &BandAccents::onHide, this, ID_Hide);
        }
        window->Bind(wxEVT_MENU, &BandAccents::onShow, this, ID_Show);
        window->Bind(wxEVT_MENU, &BandAccents::onHide, this, ID_Hide);
        menuWindow = window;
    }
    appendSubmenu(contextMenu, menu, "Band accents");
}

void BandAccents::onShow(wxCommandEvent&)
{
    setVisible(true);
}

void BandAccents::onHide(wxCommandEvent&)
{
    setVisible(false);
}

void BandAccents::setVisible(bool shown)
{
    // The project is marked changed only on a real change, so choosing the item that is already
    // checked leaves it unmarked.
    if (shown != visible)
        Project::markCurrentChanged();
    visible = shown;
    if (menu)
        menu->Check(shown ? ID_Show : ID_Hide, true);
    if (auto* host = dynamic_cast<DrumTrackHost*>(track))
        host->updateBackgroundShown();
    if (track)
        track->getWindow()->Refresh(true);
}

void BandAccents::draw(const PaintInfo& info)
{
    drawAccents(info);
}

bool BandAccents::drawAccents(const PaintInfo& info)
{
    if (!visible)
        return false;
    if (signals.empty()) {
        // Filled once, whether or not a project exists. A project's later meter analysis does not
        // replace these copies.
        signals.resize(accentBandCount);
        if (const Project* project = Project::getCurrent())
            for (unsigned band = 0; band < signals.size(); ++band)
                project->getBandAccent(signals[band], band);
    }
    if (!info.dc || info.width <= 0 || info.height <= 0 || !(info.pixelsPerSecond > 0.0))
        return true;
    renderBandAccents(image, signals, frameMapping(bandAccentFrameRate, info.spanStart, info.pixelsPerSecond),
                      info.width, info.height);
    info.dc->DrawBitmap(wxBitmap(wxImage(image.width, image.height, image.pixels.data(), true), 24), 0, 0);
    return true;
}

void BandAccents::serialize(std::ostream& out) const
{
    if (!Serialize::beginRecord(this, "BandAccents", out, [&] { Serialize::saveEach(out, track); }))
        return;
    Serialize::writeRef(track, out);
    Serialize::writeBool(visible, out);
    out.put('\n');
}

void BandAccents::serialize(std::istream& in)
{
    TrackView* view = readOwnTrack(in, "a band-accent view");
    const bool shown = Serialize::readBool(in);
    // Both fields are read before the stream is checked, so a failure in either leaves the view
    // unchanged.
    if (!in || !view)
        return;
    track = view;
    visible = shown;
    if (menu)
        menu->Check(visible ? ID_Show : ID_Hide, true);
    // Placed here because the factory built the group without a track.
    group.place(track);
    // The MIDI track's record, read before this one, could not know whether
    // the view is shown.
    if (auto* host = dynamic_cast<DrumTrackHost*>(track))
        host->updateBackgroundShown();
}

Serializable* BandAccents::create(std::istream& in)
{
    return Serialize::enterCreated(new BandAccents(nullptr), in);
}
