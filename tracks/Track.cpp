#include "tracks/Track.h"

#include "model/MidiDataTrack.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "tracks/TrackGeometry.h"
#include "tracks/TrackLabel.h"
#include "tracks/VisualisationAddDialog.h"
#include "visualisations/MeterGrid.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/PitchView.h"
#include "visualisations/ViewShell.h"
#include "visualisations/Visualisation.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <ostream>

wxBEGIN_EVENT_TABLE(Track, wxWindow)
    EVT_MOUSE_EVENTS(Track::onMouse)
    EVT_CHAR(Track::onChar)
    EVT_ERASE_BACKGROUND(Track::onEraseBackground)
wxEND_EVENT_TABLE()

namespace {

// Row heights beyond this are not a real window's (the X11 limit).
constexpr int maximumPreferredHeight = 32767;

bool usableScale(int width, double pixelsPerSecond)
{
    return width > 0 && pixelsPerSecond > 0.0 && std::isfinite(pixelsPerSecond);
}

} // namespace

Track::Track(const std::string& trackName) : name(trackName)
{
    // The window paints every pixel itself, through an off-screen buffer.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    ViewShell* shell = ViewShell::get();
    wxWindow* parent = shell ? shell->getParentWindow() : nullptr;
    if (!parent)
        parent = wxWindow::FindWindowById(1);
    // The main window shows the track when it lays out the rows. Hidden
    // before it is made: made shown and hidden at once, each such window in
    // the main window made every later row there slower to make, and a
    // thousand rows took twice as long per row as fifty.
    Hide();
    Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(500, 200), wxSIMPLE_BORDER, _("Track"));

    contextMenu = new wxMenu;
    contextMenu->Append(ID_AddVisualisation, _("Add visualisation..."));
    contextMenu->Append(ID_DeleteTrack, _("Delete track"));
    contextMenu->AppendSeparator();
    Bind(wxEVT_MENU, &Track::onAddVisualisation, this, ID_AddVisualisation);
    Bind(wxEVT_MENU, &Track::onDeleteTrack, this, ID_DeleteTrack);
}

Track::~Track()
{
    for (Visualisation* visualisation : visualisations) {
        wxLogMessage("%s", visualisation->getName());
        visualisation->setHolder(nullptr);
        delete visualisation;
    }
    visualisations.clear();
    if (label) {
        label->destroyControls();
        label->setHolderTrack(nullptr);
    }
    // The visualisations took their entries out; the menu itself is the
    // track's.
    delete contextMenu;
}

void Track::setPreferredHeight(int pixels)
{
    if (pixels != preferredHeight)
        Project::markCurrentChanged();
    preferredHeight = pixels;
}

void Track::setCollapsed(bool on)
{
    if (on != collapsed)
        Project::markCurrentChanged();
    collapsed = on;
    // Expanded to a height kept from before its panel grew, or stored lower.
    growToPanel();
}

void Track::growToPanel()
{
    if (label && !collapsed)
        preferredHeight = std::max(preferredHeight, std::min(label->neededHeight(), maximumPreferredHeight));
}

void Track::setName(const std::string& newName)
{
    if (newName != name)
        Project::markCurrentChanged();
    name = newName;
}

void Track::setLabel(TrackLabel* newLabel)
{
    label = newLabel;
    if (label)
        label->setHolderTrack(this);
}

int Track::getClientHeight() const
{
    return GetClientSize().GetHeight();
}

void Track::takeRulerSpan()
{
    if (ruler)
        ruler->getSpan(spanStart, spanEnd);
}

// --- visualisations ----------------------------------------------------------

void Track::addVisualisation(Visualisation* visualisation, bool append)
{
    if (!visualisation)
        return;
    if (append)
        visualisations.push_back(visualisation);
    else
        visualisations.insert(visualisations.begin(), visualisation);
    visualisation->setHolder(this);
    visualisation->attachMenu(this, contextMenu);
}

void Track::setVisualisations(const std::vector<Visualisation*>& list)
{
    for (Visualisation* visualisation : visualisations)
        if (visualisation->getHolder() == this)
            visualisation->setHolder(nullptr);
    visualisations.clear();
    for (Visualisation* visualisation : list) {
        if (!visualisation)
            continue;
        visualisations.push_back(visualisation);
        visualisation->setHolder(this);
    }
    Refresh(true);
}

void Track::releaseVisualisation(Visualisation* visualisation)
{
    visualisations.erase(std::remove(visualisations.begin(), visualisations.end(), visualisation),
                         visualisations.end());
    // Its menu entry must not outlive its place in the track.
    visualisation->detachMenu();
    if (visualisation->getHolder() == this)
        visualisation->setHolder(nullptr);
}

