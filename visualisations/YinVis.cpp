/*
 * Holds the live pitch estimates and draws them: build makes the submenu and, when the panel group
 * has a parent window, the threshold slider and the "on", "notes" and "clear" controls, each bound
 * to this view's handlers. Showing or hiding, from the menu or the "on" toggle, sets the flag that
 * both addPitch and drawCurve check and switches the transport's pitch detection. addPitch fills
 * the fixed frame array, and drawCurve joins neighbouring frames of the visible span into a green
 * line. The menu handlers are bound on the owner's window, held as a weak reference so the
 * destructor and a later attach can unbind them.
 */
#include "visualisations/YinVis.h"

#include "model/MidiDataTrack.h"
#include "model/Serialize.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/PanelControl.h"
#include "visualisations/PitchCurve.h"
#include "visualisations/TrackView.h"
#include "visualisations/Transport.h"
#include "visualisations/ViewShell.h"

#include <wx/button.h>
#include <wx/dc.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <ostream>

namespace {

// Null when there is no view shell, so every caller checks the result before use.
Transport* transport()
{
    ViewShell* shell = ViewShell::get();
    return shell ? shell->getTransport() : nullptr;
}

} // namespace

// Delegates to the loading constructor and only adds the error log, so a missing track is reported
// for views made directly but not for views made by the file factory.
YinVis::YinVis(TrackView* owner) : YinVis(owner, Loading{})
{
    if (!owner)
        wxLogError("%s", _("Yinvis label creation failed."));
}

// Without a track the group is not placed; the file reader places it once the record names the
// track.
YinVis::YinVis(TrackView* owner, Loading)
    : Visualisation(owner, _("Yinvis")), group(PanelGroup::mainWindow(), _("Yinvis")),
      frames(pitchFrameCount, 0.0f)
{
    build();
    if (track)
        group.place(track);
}

YinVis::~YinVis()
{
    // menuWindow is a weak reference: a window already destroyed reads as null and is not touched.
    if (menuWindow) {
        menuWindow->Unbind(wxEVT_MENU, &YinVis::onShow, this, ID_Show);
        menuWindow->Unbind(wxEVT_MENU, &YinVis::onHide, this, ID_Hide);
    }
    // While a context menu holds the submenu it is left to that menu; onSubmenuDestroyed nulls the
    // pointer when it goes.
    if (!isMenuAttached())
        delete menu;
}

void YinVis::build()
{
    // The submenu is made even when no controls can be, so attachMenu works for a view without a
    // panel parent.
    menu = new wxMenu;
    menu->AppendRadioItem(ID_Show, _("Show"), wxEmptyString);
    menu->AppendRadioItem(ID_Hide, _("Hide"), wxEmptyString);

    wxWindow* parent = group.getParent();
    // With no parent window no controls exist and their getters stay null.
    if (!parent)
        return;
    auto* thresholdRow = new wxBoxSizer(wxHORIZONTAL);
    thresholdRow->Add(group.own(new wxStaticText(parent, wxID_ANY, _("threshold"), wxDefaultPosition,
                                                 wxDefaultSize, 0, "staticText")),
                      0, 0, 0);
    // Position 25 stands for the sequencer's own starting threshold, 0.5.
    thresholdSlider = group.own(newPanelControl<wxSlider>(parent, wxID_ANY, 25, 0, 50, wxDefaultPosition,
                                                          wxSize(25, 15), wxSL_HORIZONTAL, wxDefaultValidator,
                                                          "slider"));
    // Both events are bound so the threshold follows the thumb while dragging as well as on
    // release.
    thresholdSlider->Bind(wxEVT_SCROLL_CHANGED, &YinVis::onThreshold, this);
    thresholdSlider->Bind(wxEVT_SCROLL_THUMBTRACK, &YinVis::onThreshold, this);
    thresholdRow->Add(thresholdSlider, 1, 0, 0);
    group.getSizer()->Add(thresholdRow, 0, wxEXPAND, 0);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    onButton = group.own(newPanelControl<wxToggleButton>(parent, wxID_ANY, _("on"), wxDefaultPosition, wxSize(20, 15),
                                                         wxBU_EXACTFIT, wxDefaultValidator, "check"));
    onButton->Bind(wxEVT_TOGGLEBUTTON, &YinVis::onOnButton, this);
    notesButton = group.own(newPanelControl<wxToggleButton>(parent, wxID_ANY, _("notes"), wxDefaultPosition,
                                                            wxSize(35, 15), wxBU_EXACTFIT, wxDefaultValidator,
                                                            "check"));
    notesButton->Bind(wxEVT_TOGGLEBUTTON, &YinVis::onNotesButton, this);
    clearButton = group.own(newPanelControl<wxButton>(parent, wxID_ANY, _("clear"), wxDefaultPosition, wxSize(30, 15),
                                                      wxBU_EXACTFIT, wxDefaultValidator, "button"));
    clearButton->Bind(wxEVT_BUTTON, &YinVis::onClear, this);
    for (wxWindow* control : {static_cast<wxWindow*>(onButton), static_cast<wxWindow*>(notesButton),
                              static_cast<wxWindow*>(clearButton)})
        buttonRow->Add(control, 0, 0, 0);
    group.getSizer()->Add(buttonRow, 0, wxEXPAND, 0);
}

