// The ruler's span, its user tracks and links, its switches, the snap search
// and its project-file record. Drawing, menu and mouse are in RulerVisDrawing,
// RulerVisMenu and RulerVisMouse.

#include "visualisations/RulerVis.h"

#include "model/Project.h"
#include "model/Serialize.h"
#include "visualisations/RulerScale.h"
#include "visualisations/TrackView.h"

#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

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

} // namespace

// The menu is built first. A ruler made without an owner, as create makes it, gets its
// capture-lost handler only when serialize(istream) connects it.
RulerVis::RulerVis(TrackView* owner) : Visualisation(owner, "Ruler")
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

// --- span --------------------------------------------------------------------

void RulerVis::getSpan(double& start, double& end) const
{
    start = spanStart;
    end = spanEnd;
}

// A refused span leaves both bounds as they were. An accepted one is not required to end after its
// start, and is pushed to user tracks, links and partner.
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
    // Moves the span and keeps its width: start 12 on [10, 40] gives [12, 42]. If either new bound
    // would be negative or non-finite, nothing changes.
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
    // Writes the target's fields directly, without setSpan's check; each caller checks the span
    // before calling.
    target->spanStart = spanStart;
    target->spanEnd = spanEnd;
    target->propagateSpan();
}

void RulerVis::propagateSpan()
{
    // Refresh(true) erases the background and queues a repaint of each user track, so the new span
    // shows at its next paint.
    for (size_t i = 0; i < userTracks.size(); ++i)
        userTracks[i]->getWindow()->Refresh(true);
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
        // With A linking B and B's partner A, a span set on A is copied to B. B finds A already
        // equal here and stops, so the pair does not bounce.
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
    // Only a TrackView can be refreshed and written out as a user; any other ProjectTrack is
    // logged and dropped.
    TrackView* window = dynamic_cast<TrackView*>(projectTrack);
    if (!window) {
        wxLogError("RulerVis::addTrack: not a track window. Shouldn't happen.");
        return;
    }
    addTrack(window);
}

void RulerVis::addTrack(TrackView* window)
{
    // Duplicates are not filtered; removeTrack erases every copy.
    userTracks.push_back(window);
}

void RulerVis::removeTrack(TrackView* window)
{
    userTracks.erase(std::remove(userTracks.begin(), userTracks.end(), window), userTracks.end());
}

// Walks the link edges depth first, starting from this ruler's own links. The visited set skips
// rulers already seen when links share targets, and this ruler counts only if a path of links
// leads back to it.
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
    // A new edge from this ruler to a ruler that already reaches it would close a cycle.
    // propagateSpan follows links without any test, so it would recurse forever; null and self are
    // refused in the same way.
    if (!other || other == this || other->reaches(this)) {
        wxLogError(_("RulerVis::linkRuler: these rulers are already synchronised the other way round."));
        return false;
    }
    linkedRulers.push_back(other);
    // Links are written to the project file, so a new link marks the project changed.
    Project::markCurrentChanged();
    // The new link takes this ruler's span at once and passes it on through other's users, links
    // and partner.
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
    // Removes every entry of other; the project is marked changed only when there was one.
    auto removed = std::remove(linkedRulers.begin(), linkedRulers.end(), other);
    if (removed != linkedRulers.end())
        Project::markCurrentChanged();
    linkedRulers.erase(removed, linkedRulers.end());
}

// --- switches ----------------------------------------------------------------

void RulerVis::setSnap(bool on)
{
    // Marking the project only on an actual change keeps a repeated set from making it look
    // edited.
    if (on != snap)
        Project::markCurrentChanged();
    snap = on;
}

void RulerVis::setFollow(bool on)
{
    if (on != follow)
        Project::markCurrentChanged();
    follow = on;
}

// --- snap search -------------------------------------------------------------

double RulerVis::findNearest(const std::vector<double>& times, double t)
{
    return ::findNearest(times, t);
}

// A time ruler snaps only to its ticks. A meter ruler searches bars, then beats, tatums and grid,
// and a later level wins only when strictly closer. Either way t comes back when there is no mark.
double RulerVis::nearestMark(double t) const
{
    if (timeRuler) {
        double nearest = findNearest(marks.tickTimes, t);
        return nearest == -1.0 ? t : nearest;
    }
    return nearestOf({&marks.barTimes, &marks.beatTimes, &marks.tatumTimes, &marks.gridTimes}, t);
}

// --- project file ------------------------------------------------------------

void RulerVis::serialize(std::ostream& out) const
{
    const bool writing = Serialize::beginRecord(serialIdentity(), "RulerVis", out, [&] {
        for (TrackView* user : userTracks)
            user->serialize(out);
        Serialize::saveEach(out, track);
    });
    // When beginRecord returns false, none of the ruler's fields are written.
    if (!writing)
        return;
    // Fields are written in the order serialize(istream) reads them: track, partner, users, links,
    // span, then seven switches.
    Serialize::writeRef(track, out);
    // A ruler without a partner writes a null reference, which readOptionalRef accepts on reading.
    Serialize::writeRef(syncPartner ? syncPartner->serialIdentity() : nullptr, out);
    Serialize::writeInt(static_cast<int>(userTracks.size()), out);
    for (TrackView* user : userTracks)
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
    // Each failed check reports damage and returns, leaving every later field unread.
    track = dynamic_cast<TrackView*>(Serialize::readRef(in));
    if (!track) {
        Serialize::reportDamage("a ruler without its ruler track");
        return;
    }
    Serializable* partner = Serialize::readOptionalRef(in, "the sync partner of a ruler");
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
    // The loop also stops once the stream fails, so a huge count in a short file ends there.
    for (int i = 0; i < users && in; ++i) {
        TrackView* user = dynamic_cast<TrackView*>(Serialize::readRef(in));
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
    // Unlike setSpan, a loaded span must also end after its start.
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

    // The capture-lost handler is connected here because the constructor skips it for a ruler made
    // without an owner.
    connectCaptureLost();
    syncMenuMarks();
}

Serializable* RulerVis::create(std::istream& in)
{
    // The ruler is made without an owner, and the cast selects its ProjectRuler base for
    // enterCreated.
    return Serialize::enterCreated(static_cast<ProjectRuler*>(new RulerVis(nullptr)), in);
}

void RulerVis::checkOwners() const
{
    // Track and ruler must name each other, and every user must show this ruler. A partner must
    // link this ruler exactly once, and every linked ruler must name it as partner. The first
    // failure is reported and ends the check.
    if (!track || getHolder() != track || track->kind() != TrackKind::Ruler || track->getRuler() != this) {
        Serialize::reportDamage("a ruler that is not the ruler of the ruler track whose list holds it");
        return;
    }
    for (const TrackView* user : userTracks) {
        if (user->getRuler() != this) {
            Serialize::reportDamage("a ruler listing a track that shows another ruler");
            return;
        }
    }
    if (syncPartner &&
        std::count(syncPartner->linkedRulers.begin(), syncPartner->linkedRulers.end(), this) != 1) {
        Serialize::reportDamage("a ruler synchronised to a ruler that does not link it once");
        return;
    }
    for (const RulerVis* linked : linkedRulers) {
        if (linked->syncPartner != this) {
            Serialize::reportDamage("a ruler linking a ruler that is not synchronised to it");
            return;
        }
    }
}

void RulerVis::discardAfterFailedLoad()
{
    // Only the base class's discard runs; the ruler adds nothing to it.
    Visualisation::discardAfterFailedLoad();
}
