#include "visualisations/RulerVis.h"

#include "app/MainFrame.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "playback/Sequencer.h"
#include "tracks/MouseInfo.h"
#include "tracks/PaintInfo.h"
#include "tracks/Track.h"
#include "visualisations/MeterGeneratorDialog.h"
#include "visualisations/RulerDrag.h"
#include "visualisations/RulerScale.h"

#include <wx/dc.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

int RulerVis::dragAnchorX = 0;
int RulerVis::dragAnchorY = 0;
bool RulerVis::skipNextMotion = false;

namespace {

// A span the ruler can hold: both bounds finite and not negative. A not-a-
// number bound would also defeat the equality test that ends a synchronised
// pair's propagation.
bool usableSpan(double start, double end)
{
    return std::isfinite(start) && std::isfinite(end) && start >= 0.0 && end >= 0.0;
}

void logFishySpan()
{
    wxLogMessage("fishy setspan request, ignoring...");
}

// Pens of the meter levels: one pixel wide and solid.
const wxColour barColour(0, 0, 0);
const wxColour beatColour(100, 100, 100);
const wxColour tatumColour(255, 0, 0);

} // namespace

RulerVis::RulerVis(Track* owner) : Visualisation(owner, "Ruler")
{
    buildMenu();
    if (owner)
        connectCaptureLost();
}

RulerVis::~RulerVis()
{
    releaseCapture();
    // Once attached, the submenu belongs to the track's context menu and goes
    // with the entry that the base class takes out.
    if (!isMenuAttached())
        delete menu;
}

void RulerVis::buildMenu()
{
    menu = new wxMenu;
    menu->AppendRadioItem(ID_AbsoluteTime, _("Absolute time"));
    menu->AppendRadioItem(ID_RelativeTime, _("Relative time"));
    menu->AppendRadioItem(ID_MeterByZoom, _("Meter, levels by zoom"));
    menu->AppendRadioItem(ID_MeterLevels, _("Meter, chosen levels"));
    menu->AppendSeparator();
    menu->AppendCheckItem(ID_Bars, _("Bars"));
    menu->AppendCheckItem(ID_Beats, _("Beats"));
    menu->AppendCheckItem(ID_Tatums, _("Tatums"));
    menu->AppendCheckItem(ID_CustomGrid, _("Custom grid..."));
    menu->Check(ID_AbsoluteTime, true);
}

void RulerVis::checkMenuItem(int id, bool on)
{
    if (menu && menu->FindItem(id))
        menu->Check(id, on);
}

bool RulerVis::isMenuItemChecked(int id) const
{
    return menu && menu->FindItem(id) && menu->IsChecked(id);
}

// Shows the mode flags on the menu, so that the level commands, which read
// the check marks, start from what the ruler shows.
void RulerVis::syncMenuMarks()
{
    if (timeRuler)
        checkMenuItem(absoluteTime ? ID_AbsoluteTime : ID_RelativeTime, true);
    else
        checkMenuItem(manualLevels ? ID_MeterLevels : ID_MeterByZoom, true);
    checkMenuItem(ID_Bars, showBars);
    checkMenuItem(ID_Beats, showBeats);
    checkMenuItem(ID_Tatums, showTatums);
    checkMenuItem(ID_CustomGrid, showGrid);
}

void RulerVis::connectCaptureLost()
{
    track->Bind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
}

// --- span --------------------------------------------------------------------

void RulerVis::getSpan(double& start, double& end) const
{
    start = spanStart;
    end = spanEnd;
}

void RulerVis::setSpan(double start, double end)
{
    if (!usableSpan(start, end)) {
        logFishySpan();
        return;
    }
    spanStart = start;
    spanEnd = end;
    propagateSpan();
}

void RulerVis::setSpanStart(double start)
{
    double end = spanEnd + (start - spanStart);
    if (!usableSpan(start, end)) {
        logFishySpan();
        return;
    }
    spanEnd = end;
    spanStart = start;
    propagateSpan();
}

