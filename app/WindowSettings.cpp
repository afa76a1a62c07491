/*
 * Stores the main window's size and position in a wxConfig opened afresh for each call.
 * readWindowSize falls back to the defaults for missing keys, then sanitizedWindowSize replaces
 * impossible sides and caps each side by the first display's size.
 */
#include "app/WindowSettings.h"

#include <wx/config.h>
#include <wx/display.h>

#include <algorithm>
#include <memory>

namespace {
// X11 cannot make windows larger than this.
constexpr long largestWindowSide = 32767;

std::unique_ptr<wxConfig> openSettings()
{
    // The application name and the keys are not translated: a catalogue
    // would move the settings.
    return std::make_unique<wxConfig>("Korbelt", wxEmptyString, wxEmptyString, wxEmptyString,
                                      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

// A side outside 1..32767 takes the fallback, and then a known screen side caps it; a screen side
// of 0, as when no display is found, leaves it uncapped. Width 40000 on a 1920 screen gives 1024.
long sanitizedSide(long value, long fallback, int screen)
{
    if (value <= 0 || value > largestWindowSide)
        value = fallback;
    if (screen > 0)
        value = std::min<long>(value, screen);
    return value;
}
} // namespace

wxSize sanitizedWindowSize(long width, long height, const wxSize& screen)
{
    return wxSize(static_cast<int>(sanitizedSide(width, defaultWindowWidth, screen.x)),
                  static_cast<int>(sanitizedSide(height, defaultWindowHeight, screen.y)));
}

wxSize readWindowSize()
{
    auto settings = openSettings();
    long width = defaultWindowWidth;
    long height = defaultWindowHeight;
    // A value that is not a number reads as missing.
    if (!settings->Read("/window/width", &width))
        width = defaultWindowWidth;
    if (!settings->Read("/window/height", &height))
        height = defaultWindowHeight;
    wxSize screen;
    if (wxDisplay::GetCount() > 0)
        screen = wxDisplay(0u).GetGeometry().GetSize();
    return sanitizedWindowSize(width, height, screen);
}

void writeWindowGeometry(const wxSize& size, const wxPoint& position)
{
    auto settings = openSettings();
    settings->Write("/window/width", static_cast<long>(size.x));
    settings->Write("/window/height", static_cast<long>(size.y));
    settings->Write("/window/x", static_cast<long>(position.x));
    settings->Write("/window/y", static_cast<long>(position.y));
    // Flush pushes the four values to the store at once.
    settings->Flush();
}
