#pragma once
// Controls of the track panels and of the views' groups in them, at the
// small sizes the panels give them.
//
// GTK 3 themes give every button, slider and text field a minimum height of
// about 34 pixels, whatever size the program asks for; a 65-pixel audio row
// would then show nothing below its name, and a control squeezed below the
// minimum is drawn blank or not at all. A compact control drops the theme's
// minimum sizes, paddings and size transitions for itself alone (its text
// keeps its font; 2 pixels of padding stay left and right of it), so it
// needs little more than its text. Elsewhere it is the control itself.
//
// Every panel control is made with newPanelControl, which gives it the size
// it was given where the toolkit can draw it at that size, and else the
// least size the toolkit can draw it at.
//
// GTK applies the changed style to a control of a window already on screen
// only at its next frame, so what a compact button or text field asks for
// right after creation is still the theme's size: their sizes come from
// their texts (compactSize). Sliders report their compact size at once;
// choices and scroll bars, which the style does not reach, keep the theme's.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <utility>

class wxSlider;
class wxWindow;

// The style sheet a compact control applies to its own widget; selectors of
// other kinds of controls match nothing there.
extern const char* const compactControlStyle;

// A compact horizontal slider as GTK draws it in that style: the thumb, 11
// pixels inside the theme's 1-pixel border, travels the trough's inside (the
// slider less its padding and the trough's border at either end) with its
// middle, less a pixel, so its left edge lies at 1 + (width - 15) x the
// value's fraction of the range, truncated.
//
// GTK's own drag of that thumb maps pixels back to values over the trough's
// inside less the whole thumb, shorter than what it draws with: a thumb
// pressed, dragged away and brought back to the pixel it was pressed on came
// back at another value, further from the middle of the range (80 became 88
// on a 67-pixel slider, while the middle maps to itself). A compact slider
// therefore drags its thumb itself, with compactThumbDragValue.
constexpr int compactThumbLength = 13;

// The thumb's left edge, in pixels from the slider's left edge.
int compactThumbStart(int width, int value, int minimum, int maximum);
// True when x (pixels from the slider's left edge) is on the thumb.
bool onCompactThumb(int width, int value, int minimum, int maximum, int x);
// The value a drag of the thumb sets: pressed at pressX with the slider at
// startValue, the pointer now at x. The value moves by the pixels moved since
// the press, at the pixels per step the thumb is drawn with, so the press
// itself and every return to the pressed pixel give startValue back,
// wherever GTK's truncation drew the thumb. Kept within the range.
int compactThumbDragValue(int width, int startValue, int minimum, int maximum, int pressX, int x);

// Has a press on a compact horizontal slider's thumb drag it as above (the
// toolkit gets presses beside the thumb, keys and the wheel), with the scroll
// events the toolkit's drag sends: wxEVT_SCROLL_THUMBTRACK for each new value,
// then wxEVT_SCROLL_THUMBRELEASE and wxEVT_SCROLL_CHANGED on release when the
// value moved on the way.
void dragCompactThumb(wxSlider* slider);
// Other compact controls keep the toolkit's mouse handling.
inline void dragCompactThumb(wxWindow*) {}

template <class Control>
class CompactControl : public Control {
public:
    template <class... Arguments>
    explicit CompactControl(Arguments&&... arguments) : Control(std::forward<Arguments>(arguments)...)
    {
#ifdef __WXGTK3__
        this->GTKApplyCssStyle(compactControlStyle);
        dragCompactThumb(this);
#endif
    }
};

// The size a compact button or text field needs to show text in its font, at
// least minimum: the text, the padding and the theme's 1-pixel border.
wxSize compactSize(const wxWindow* control, const wxString& text, const wxSize& minimum);

// The size a compact control is laid out at: given (the size it was made
// with; -1 for a side left to the toolkit), each side raised to what the
// toolkit needs to draw the control.
wxSize panelControlSize(const wxWindow* control, const wxSize& given);

// Sets the control's minimum size, which its constructor made the size it
// was given, to panelControlSize of it.
void fitPanelControl(wxWindow* control);

// Makes a compact control with the constructor's arguments and gives it its
// minimum size (fitPanelControl).
template <class Control, class... Arguments>
Control* newPanelControl(Arguments&&... arguments)
{
    Control* control = new CompactControl<Control>(std::forward<Arguments>(arguments)...);
    fitPanelControl(control);
    return control;
}