bool Track::addPanelControl(wxSizer* group)
{
    if (!label || !group)
        return false;
    label->adoptControls(group);
    label->addControl(group);
    growToPanel();
    return true;
}

bool Track::removePanelControl(wxSizer* group)
{
    if (!label || !group || !label->holdsControl(group))
        return false;
    label->removeControl(group);
    // Out of the panel, the group is ours: its windows and the sizer go.
    group->Clear(true);
    delete group;
    return true;
}

void Track::showMeterGrids()
{
    for (Visualisation* visualisation : visualisations)
        if (auto* grid = dynamic_cast<MeterGrid*>(visualisation))
            grid->show();
}

double Track::snapTime(double t) const
{
    if (!ruler || !ruler->getSnap())
        return t;
    return ruler->nearestMark(t);
}

// --- painting ----------------------------------------------------------------

void Track::render(wxDC& dc)
{
    paintBackground(dc);
    onPaint(dc);
    paintOverlay(dc);
}

void Track::paintThroughBuffer()
{
    wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) {
        wxPaintDC dc(this);
        return;
    }
    if (!paintBuffer.IsOk() || paintBuffer.GetWidth() != size.x || paintBuffer.GetHeight() != size.y)
        paintBuffer.Create(size.x, size.y);
    {
        wxMemoryDC buffer(paintBuffer);
        render(buffer);
    }
    wxPaintDC dc(this);
    dc.DrawBitmap(paintBuffer, 0, 0);
    // The buffer never holds the line; it goes onto the window last.
    if (cursorDrawn)
        drawCursorLine(dc);
}

