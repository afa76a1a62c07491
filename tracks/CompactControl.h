#pragma once
// Panel controls at the small sizes the track panels give them.
//
// GTK 3 themes give every button, slider and text field a minimum height of
// about 34 pixels, whatever size the program asks for; a 65-pixel audio row
// would then show nothing below its name. A compact control drops the
// theme's minimum sizes and paddings for itself alone (its text keeps its
// font; 2 pixels of padding stay left and right of it), so it needs little
// more than its text. Elsewhere it is the control itself.
//
// GTK applies the changed style to a control of a window already on screen
// only at its next frame, so what the control asks for right after creation
// is still the theme's size: give it its size with compactSize.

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
wxSize compactSize(const wxWindow* button, const wxString& text, const wxSize& minimum);
