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

class wxWindow;

// The style sheet a compact control applies to its own widget; selectors of
// other kinds of controls match nothing there.
extern const char* const compactControlStyle;

template <class Control>
class CompactControl : public Control {
public:
    template <class... Arguments>
    explicit CompactControl(Arguments&&... arguments) : Control(std::forward<Arguments>(arguments)...)
    {
#ifdef __WXGTK3__
        this->GTKApplyCssStyle(compactControlStyle);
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