void Track::onPaint(wxDC& dc)
{
    cursorDrawn = false;
    takeRulerSpan();
    GetClientSize(&width, &height);
    if (!ruler)
        return;
    if (!(spanEnd - spanStart > 0.0)) {
        wxLogError("Track::onPaint for track with non-positive span.");
        // Nothing else is drawn, but what the buffer held before must not show.
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    pixelsPerSecond = width / (spanEnd - spanStart);
    paintVisualisations(dc);
    if (spanStart <= cursorTime && cursorTime <= spanEnd) {
        cursorX = static_cast<int>((cursorTime - spanStart) * pixelsPerSecond);
        // The line itself goes onto the window after the buffer (see
        // drawCursorLine), so the buffer keeps the pixels under it.
        cursorDrawn = true;
    }
}

void Track::paintVisualisations(wxDC& dc)
{
    PaintInfo info;
    info.dc = &dc;
    info.width = width;
    info.height = height;
    info.spanStart = spanStart;
    info.spanEnd = spanEnd;
    info.pixelsPerSecond = pixelsPerSecond;
    info.rulerZooming = ruler && ruler->isZooming();
    completePaintInfo(info);
    std::vector<Visualisation*> list = visualisations;
    for (Visualisation* visualisation : list)
        visualisation->draw(info);
}

// The toolkit cannot draw inverted lines on every platform (GTK 3 draws
// nothing), so the line is an inverted copy of the pixel column under it,
// taken from the last paint's buffer. The buffer never holds the line, so
// restoring a column is a plain copy from it.
void Track::drawCursorLine(wxDC& dc)
{
    if (!paintBuffer.IsOk() || cursorX < 0 || cursorX >= paintBuffer.GetWidth())
        return;
    int columnHeight = std::min(height, paintBuffer.GetHeight());
    if (columnHeight <= 0)
        return;
    wxImage column = paintBuffer.GetSubBitmap(wxRect(cursorX, 0, 1, columnHeight)).ConvertToImage();
    unsigned char* pixels = column.GetData();
    for (int i = 0; i < columnHeight * 3; ++i)
        pixels[i] = static_cast<unsigned char>(255 - pixels[i]);
    dc.DrawBitmap(wxBitmap(column), cursorX, 0);
}

void Track::restoreCursorColumn(wxDC& dc)
{
    if (!paintBuffer.IsOk() || cursorX < 0 || cursorX >= paintBuffer.GetWidth())
        return;
    int columnHeight = std::min(height, paintBuffer.GetHeight());
    if (columnHeight <= 0)
        return;
    dc.DrawBitmap(paintBuffer.GetSubBitmap(wxRect(cursorX, 0, 1, columnHeight)), cursorX, 0);
}

// --- play cursor -------------------------------------------------------------

// -1 means no estimate at all (a seek, a click on the ruler). 0 is an
// estimate of no pitch: the views have nothing to show, but the recorder
// needs it to end the note it holds open, or notes run on through silences.
// The recorder works an octave up (440 Hz is its note 57), so it gets 2 x p.
void Track::handOffPitch(double t, double p)
{
    if (p == -1.0 || kind() != TrackKind::Midi)
        return;
    if (p > 0.0) {
        std::vector<Visualisation*> list = visualisations;
        for (Visualisation* visualisation : list)
            if (auto* view = dynamic_cast<PitchView*>(visualisation)) {
                view->addPitch(t, p);
                Refresh(true);
            }
    }
    if (MidiDataTrack* data = getMidiDataTrack())
        data->recordPitch(t, 2.0 * p);
}

void Track::setPlayCursor(double t, double p)
{
    handOffPitch(t, p);
    cursorTime = t;
    if (!ruler)
        return;
    ruler->getSpan(spanStart, spanEnd);

    if (!ruler->isZooming() && ruler->getFollow()) {
        const double spanWidth = spanEnd - spanStart;
        Project* project = Project::getCurrent();
        bool move = false;
        double newStart = spanStart;
        if (project && project->isBarPassed()) {
            const double half = 0.5 * spanWidth;
            const double length = project->getLength();
            if (t <= half)
                newStart = 0.0;
            else if (t < length - half)
                newStart = t - half;
            else
                newStart = length - spanWidth;
            move = true;
        } else if (t < spanStart || t >= spanEnd) {
            newStart = t;
            move = true;
        }
        if (move) {
            // The ruler refuses a span with a negative bound and keeps its own.
            ruler->setSpan(newStart, newStart + spanWidth);
            Refresh(true);
        }
    }

    // The line moves without a repaint; a window not on screen has nothing to
    // move (its next paint draws the line).
    if (!IsShownOnScreen()) {
        cursorDrawn = false;
        return;
    }
    wxClientDC dc(this);
    if (cursorDrawn)
        restoreCursorColumn(dc);
    if (t < spanStart || t > spanEnd || !usableScale(width, pixelsPerSecond)) {
        cursorDrawn = false;
        return;
    }
    cursorX = static_cast<int>((t - spanStart) * pixelsPerSecond);
    cursorDrawn = true;
    drawCursorLine(dc);
}

// --- events ------------------------------------------------------------------

void Track::popupContextMenu(int x, int y)
{
    PopupMenu(contextMenu, x, y);
}

void Track::onMouse(wxMouseEvent& event)
{
    takeRulerSpan();
    if (event.LeftDown() || event.RightDown()) {
        Project* project = Project::getCurrent();
        if (project && ruler)
            project->setActiveTrack(this);
        if (event.RightDown()) {
            // The visualisations never see a right press.
            popupContextMenu(event.GetX(), event.GetY());
            return;
        }
    }
    if (kind() != TrackKind::Ruler && event.LeftIsDown())
        autoScroll(event.GetX(), event.GetY());

    MouseInfo info;
    info.width = width;
    info.height = height;
    info.spanStart = spanStart;
    info.spanEnd = spanEnd;
    info.pixelsPerSecond = pixelsPerSecond;
    info.event = &event;
    // Before the first paint there is no width to turn the pointer into a
    // time; the span start stands in.
    info.time = width > 0 ? mouseTime(event.GetX(), width, spanStart, spanEnd) : spanStart;
    ViewShell* shell = ViewShell::get();
    info.tool = shell ? shell->getTool() : ViewShell::SegmentTool;
    info.x = event.GetX();
    info.y = event.GetY();
    completeMouseInfo(info);
    std::vector<Visualisation*> list = visualisations;
    for (Visualisation* visualisation : list)
        visualisation->onMouse(info);
    event.Skip();
}

void Track::onChar(wxKeyEvent& event)
{
    std::vector<Visualisation*> list = visualisations;
    for (Visualisation* visualisation : list)
        visualisation->onChar(event);
    event.Skip();
}

void Track::onEraseBackground(wxEraseEvent&) {}

void Track::onAddVisualisation(wxCommandEvent&)
{
    VisualisationAddDialog::run(*this);
}

void Track::onDeleteTrack(wxCommandEvent&)
{
    if (kind() == TrackKind::Ruler) {
        wxMessageBox(_("Deletion of ruler tracks not supported yet."), "Message", wxOK | wxCENTRE);
        return;
    }
    if (Project* project = Project::getCurrent())
        project->removeTrack(this);
    if (ruler)
        ruler->removeTrack(this);
    // The command comes from this window's own popup menu, whose frames are
    // still on the stack: the window goes once they have unwound.
    Hide();
    CallAfter([this] { Destroy(); });
}

void Track::autoScroll(int x, int y)
{
    AutoScrollStep step = autoScrollStep(x, width, spanStart, spanEnd, pixelsPerSecond);
    if (!step.scroll)
        return;
    spanStart = step.start;
    spanEnd = step.end;
    if (ruler)
        ruler->setSpan(step.start, step.end);
    if (step.warp)
        WarpPointer(step.warpX, y);
}

// --- project file ------------------------------------------------------------

bool Track::beginTrackRecord(std::ostream& out, const char* token, const char* logText,
                             const Serializable* editor) const
{
    return Serialize::beginRecord(this, token, out, [&] {
        wxLogMessage("%s", wxGetTranslation(logText));
        wxLogMessage(_("oidMap.size() after adding = %i"), static_cast<int>(oidMap.size()));
        Serialize::saveEach(out, label, editor, ruler);
        for (Visualisation* visualisation : visualisations)
            visualisation->serialize(out);
    });
}

void Track::writeRecordStart(std::ostream& out, bool hasEditor, const Serializable* editor) const
{
    Serialize::writeString(name, out);
    Serialize::writeRef(label, out);
    if (hasEditor)
        Serialize::writeRef(editor, out);
    Serialize::writeRef(ruler ? ruler->serialIdentity() : nullptr, out);
    Serialize::writeBool(collapsed, out);
    Serialize::writeInt(preferredHeight, out);
}

void Track::writeRecordVisualisations(std::ostream& out) const
{
    Serialize::writeInt(static_cast<int>(visualisations.size()), out);
    for (Visualisation* visualisation : visualisations)
        Serialize::writeRef(visualisation->serialIdentity(), out);
    out.put('\n');
}

bool Track::readRecordStart(std::istream& in, bool hasEditor, Serializable*& editor)
{
    editor = nullptr;
    name = Serialize::readString(in);
    label = dynamic_cast<TrackLabel*>(Serialize::readRef(in));
    if (!label) {
        Serialize::reportDamage("a track without its control panel");
        return false;
    }
    // Two tracks sharing one panel would both destroy its controls.
    if (label->getHolderTrack() && label->getHolderTrack() != this) {
        label = nullptr;
        Serialize::reportDamage("a control panel used by two tracks");
        return false;
    }
    label->setHolderTrack(this);
    if (hasEditor)
        editor = Serialize::readRef(in);
    ruler = dynamic_cast<RulerVis*>(Serialize::readRef(in));
    if (!ruler) {
        Serialize::reportDamage("a track without its ruler");
        return false;
    }
    collapsed = Serialize::readBool(in);
    preferredHeight = Serialize::readInt(in);
    if (in && (preferredHeight < 0 || preferredHeight > maximumPreferredHeight)) {
        Serialize::reportDamage("a track with an impossible height");
        return false;
    }
    return true;
}

bool Track::readRecordVisualisations(std::istream& in)
{
    int count = Serialize::readInt(in);
    if (count < 0) {
        Serialize::reportDamage("a track with a negative number of visualisations");
        return false;
    }
    for (int i = 0; i < count && in; ++i) {
        Visualisation* visualisation = dynamic_cast<Visualisation*>(Serialize::readRef(in));
        if (!visualisation) {
            Serialize::reportDamage("a track showing something that is not a visualisation");
            return false;
        }
        // The list owns its visualisations: one in two lists, or twice in
        // one, would be freed twice.
        if (visualisation->getHolder() == this) {
            Serialize::reportDamage("a track listing a visualisation twice");
            return false;
        }
        if (visualisation->getHolder()) {
            Serialize::reportDamage("a visualisation shown by two tracks");
            return false;
        }
        visualisations.push_back(visualisation);
        visualisation->setHolder(this);
        visualisation->attachMenu(this, contextMenu);
    }
    return true;
}

Serializable* Track::enterLoaded(Track* track, std::istream& in)
{
    return Serialize::enterCreated(track, in);
}

void Track::discardAfterFailedLoad()
{
    // The panel, the ruler and the visualisations were built by the same load
    // and are discarded on their own. Those discarded before let go of this
    // track (so label and the list hold only live objects); those discarded
    // after must not find it.
    if (label)
        label->setHolderTrack(nullptr);
    label = nullptr;
    ruler = nullptr;
    for (Visualisation* visualisation : visualisations) {
        visualisation->detachMenu();
        visualisation->setHolder(nullptr);
    }
    visualisations.clear();
    Destroy();
}
