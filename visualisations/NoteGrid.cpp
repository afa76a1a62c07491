/*
 * Draws a horizontal line at the top of each shown note row, and adds a "Note grid" submenu to the
 * track's context menu whose radio items switch it on and off. lineYs works out where the lines
 * go; draw strokes them across the full width in a colour that depends on whether a background
 * view is shown. Show and Hide set the flag and repaint the owning track's window. The saved
 * record holds only a reference to the track, which reading takes back.
 */
#include "visualisations/NoteGrid.h"

#include "model/Serialize.h"
#include "visualisations/NoteRows.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/TrackView.h"

#include <wx/dc.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/window.h>

#include <ostream>

NoteGrid::NoteGrid(TrackView* owner) : Visualisation(owner, _("Note grid")) {}

// An attached submenu goes with the track menu's entry (the base takes it out).
NoteGrid::~NoteGrid()
{
    // Otherwise the track's menu owns the submenu.
    if (!isMenuAttached())
        delete menu;
}

std::vector<int> NoteGrid::lineYs(const PaintInfo& info)
{
    std::vector<int> ys;
    const int rows = info.highNote - info.lowNote + 1;
    // Rows get an integer pixel height; with a height of 300 and 128 rows it is 2 and no lines are
    // drawn, with 100 rows it is 3.
    if (!info.hasNoteRange || rows <= 0 || info.height / rows <= 2)
        return ys;
    for (int note = info.lowNote; note <= info.highNote; ++note)
        ys.push_back(noteToY(note, info));
    return ys;
}

void NoteGrid::draw(const PaintInfo& info)
{
    if (!shown || !info.dc)
        return;
    wxDC& dc = *info.dc;
    dc.SetPen(info.backgroundShown ? *wxMEDIUM_GREY_PEN : *wxBLACK_PEN);
    for (int y : lineYs(info))
        dc.DrawLine(0, y, info.width, y);
}

void NoteGrid::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    wxWindow* window = owner->getWindow();
    // Bound on every attach, since the context menu's window handles the items' events.
    window->Bind(wxEVT_MENU, &NoteGrid::onShow, this, ID_Show);
    window->Bind(wxEVT_MENU, &NoteGrid::onHide, this, ID_Hide);
    // The submenu is built once and kept, and onSubmenuDestroyed clears it when the menu that took
    // it is destroyed.
    if (!menu) {
        menu = new wxMenu;
        menu->AppendRadioItem(ID_Show, _("Show"), wxEmptyString);
        menu->AppendRadioItem(ID_Hide, _("Hide"), wxEmptyString);
    }
    menu->Check(shown ? ID_Show : ID_Hide, true);
    appendSubmenu(contextMenu, menu, "Note grid");
}

void NoteGrid::refreshTrack()
{
    if (track)
        track->getWindow()->Refresh(true);
}

void NoteGrid::onShow(wxCommandEvent&)
{
    shown = true;
    refreshTrack();
}

void NoteGrid::onHide(wxCommandEvent&)
{
    shown = false;
    refreshTrack();
}

void NoteGrid::serialize(std::ostream& out) const
{
    if (!Serialize::beginRecord(this, "NoteGrid", out, [&] { Serialize::saveEach(out, track); }))
        return;
    Serialize::writeRef(track, out);
    out.put('\n');
}

void NoteGrid::serialize(std::istream& in)
{
    track = readOwnTrack(in, "a note grid");
}

Serializable* NoteGrid::create(std::istream& in)
{
    return Serialize::enterCreated(new NoteGrid(nullptr), in);
}
