#include "tracks/CompactControl.h"

#include <wx/window.h>

#include <algorithm>

const char* const compactControlStyle =
    "button, entry { min-height: 0; min-width: 0; padding: 0 2px; }"
    "scale { min-height: 0; min-width: 0; padding: 0; margin: 0; }"
    "scale trough { min-height: 3px; }"
    "scale slider { min-height: 11px; min-width: 11px; margin: -4px 0; }";

wxSize compactSize(const wxWindow* button, const wxString& text, const wxSize& minimum)
{
    const wxSize extent = button->GetTextExtent(text);
    // 2 pixels of padding and 1 of border on each side, 1 of border above and below.
    return wxSize(std::max(minimum.x, extent.x + 6), std::max(minimum.y, extent.y + 2));
}
