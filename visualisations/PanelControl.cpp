#include "visualisations/PanelControl.h"

#include <wx/anybutton.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>

// Without "transition: none" the theme would animate a button from its own
// size to the compact one over a fifth of a second.
const char* const compactControlStyle =
    "button, entry { min-height: 0; min-width: 0; padding: 0 2px; transition: none; }"
    "scale { min-height: 0; min-width: 0; padding: 0; margin: 0; transition: none; }"
    // The thumb stands half over either end of the trough: the scale keeps
    // room for that half inside itself, or at an end the thumb lies half
    // under the next control.
    "scale.horizontal { padding: 0 6px; }"
    "scale.vertical { padding: 6px 0; }"
    "scale trough { min-height: 3px; transition: none; }"
    "scale slider { min-height: 11px; min-width: 11px; margin: -4px 0; transition: none; }";

wxSize compactSize(const wxWindow* control, const wxString& text, const wxSize& minimum)
{
    const wxSize extent = control->GetTextExtent(text);
    // 2 pixels of padding and 1 of border on each side, 1 of border above and below.
    return wxSize(std::max(minimum.x, extent.x + 6), std::max(minimum.y, extent.y + 2));
}

wxSize panelControlSize(const wxWindow* control, const wxSize& given)
{
    wxSize needed;
    if (const auto* button = dynamic_cast<const wxAnyButton*>(control)) {
        needed = compactSize(control, button->GetLabelText(), wxSize(0, 0));
    } else if (dynamic_cast<const wxTextCtrl*>(control)) {
        // Its width is a choice, not a need: the field scrolls its text. Its
        // line is a pixel taller than the extent of the text's glyphs.
        needed = wxSize(given.x > 0 ? 0 : control->GetBestSize().x, compactSize(control, "Mg", wxSize(0, 0)).y + 1);
    } else if (dynamic_cast<const wxSlider*>(control)) {
        // Across, the slider needs its thumb; its length is the program's
        // choice (the toolkit library makes up 100 pixels when none is given).
        const wxSize best = control->GetBestSize();
        if (control->HasFlag(wxSL_VERTICAL))
            needed = wxSize(best.x, given.y > 0 ? 0 : best.y);
        else
            needed = wxSize(given.x > 0 ? 0 : best.x, best.y);
    } else {
        needed = control->GetBestSize();
    }
    return wxSize(std::max(given.x, needed.x), std::max(given.y, needed.y));
}

void fitPanelControl(wxWindow* control)
{
    control->SetMinSize(panelControlSize(control, control->GetMinSize()));
}