void RulerVis::copySpanTo(RulerVis* target)
{
    target->spanStart = spanStart;
    target->spanEnd = spanEnd;
    target->propagateSpan();
}

void RulerVis::propagateSpan()
{
    for (size_t i = 0; i < userTracks.size(); ++i)
        userTracks[i]->Refresh(true);
    // Down the links unconditionally (they form no cycle), depth first.
    for (size_t i = 0; i < linkedRulers.size(); ++i) {
        if (!usableSpan(spanStart, spanEnd)) {
            logFishySpan();
            continue;
        }
        copySpanTo(linkedRulers[i]);
    }
    // Back up to the partner only while its span differs: this ends the round
    // trip of a synchronised pair.
    if (syncPartner) {
        if (syncPartner->spanStart == spanStart && syncPartner->spanEnd == spanEnd)
            return;
        if (!usableSpan(spanStart, spanEnd)) {
            logFishySpan();
            return;
        }
        copySpanTo(syncPartner);
    }
}

// --- user tracks and links ---------------------------------------------------

void RulerVis::addTrack(ProjectTrack* projectTrack)
{
    Track* window = dynamic_cast<Track*>(projectTrack);
    if (!window) {
        wxLogError("RulerVis::addTrack: not a track window. Shouldn't happen.");
        return;
    }
    addTrack(window);
}

void RulerVis::addTrack(Track* window)
{
    userTracks.push_back(window);
}

void RulerVis::removeTrack(Track* window)
{
    userTracks.erase(std::remove(userTracks.begin(), userTracks.end(), window), userTracks.end());
}

bool RulerVis::reaches(const RulerVis* other) const
{
    std::set<const RulerVis*> visited;
    std::vector<const RulerVis*> pending(linkedRulers.begin(), linkedRulers.end());
    while (!pending.empty()) {
        const RulerVis* next = pending.back();
        pending.pop_back();
        if (next == other)
            return true;
        if (!visited.insert(next).second)
            continue;
        pending.insert(pending.end(), next->linkedRulers.begin(), next->linkedRulers.end());
    }
    return false;
}

bool RulerVis::linkRuler(RulerVis* other)
{
    if (!other || other == this || other->reaches(this)) {
        wxLogError(_("RulerVis::linkRuler: these rulers are already synchronised the other way round."));
        return false;
    }
    linkedRulers.push_back(other);
    if (usableSpan(spanStart, spanEnd)) {
        other->spanStart = spanStart;
        other->spanEnd = spanEnd;
        other->propagateSpan();
    } else {
        logFishySpan();
    }
    other->propagateSpan();
    return true;
}

void RulerVis::unlinkRuler(RulerVis* other)
{
    linkedRulers.erase(std::remove(linkedRulers.begin(), linkedRulers.end(), other), linkedRulers.end());
}

// --- snap search -------------------------------------------------------------

double RulerVis::findNearest(const std::vector<double>& times, double t)
{
    return ::findNearest(times, t);
}

double RulerVis::nearestMark(double t) const
{
    if (timeRuler) {
        double nearest = findNearest(marks.tickTimes, t);
        return nearest == -1.0 ? t : nearest;
    }
    return nearestOf({&marks.barTimes, &marks.beatTimes, &marks.tatumTimes, &marks.gridTimes}, t);
}

// --- drawing -----------------------------------------------------------------

void RulerVis::draw(const PaintInfo& info)
{
    marks.clear();
    if (!info.dc)
        return;
    if (timeRuler)
        drawTimeRuler(info);
    else
        drawMeterMarks(info);
}

