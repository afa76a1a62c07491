/*
 * Draws dotted vertical lines at the x positions the track's ruler reported for its last paint,
 * and lets the user toggle them from a radio submenu. setShown is the only place the shown flag
 * changes. The menu handlers, show and hide all go through it, and it repaints the track window
 * and moves the submenu's radio mark to match. The submenu is created on the first attachMenu and
 * reused after that. A save writes only the track reference, so a loaded grid keeps the default
 * shown state.
 */
#include "visualisations/MeterGrid.h"

#include "model/Serialize.h"
#include "visualisations/MeterMarks.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/RulerVis.h"
#include "visualisations/TrackView.h"

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/window.h>

#include <ostream>

MeterGrid::MeterGrid(TrackView* owner) : Visualisation(owner, "Meter grid") {}

// An attached submenu goes with the track menu's entry (the base takes it out).
MeterGrid::~MeterGrid()
{
    // Once attached, the menu belongs to the track's context menu, so only a menu never handed
    // over is deleted here.
    if (!isMenuAttached())
        delete menu;
}

std::vector<int> MeterGrid::lineXs(const MeterMarks& marks)
{
    std::vector<int> xs;
    // The lists are joined in this order without sorting or removing duplicates, so a pixel column
    // marked by two levels appears twice.
    for (const std::vector<int>* list : {&marks.tickX, &marks.barX, &marks.beatX, &marks.tatumX, &marks.gridX})
        xs.insert(xs.end(), list->begin(), list->end());
    return xs;
}

void MeterGrid::draw(const PaintInfo& info)
{
    if (!shown || !info.dc || !track || !track->getRuler())
        return;
    // The ruler's own pixel positions of its last paint: the same marks the
    // snapping uses.
    MeterMarks marks;
    track->getRuler()->getMeterMarks(marks);
    wxDC& dc = *info.dc;
    // The lines are light grey when a background is shown and black otherwise.
    const wxColour colour = info.backgroundShown ? wxColour(192, 192, 192) : wxColour(0, 0, 0);
    dc.SetPen(*wxThePenList->FindOrCreatePen(colour, 1, wxPENSTYLE_DOT));
    for (int x : lineXs(marks))
        dc.DrawLine(x, 0, x, info.height);
}

void MeterGrid::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    wxWindow* window = owner->getWindow();
    window->Bind(wxEVT_MENU, &MeterGrid::onShow, this, ID_Show);
    window->Bind(wxEVT_MENU, &MeterGrid::onHide, this, ID_Hide);
    if (!menu) {
        menu = new wxMenu;
        menu->AppendRadioItem(ID_Show, _("Show"), wxEmptyString);
        menu->AppendRadioItem(ID_Hide, _("Hide"), wxEmptyString);
    }
    // The radio mark is set again on each attach, because the flag may have changed while the menu
    // was detached.
    menu->Check(shown ? ID_Show : ID_Hide, true);
    appendSubmenu(contextMenu, menu, "Meter grid");
}

void MeterGrid::setShown(bool on)
{
    shown = on;
    if (track)
        track->getWindow()->Refresh(true);
    if (menu)
        menu->Check(on ? ID_Show : ID_Hide, true);
}

void MeterGrid::show()
{
    setShown(true);
}

void MeterGrid::hide()
{
    setShown(false);
}

void MeterGrid::onShow(wxCommandEvent&)
{
    setShown(true);
}

void MeterGrid::onHide(wxCommandEvent&)
{
    setShown(false);
}

void MeterGrid::serialize(std::ostream& out) const
{
    // When beginRecord returns false nothing more is written; the lambda gives it the track to
    // save through Serialize::saveEach.
    if (!Serialize::beginRecord(this, "MeterGrid", out, [&] { Serialize::saveEach(out, track); }))
        return;
    Serialize::writeRef(track, out);
    out.put('\n');
}

void MeterGrid::serialize(std::istream& in)
{
    // Only the track is read back; shown keeps its default of true.
    track = readOwnTrack(in, "a meter grid");
}

Serializable* MeterGrid::create(std::istream& in)
{
    // The grid is built without a track, and reading the record sets it.
    return Serialize::enterCreated(new MeterGrid(nullptr), in);
}
