#include "visualisations/PanelControl.h"

#include <wx/anybutton.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <memory>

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

namespace {

// The pixels the thumb's left edge travels over the whole range.
int compactThumbTravel(int width)
{
    return width - compactThumbLength - 2;
}

} // namespace

int compactThumbStart(int width, int value, int minimum, int maximum)
{
    if (maximum <= minimum)
        return 1;
    const double fraction = static_cast<double>(std::clamp(value, minimum, maximum) - minimum) / (maximum - minimum);
    return 1 + static_cast<int>(std::max(0, compactThumbTravel(width)) * fraction);
}

bool onCompactThumb(int width, int value, int minimum, int maximum, int x)
{
    const int start = compactThumbStart(width, value, minimum, maximum);
    return x >= start && x < start + compactThumbLength;
}

int compactThumbDragValue(int width, int startValue, int minimum, int maximum, int pressX, int x)
{
    const int travel = compactThumbTravel(width);
    if (travel <= 0 || maximum <= minimum)
        return startValue;
    const double steps = static_cast<double>(x - pressX) * (maximum - minimum) / travel;
    const long value = startValue + std::lround(steps);
    return static_cast<int>(std::clamp<long>(value, minimum, maximum));
}

namespace {

// A drag of a compact slider's thumb, from the press to the release.
struct ThumbDrag {
    bool active = false;
    bool moved = false;
    int pressX = 0;
    int startValue = 0;
};

void sendScrollEvent(wxSlider* slider, wxEventType type)
{
    wxScrollEvent event(type, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
    event.SetEventObject(slider);
    slider->HandleWindowEvent(event);
}

} // namespace

void dragCompactThumb(wxSlider* slider)
{
    if (slider->HasFlag(wxSL_VERTICAL) || slider->HasFlag(wxSL_INVERSE))
        return;
    auto drag = std::make_shared<ThumbDrag>();
    // A second press of a double click comes as a double click only.
    auto press = [slider, drag](wxMouseEvent& event) {
        if (drag->active)
            return;
        if (!onCompactThumb(slider->GetSize().x, slider->GetValue(), slider->GetMin(), slider->GetMax(), event.GetX())) {
            event.Skip();
            return;
        }
        // The pointer's events go to the slider until the release, as for
        // the toolkit's own drag: the window system holds them for the window
        // that got the press.
        *drag = ThumbDrag{true, false, event.GetX(), slider->GetValue()};
        // As the toolkit's press would.
        slider->SetFocus();
    };
    slider->Bind(wxEVT_LEFT_DOWN, press);
    slider->Bind(wxEVT_LEFT_DCLICK, press);
    auto finish = [slider, drag] {
        drag->active = false;
        if (!drag->moved)
            return;
        sendScrollEvent(slider, wxEVT_SCROLL_THUMBRELEASE);
        sendScrollEvent(slider, wxEVT_SCROLL_CHANGED);
    };
    slider->Bind(wxEVT_MOTION, [slider, drag, finish](wxMouseEvent& event) {
        if (!drag->active) {
            event.Skip();
            return;
        }
        // A release the slider never heard of ends the drag too.
        if (!event.LeftIsDown()) {
            finish();
            event.Skip();
            return;
        }
        const int value = compactThumbDragValue(slider->GetSize().x, drag->startValue, slider->GetMin(),
                                                slider->GetMax(), drag->pressX, event.GetX());
        if (value == slider->GetValue())
            return;
        slider->SetValue(value);
        drag->moved = true;
        sendScrollEvent(slider, wxEVT_SCROLL_THUMBTRACK);
    });
    slider->Bind(wxEVT_LEFT_UP, [drag, finish](wxMouseEvent& event) {
        if (!drag->active) {
            event.Skip();
            return;
        }
        finish();
    });
}