// The ticks and labels use the pen, font and text colour the ruler track's
// paint leaves in the drawing context.
void RulerVis::drawTimeRuler(const PaintInfo& info)
{
    wxDC& dc = *info.dc;
    const double spanWidth = info.spanEnd - info.spanStart;
    const int h = info.height;
    TickSteps steps = chooseTickSteps(spanWidth, info.width);
    minorStep = steps.minor;
    majorStep = steps.major;

    for (const RulerTick& tick :
         rulerTicks(info.spanStart, spanWidth, info.width, info.pixelsPerSecond, minorStep, absoluteTime)) {
        dc.DrawLine(tick.x, h, tick.x, static_cast<int>(h / 1.5));
        marks.tickX.push_back(tick.x);
        marks.tickTimes.push_back(tick.time);
    }
    for (const RulerTick& tick :
         rulerTicks(info.spanStart, spanWidth, info.width, info.pixelsPerSecond, majorStep, absoluteTime)) {
        dc.DrawLine(tick.x, h, tick.x, static_cast<int>(h * 0.5));
        marks.tickX.push_back(tick.x);
        marks.tickTimes.push_back(tick.time);
        wxString text = formatTimeLabel(tick.label, majorStep);
        wxCoord textWidth = 0;
        wxCoord textHeight = 0;
        dc.GetTextExtent(text, &textWidth, &textHeight);
        dc.DrawText(text, tick.x - textWidth / 2, 0);
    }
}

void RulerVis::drawMeterMarks(const PaintInfo& info)
{
    Project* project = Project::getCurrent();
    if (!project)
        return;
    wxDC& dc = *info.dc;
    const double spanWidth = info.spanEnd - info.spanStart;
    const int h = info.height;
    MeterLevels levels = meterLevels(manualLevels, showBars, showBeats, showTatums, showGrid, spanWidth);

    // At most one line per pixel column and level: a dense meter (thousands
    // of marks per pixel when zoomed out) would otherwise cost one drawing
    // call per mark. The times stay complete for the snap search.
    std::vector<char> taken;
    auto drawLevel = [&](MeterLevel level, const wxColour& colour, int length, std::vector<double>& times,
                         std::vector<int>& xs) {
        times = project->getMeter(level, info.spanStart, info.spanEnd);
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        taken.assign(static_cast<std::size_t>(std::max(info.width, 0)) + 1, 0);
        for (double time : times) {
            int x = timeToX(time, info.spanStart, info.pixelsPerSecond);
            if (x >= 0 && x < static_cast<int>(taken.size())) {
                if (taken[static_cast<std::size_t>(x)])
                    continue;
                taken[static_cast<std::size_t>(x)] = 1;
            }
            dc.DrawLine(x, h - length, x, h);
            xs.push_back(x);
        }
    };
    if (levels.bars)
        drawLevel(MeterLevel::Bars, barColour, 15, marks.barTimes, marks.barX);
    if (levels.beats)
        drawLevel(MeterLevel::Beats, beatColour, 10, marks.beatTimes, marks.beatX);
    if (levels.tatums)
        drawLevel(MeterLevel::Tatums, tatumColour, 5, marks.tatumTimes, marks.tatumX);
    if (levels.grid)
        drawLevel(MeterLevel::Grid, tatumColour, 5, marks.gridTimes, marks.gridX);
}

// --- modes -------------------------------------------------------------------

void RulerVis::onAbsoluteTime(wxCommandEvent&)
{
    absoluteTime = true;
    timeRuler = true;
    propagateSpan();
}

void RulerVis::onRelativeTime(wxCommandEvent&)
{
    absoluteTime = false;
    timeRuler = true;
    propagateSpan();
}

void RulerVis::setMeterRulerByZoom()
{
    timeRuler = false;
    manualLevels = false;
    checkMenuItem(ID_MeterByZoom, true);
    propagateSpan();
}

void RulerVis::onMeterByZoom(wxCommandEvent&)
{
    setMeterRulerByZoom();
}

void RulerVis::onMeterLevels(wxCommandEvent&)
{
    timeRuler = false;
    manualLevels = true;
    showBars = isMenuItemChecked(ID_Bars);
    showBeats = isMenuItemChecked(ID_Beats);
    showTatums = isMenuItemChecked(ID_Tatums);
    checkMenuItem(ID_MeterLevels, true);
    propagateSpan();
}

