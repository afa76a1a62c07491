/*
 * Paints one key per note of the owning track's shown range and turns pointer moves into a
 * highlighted note. drawKeys reads the range from the track at each paint and stores it with the
 * width and height. onMotion measures the pointer against those stored values, so nothing is
 * highlighted before the first paint. preview sends the highlighted note through MidiPreview.
 */
#include "tracks/MidiKeyboard.h"

#include "model/MidiDataTrack.h"
#include "tracks/MidiPreview.h"
#include "tracks/MidiTrack.h"
#include "visualisations/NoteRows.h"

#include <wx/dcbuffer.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/log.h>

MidiKeyboard::MidiKeyboard(wxWindow* parent, MidiTrack* owner)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(35, 100), wxBORDER_NONE, _("MidiKeyboard"))
    , track(owner)
{
    // Every pixel is painted (through a buffer): no erase before a paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MidiKeyboard::onPaint, this);
    Bind(wxEVT_SIZE, &MidiKeyboard::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &MidiKeyboard::onLeftDown, this);
    Bind(wxEVT_MOTION, &MidiKeyboard::onMotion, this);
}

int MidiKeyboard::noteAt(int y, int height, int low, int high)
{
    // Example: height 100 and range 48..76 (29 rows). y 50 gives 0.5 x 29 + 48 = 62.5, truncated
    // to 62; y 100 gives 48.
    const float note = static_cast<float>(height - y) / static_cast<float>(height) * static_cast<float>(high - low + 1)
                       + static_cast<float>(low);
    // Far outside the rows the value would not fit an int.
    if (!(note > -1.0e6f && note < 1.0e6f))
        return -1;
    // The byte cast wraps a value beyond -128..127 into that range, so 200 becomes -56; preview
    // then ignores anything below 0.
    return static_cast<signed char>(static_cast<int>(note));
}

void MidiKeyboard::drawKeys(wxDC& dc, int stripWidth, int trackHeight)
{
    // What lies outside the keys (the top pixel row, below the track's
    // height) shows the panel's colour.
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxLIGHT_GREY));
    dc.Clear();
    if (!track)
        return;
    highest = track->getHighNote();
    lowest = track->getLowNote();
    // An inverted range is still stored but draws nothing, and onMotion then ignores the pointer.
    if (highest < lowest) {
        wxLogError("MidiTrackLabel::onPaint: highestPitch < lowestPitch");
        return;
    }
    width = stripWidth;
    height = trackHeight;
    dc.SetPen(*wxBLACK_PEN);
    for (int n = lowest; n <= highest; ++n) {
        // Adding 12 before the second modulo keeps the class in 0..11 for negative notes: -1 gives
        // 11, a white key.
        const int pitchClass = ((n % 12) + 12) % 12;
        if (n == highlighted)
            dc.SetBrush(*wxGREY_BRUSH);
        else if (pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10)
            dc.SetBrush(*wxBLACK_BRUSH);
        else
            dc.SetBrush(*wxWHITE_BRUSH);
        const int y = noteToY(n, height, lowest, highest) + 1;
        dc.DrawRectangle(0, y, width, noteHeight(n, height, lowest, highest) + 1);
        const char* label = n == 48 ? "C3" : n == 60 ? "C4" : n == 72 ? "C5" : n == 84 ? "C6" : nullptr;
        if (label) {
            dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma"));
            dc.DrawText(wxGetTranslation(label), 10, y);
        }
    }
}

void MidiKeyboard::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Without a track the height is 0, and drawKeys only clears.
    drawKeys(dc, GetClientSize().GetWidth(), track ? track->getClientHeight() : 0);
}

void MidiKeyboard::onSize(wxSizeEvent& event)
{
    // The whole strip is repainted at a new size; Skip lets other handlers see the size event too.
    Refresh(true);
    event.Skip();
}

void MidiKeyboard::preview()
{
    MidiDataTrack* data = track ? track->getMidiDataTrack() : nullptr;
    if (!data || highlighted < 0 || highlighted > 127)
        return;
    // The velocity is truncated: volume 0.5 gives 63, and 1.0 gives 127.
    const int velocity = static_cast<int>(data->getVolume() * 127.0f);
    MidiPreview::get().sendNoteOn(static_cast<unsigned char>(data->getChannel()),
                                  static_cast<unsigned char>(velocity), static_cast<unsigned char>(highlighted));
}

void MidiKeyboard::onLeftDown(wxMouseEvent& event)
{
    // The note previewed is the one the last motion event highlighted.
    preview();
    event.Skip();
}

void MidiKeyboard::onMotion(wxMouseEvent& event)
{
    // Before the first paint, or on a track of no height, there are no rows
    // to measure the pointer against.
    if (height <= 0 || highest < lowest)
        return;
    const int note = noteAt(event.GetY(), height, lowest, highest);
    // While the pointer stays on one note nothing happens, so a drag sends one note-on per note
    // entered.
    if (note == highlighted)
        return;
    highlighted = note;
    if (event.LeftIsDown())
        preview();
    Refresh(true);
}
