/*
 * Keeps one slider gesture's starting value from its first scroll event until
 * wxEVT_SCROLL_CHANGED.
 */
#include "tracks/SliderGesture.h"

#include <wx/event.h>

bool SliderGesture::endsAnEdit(float current, float value, const wxScrollEvent& event)
{
    if (!open) {
        open = true;
        start = current;
    }
    if (event.GetEventType() != wxEVT_SCROLL_CHANGED)
        return false;
    open = false;
    return value != start;
}