void RulerVis::onCustomGrid(wxCommandEvent&)
{
    if (!isMenuItemChecked(ID_CustomGrid)) {
        showGrid = false;
        propagateSpan();
        return;
    }
    int divisions = 0;
    {
        MeterGeneratorDialog dialog(MainFrame::get(), 1, "Create custom meter", wxDefaultPosition, wxDefaultSize,
                                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxDIALOG_NO_PARENT);
        divisions = dialog.ShowModal();
    }
    // Only the slider's values are answers; anything else (a dialog closed
    // some other way) counts as cancelling, so it cannot ask for a huge grid.
    if (divisions < MeterGeneratorDialog::minDivisions || divisions > MeterGeneratorDialog::maxDivisions) {
        checkMenuItem(ID_CustomGrid, false);
        return;
    }
    timeRuler = false;
    manualLevels = true;
    showGrid = true;
    checkMenuItem(ID_MeterLevels, true);
    if (Project* project = Project::getCurrent())
        project->generateGrid(MeterLevel::Beats, static_cast<unsigned>(divisions - 1));
    propagateSpan();
}

void RulerVis::attachMenu(Track* owner, wxMenu* contextMenu)
{
    owner->Bind(wxEVT_MENU, &RulerVis::onAbsoluteTime, this, ID_AbsoluteTime);
    owner->Bind(wxEVT_MENU, &RulerVis::onRelativeTime, this, ID_RelativeTime);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterByZoom, this, ID_MeterByZoom);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_MeterLevels);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_Bars);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_Beats);
    owner->Bind(wxEVT_MENU, &RulerVis::onMeterLevels, this, ID_Tatums);
    owner->Bind(wxEVT_MENU, &RulerVis::onCustomGrid, this, ID_CustomGrid);
    if (menu)
        appendSubmenu(contextMenu, menu, "Ruler");
}

// --- mouse -------------------------------------------------------------------

void RulerVis::onMouse(MouseInfo& info)
{
    wxMouseEvent* event = info.event;
    if (!event)
        return;
    // Capture, warp and release act on the window the event came from.
    wxWindow* window = wxDynamicCast(event->GetEventObject(), wxWindow);
    if (!window)
        window = track;

    if (event->ButtonDClick()) {
        MainFrame* mainFrame = MainFrame::get();
        if (Sequencer* sequencer = mainFrame ? mainFrame->getSequencer() : nullptr)
            sequencer->seek(info.time);
    }

    if (event->LeftUp()) {
        dragging = false;
        // A release may come without a press on this ruler (pressed elsewhere).
        releaseCapture();
        if (event->ShiftDown()) {
            std::vector<Track*> users = userTracks;
            for (Track* user : users)
                user->setPlayCursor(info.time, -1);
            propagateSpan();
        }
        zooming = false;
        return;
    }

    if (skipNextMotion) {
        skipNextMotion = false;
        return;
    }

    if (event->LeftDown()) {
        dragAnchorX = info.x;
        dragAnchorY = info.y;
        if (window && !window->HasCapture()) {
            window->CaptureMouse();
            captureWindow = window;
            if (window != track)
                window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
        }
        return;
    }

    if (!event->LeftIsDown())
        return;

    dragging = true;
    const bool shift = event->ShiftDown();
    if (!shift)
        zooming = true;
    RulerDragStep step = rulerDragStep(dragAnchorX, dragAnchorY, info.x, info.y, info.time, info.width,
                                       info.spanStart, info.spanEnd, info.pixelsPerSecond, shift);
    if (!step.apply)
        return;
    spanStart = step.start;
    spanEnd = step.end;
    propagateSpan();
    MainFrame* mainFrame = MainFrame::get();
    if (mainFrame && mainFrame->getProject())
        mainFrame->setTimeScaleControls(spanStart, spanEnd);
    skipNextMotion = true;
    if (window)
        window->WarpPointer(dragAnchorX, dragAnchorY);
}

void RulerVis::releaseCapture()
{
    if (!captureWindow)
        return;
    if (captureWindow != track)
        captureWindow->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
    if (captureWindow->HasCapture())
        captureWindow->ReleaseMouse();
    captureWindow = nullptr;
}

