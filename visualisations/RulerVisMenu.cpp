// RulerVis: its submenu in the track's context menu and the modes and levels
// chosen there.
#include "visualisations/RulerVis.h"

#include "model/Project.h"
#include "visualisations/MeterGeneratorDialog.h"
#include "visualisations/TrackView.h"
#include "visualisations/ViewShell.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <array>

namespace {

// The ruler's modes and levels as a save writes them.
std::array<bool, 7> modesOf(const RulerVis& ruler)
{
    return {ruler.isTimeRuler(), ruler.isAbsoluteTime(), ruler.hasManualLevels(), ruler.showsBars(),
            ruler.showsBeats(), ruler.showsTatums(), ruler.showsGrid()};
}

// A mode chosen again (a radio item picked while checked) is no edit.
void countModeChange(const RulerVis& ruler, const std::array<bool, 7>& before)
{
    // All seven flags are compared together, so a command that ends with the flags it started
    // with, such as Absolute time picked on an absolute time ruler, does not mark the project
    // changed.
    if (modesOf(ruler) != before)
        Project::markCurrentChanged();
}

} // namespace

void RulerVis::buildMenu()
{
    // The four radio items are consecutive and so form one group. The mark starts on Absolute
    // time, matching the defaults of timeRuler and absoluteTime.
    menu = new wxMenu;
    menu->AppendRadioItem(ID_AbsoluteTime, _("Absolute time"));
    menu->AppendRadioItem(ID_RelativeTime, _("Relative time"));
    menu->AppendRadioItem(ID_MeterByZoom, _("Meter, levels by zoom"));
    menu->AppendRadioItem(ID_MeterLevels, _("Meter, chosen levels"));
    menu->AppendSeparator();
    menu->AppendCheckItem(ID_Bars, _("Bars"));
    menu->AppendCheckItem(ID_Beats, _("Beats"));
    menu->AppendCheckItem(ID_Tatums, _("Tatums"));
    menu->AppendCheckItem(ID_CustomGrid, _("Custom grid..."));
    menu->Check(ID_AbsoluteTime, true);
}

void RulerVis::checkMenuItem(int id, bool on)
{
    // The menu is null once its context menu is gone, and FindItem skips an id the menu lacks.
    if (menu && menu->FindItem(id))
        menu->Check(id, on);
}

bool RulerVis::isMenuItemChecked(int id) const
{
    return menu && menu->FindItem(id) && menu->IsChecked(id);
}

// Shows the mode flags on the menu, so that the level commands, which read
// the check marks, start from what the ruler shows.
void RulerVis::syncMenuMarks()
{
    // Checking one radio item clears the others in its group, so one call sets the mode mark.
    if (timeRuler)
        checkMenuItem(absoluteTime ? ID_AbsoluteTime : ID_RelativeTime, true);
    else
        checkMenuItem(manualLevels ? ID_MeterLevels : ID_MeterByZoom, true);
    checkMenuItem(ID_Bars, showBars);
    checkMenuItem(ID_Beats, showBeats);
    checkMenuItem(ID_Tatums, showTatums);
    checkMenuItem(ID_CustomGrid, showGrid);
}

// --- modes -------------------------------------------------------------------

void RulerVis::onAbsoluteTime(wxCommandEvent&)
{
    // The flags are taken before the change so that countModeChange can tell whether anything
    // changed.
    const auto before = modesOf(*this);
    absoluteTime = true;
    timeRuler = true;
    countModeChange(*this, before);
    // The span itself is unchanged; propagating it makes every user track and linked ruler redraw
    // in the new mode.
    propagateSpan();
}

void RulerVis::onRelativeTime(wxCommandEvent&)
{
    const auto before = modesOf(*this);
    absoluteTime = false;
    timeRuler = true;
    countModeChange(*this, before);
    propagateSpan();
}

void RulerVis::setMeterRulerByZoom()
{
    const auto before = modesOf(*this);
    timeRuler = false;
    manualLevels = false;
    countModeChange(*this, before);
    // This also runs when a meter analysis arrives, not only from the menu, so it sets the radio
    // mark itself.
    checkMenuItem(ID_MeterByZoom, true);
    propagateSpan();
}

void RulerVis::onMeterByZoom(wxCommandEvent&)
{
    setMeterRulerByZoom();
}

// This is also bound to the Bars, Beats and Tatums items, so ticking a level switches the ruler to
// chosen levels. The levels are read from the check marks, which the menu has already toggled by
// the time the command arrives.
void RulerVis::onMeterLevels(wxCommandEvent&)
{
    const auto before = modesOf(*this);
    timeRuler = false;
    manualLevels = true;
    showBars = isMenuItemChecked(ID_Bars);
    showBeats = isMenuItemChecked(ID_Beats);
    showTatums = isMenuItemChecked(ID_Tatums);
    countModeChange(*this, before);
    checkMenuItem(ID_MeterLevels, true);
    propagateSpan();
}

void RulerVis::onCustomGrid(wxCommandEvent&)
{
    // The Custom grid item toggles before the command arrives, so an unchecked item means the grid
    // was just switched off.
    if (!isMenuItemChecked(ID_CustomGrid)) {
        const auto before = modesOf(*this);
        showGrid = false;
        countModeChange(*this, before);
        propagateSpan();
        return;
    }
    int divisions = 0;
    {
        ViewShell* shell = ViewShell::get();
        // The dialog lives in its own block, so it is destroyed before the grid is generated.
        // ShowModal returns the chosen number of divisions.
        MeterGeneratorDialog dialog(shell ? shell->getParentWindow() : nullptr, 1, "Create custom meter", wxDefaultPosition, wxDefaultSize,
                                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT);
        divisions = dialog.ShowModal();
    }
    // Only the slider's values are answers; anything else (a dialog closed
    // some other way) counts as cancelling, so it cannot ask for a huge grid.
    if (divisions < MeterGeneratorDialog::minDivisions || divisions > MeterGeneratorDialog::maxDivisions) {
        checkMenuItem(ID_CustomGrid, false);
        return;
    }
    // This counts as an edit unconditionally, since a new grid is generated even when one was
    // already shown.
    Project::markCurrentChanged();
    timeRuler = false;
    manualLevels = true;
    showGrid = true;
    checkMenuItem(ID_MeterLevels, true);
    if (Project* project = Project::getCurrent())
        project->generateGrid(MeterLevel::Beats, static_cast<unsigned>(divisions - 1));
    propagateSpan();
}

void RulerVis::attachMenu(TrackView* view, wxMenu* contextMenu)
{
    wxWindow* owner = view->getWindow();
    owner->Bind(wxEVT_MENU, &RulerVis::onAbsoluteTime, this, ID_AbsoluteTime);
    owner->Bind(wxEVT_MENU, &RulerVis::onRelativeTime, this, ID_RelativeTime);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterByZoom, this, ID_MeterByZoom);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_MeterLevels);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_Bars);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_Beats);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_Tatums);
    owner->Bind(wxEVT_MENU, &RulerVis::onCustomGrid, this, ID_CustomGrid);
    // Without a menu the handlers are still bound, but no submenu is added.
    if (menu)
        appendSubmenu(contextMenu, menu, "Ruler");
}
