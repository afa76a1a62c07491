#pragma once
// The main window's size and place in the settings store (wxConfig
// "Korbelt"; on Linux the file ~/.Korbelt): the size is read at start, size
// and position are written when the main window closes.

#include <wx/gdicmn.h>

constexpr int defaultWindowWidth = 1024;
constexpr int defaultWindowHeight = 686;

// The stored size, or the defaults for missing keys; a stored value that no
// window could have (not positive, or beyond what X11 allows) also gives the
// default, and a size larger than the screen is cut to the screen.
wxSize readWindowSize();
void writeWindowGeometry(const wxSize& size, const wxPoint& position);

// The checks of readWindowSize on one pair of values.
wxSize sanitizedWindowSize(long width, long height, const wxSize& screen);