void RulerVis::onMouseCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging = false;
    zooming = false;
    if (captureWindow && captureWindow != track)
        captureWindow->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &RulerVis::onMouseCaptureLost, this);
    captureWindow = nullptr;
}

// --- project file ------------------------------------------------------------

void RulerVis::serialize(std::ostream& out) const
{
    const bool writing = Serialize::beginRecord(serialIdentity(), "RulerVis", out, [&] {
        for (Track* user : userTracks)
            user->serialize(out);
        Serialize::saveEach(out, track);
    });
    if (!writing)
        return;
    Serialize::writeRef(track, out);
    Serialize::writeRef(syncPartner ? syncPartner->serialIdentity() : nullptr, out);
    Serialize::writeInt(static_cast<int>(userTracks.size()), out);
    for (Track* user : userTracks)
        Serialize::writeRef(user, out);
    Serialize::writeInt(static_cast<int>(linkedRulers.size()), out);
    for (RulerVis* linked : linkedRulers)
        Serialize::writeRef(linked->serialIdentity(), out);
    Serialize::writeDouble(spanStart, out);
    Serialize::writeDouble(spanEnd, out);
    Serialize::writeBool(timeRuler, out);
    Serialize::writeBool(absoluteTime, out);
    Serialize::writeBool(manualLevels, out);
    Serialize::writeBool(showBars, out);
    Serialize::writeBool(showBeats, out);
    Serialize::writeBool(showTatums, out);
    Serialize::writeBool(snap, out);
    out.put('\n');
}

void RulerVis::serialize(std::istream& in)
{
    track = dynamic_cast<Track*>(Serialize::readRef(in));
    if (!track) {
        Serialize::reportDamage("a ruler without its ruler track");
        return;
    }
    Serializable* partner = Serialize::readRef(in);
    syncPartner = dynamic_cast<RulerVis*>(partner);
    if (partner && !syncPartner) {
        Serialize::reportDamage("a ruler synchronised to something that is not a ruler");
        return;
    }

    int users = Serialize::readInt(in);
    if (users < 0) {
        Serialize::reportDamage("a ruler with a negative number of tracks");
        return;
    }
    for (int i = 0; i < users && in; ++i) {
        Track* user = dynamic_cast<Track*>(Serialize::readRef(in));
        if (!user) {
            Serialize::reportDamage("a ruler used by something that is not a track");
            return;
        }
        userTracks.push_back(user);
    }

    int links = Serialize::readInt(in);
    if (links < 0) {
        Serialize::reportDamage("a ruler with a negative number of links");
        return;
    }
    for (int i = 0; i < links && in; ++i) {
        RulerVis* linked = dynamic_cast<RulerVis*>(Serialize::readRef(in));
        if (!linked) {
            Serialize::reportDamage("a ruler linked to something that is not a ruler");
            return;
        }
        // Links are read ruler by ruler, so the link that closes a cycle is
        // found when it is read: every other link of the cycle is in place.
        if (linked == this || linked->reaches(this)) {
            Serialize::reportDamage("ruler links that go round in a circle");
            return;
        }
        linkedRulers.push_back(linked);
    }

    double start = Serialize::readDouble(in);
    double end = Serialize::readDouble(in);
    if (in && !(usableSpan(start, end) && end > start)) {
        Serialize::reportDamage("a ruler whose view span is not a span of time");
        return;
    }
    spanStart = start;
    spanEnd = end;
    timeRuler = Serialize::readBool(in);
    absoluteTime = Serialize::readBool(in);
    manualLevels = Serialize::readBool(in);
    showBars = Serialize::readBool(in);
    showBeats = Serialize::readBool(in);
    showTatums = Serialize::readBool(in);
    snap = Serialize::readBool(in);

    connectCaptureLost();
    syncMenuMarks();
}

Serializable* RulerVis::create(std::istream& in)
{
    return Serialize::enterCreated(static_cast<ProjectRuler*>(new RulerVis(nullptr)), in);
}

void RulerVis::discardAfterFailedLoad()
{
    Visualisation::discardAfterFailedLoad();
}