MidiDataTrack* YinVis::getDataTrack() const
{
    // Asked each time: a loaded view's record may come before its track has
    // its data.
    return track ? track->getMidiDataTrack() : nullptr;
}

void YinVis::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    if (!owner || !menu)
        return;
    wxWindow* window = owner->getWindow();
    // Rebinding only when the window changes keeps one binding per window; binding on every attach
    // would run each handler more than once.
    if (menuWindow != window) {
        if (menuWindow) {
            menuWindow->Unbind(wxEVT_MENU, &YinVis::onShow, this, ID_Show);
            menuWindow->Unbind(wxEVT_MENU, &YinVis::onHide, this, ID_Hide);
        }
        window->Bind(wxEVT_MENU, &YinVis::onShow, this, ID_Show);
        window->Bind(wxEVT_MENU, &YinVis::onHide, this, ID_Hide);
        menuWindow = window;
    }
    appendSubmenu(contextMenu, menu, "Yinvis");
}

void YinVis::refreshTrack()
{
    if (track)
        track->getWindow()->Refresh(true);
}

void YinVis::setVisible(bool shown)
{
    visible = shown;
    if (Transport* playback = transport())
        playback->setPitchDetection(visible);
    refreshTrack();
}

void YinVis::clear()
{
    // Keeps the array's size; only the values go back to zero before the repaint.
    std::fill(frames.begin(), frames.end(), 0.0f);
    refreshTrack();
}

void YinVis::onShow(wxCommandEvent&)
{
    setVisible(true);
}

void YinVis::onHide(wxCommandEvent&)
{
    setVisible(false);
}

void YinVis::onOnButton(wxCommandEvent& event)
{
    setVisible(event.IsChecked());
}

void YinVis::onNotesButton(wxCommandEvent& event)
{
    if (MidiDataTrack* data = getDataTrack())
        data->setRecording(event.IsChecked());
}

void YinVis::onThreshold(wxScrollEvent& event)
{
    if (Transport* playback = transport())
        playback->setYinThreshold(yinThresholdForSlider(event.GetPosition()));
}

void YinVis::onClear(wxCommandEvent&)
{
    clear();
}

void YinVis::addPitch(double seconds, double hertz)
{
    // Written as !(hertz > 0.0) so a NaN estimate is rejected too.
    if (!visible || !(hertz > 0.0))
        return;
    const int k = pitchFrameIndex(seconds);
    // Past 1200 s there is no frame to keep it in; the recorder still gets
    // the estimate from the track.
    if (!pitchFramesFit(k))
        return;
    // One estimate sets two frames, k and k + 1, to the same value, twice the hertz.
    frames[k] = frames[k + 1] = static_cast<float>(2.0 * hertz);
}

void YinVis::draw(const PaintInfo& info)
{
    drawCurve(info);
}

bool YinVis::drawCurve(const PaintInfo& info)
{
    if (!visible)
        return false;
    if (!info.dc || !info.hasNoteRange || info.highNote < info.lowNote || info.height <= 0)
        return true;
    // The frames drawn run from trunc(spanStart × rate) up to trunc(spanEnd × rate + 1),
    // exclusive, so the frame at spanEnd itself is included.
    const int first = static_cast<int>(info.spanStart * pitchFramesPerSecond);
    const double end = info.spanEnd * pitchFramesPerSecond + 1.0;
    // A span reaching the end of the array draws no curve at all.
    if (!(end < pitchFrameCount))
        return true;
    const int last = static_cast<int>(end);
    // A span starting before time 0 gives a negative first and draws no curve at all rather than a
    // clipped one.
    if (first < 0 || first >= last)
        return true;
    // x is the frame's time after spanStart in pixels; y places the frame's note within the
    // track's low..high note range.
    const auto point = [&](int k) {
        const int x = static_cast<int>((k / pitchFramesPerSecond - info.spanStart) * info.pixelsPerSecond);
        return wxPoint(x, pitchCurveY(pitchFrameNote(frames[k]), info.height, info.lowNote, info.highNote));
    };
    wxDC& dc = *info.dc;
    wxPen pen(wxColour(0, 255, 0), 3, wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_ROUND);
    dc.SetPen(pen);
    // Starting at 1 keeps k - 1 inside the array; a segment is drawn only where pitchFramesJoined
    // accepts the pair of frames.
    for (int k = std::max(first, 1); k < last; ++k)
        if (pitchFramesJoined(frames[k - 1], frames[k]))
            dc.DrawLine(point(k - 1), point(k));
    return true;
}

void YinVis::serialize(std::ostream& out) const
{
    // When beginRecord returns false nothing more is written; the lambda given to it saves the
    // track.
    if (!Serialize::beginRecord(this, "YinVis", out, [&] { Serialize::saveEach(out, track); }))
        return;
    Serialize::writeRef(track, out);
    out.put('\n');
}

void YinVis::serialize(std::istream& in)
{
    // The view records into its track's MIDI data: only MIDI tracks have it.
    TrackView* view = readOwnTrack(in, "a live pitch view", TrackKind::Midi);
    // A failed read or a track that is not MIDI leaves the view without a track and its group
    // unplaced.
    if (!in || !view)
        return;
    track = view;
    group.place(track);
}

Serializable* YinVis::create(std::istream& in)
{
    // The loading constructor skips the missing-track error, since enterCreated reads the record
    // that names the track.
    return Serialize::enterCreated(new YinVis(nullptr, Loading{}), in);
}
