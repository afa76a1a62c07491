/*
 * Builds, draws and saves the piano-roll editor. The constructor makes the velocity brushes,
 * records the data track in a process-wide ownership set and subscribes to tool changes. The
 * destructor undoes both and deletes the data. draw fetches the placements overlapping the span,
 * orders them by recency and hands each to drawPlacement, which paints the frame and then the
 * notes in the shown pitch range. Loading reads the track and data references and refuses a data
 * track already in the ownership set. discardAfterFailedLoad drops the editor's entry from the set
 * and lets go of the data.
 */
#include "visualisations/MidiTrackEditor.h"

#include "model/MidiDataTrack.h"
#include "model/SegmentSpan.h"
#include "model/Serialize.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/NoteRows.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/TrackView.h"

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/pen.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <unordered_map>

namespace {

// The data tracks some editor owns. A project file in which two editors
// claim one data track would otherwise free it twice.
std::set<const MidiDataTrack*>& ownedMidiDataTracks()
{
    // This function-local static is built on first use and shared by every editor in the process.
    static std::set<const MidiDataTrack*> owned;
    return owned;
}

// This rank is larger than any list index. Sorted by descending rank, unlisted placements come
// before all listed ones, and index 0, the most recent, ends up last.
constexpr int unlistedPlacementRank = 99999999;

// A pixel position trunc(value), kept to [-1, width + 1]: times far outside
// the span (a damaged file's huge note times) would overflow int.
int clampedEditorPixel(double value, int width)
{
    // The tests are written as negations so that a NaN fails both and becomes -1. Example: with
    // width 800, a value of 1e12 gives 801 and 412.7 gives 412.
    if (!(value > -1.0))
        return -1;
    if (!(value < width + 1.0))
        return width + 1;
    return static_cast<int>(value);
}

const wxColour editorBlue(0, 0, 255);
const wxColour editorRed(255, 0, 0);

} // namespace

MidiTrackEditor::MidiTrackEditor(TrackView* owner, MidiDataTrack* data)
    : Visualisation(owner, _("MIDI editor"))
    , dataTrack(data)
{
    makeBrushes();
    // The factory's editor has no data, so it registers nothing until serialize reads its data
    // track.
    if (dataTrack)
        ownedMidiDataTracks().insert(dataTrack);
    // The binding needs the track's window, so a trackless editor binds later, in serialize.
    if (track)
        bindCaptureLost();
    ViewShell::addToolListener(this);
}

MidiTrackEditor::~MidiTrackEditor()
{
    ViewShell::removeToolListener(this);
    // The entry is erased before the delete, so a later object at the same address is not taken
    // for an owned track.
    if (dataTrack) {
        ownedMidiDataTracks().erase(dataTrack);
        delete dataTrack;
    }
}

void MidiTrackEditor::makeBrushes()
{
    for (int i = 0; i < 256; ++i) {
        // Blue runs from 0 to 255 and green is half of it; brushIndex uses only the even entries,
        // 0 to 254.
        const wxColour colour(22, static_cast<unsigned char>(i / 2), static_cast<unsigned char>(i));
        solidBrushes[static_cast<size_t>(i)] = wxBrush(colour, wxBRUSHSTYLE_SOLID);
        hatchedBrushes[static_cast<size_t>(i)] = wxBrush(colour, wxBRUSHSTYLE_CROSSDIAG_HATCH);
    }
}

void MidiTrackEditor::bindCaptureLost()
{
    track->getWindow()->Bind(wxEVT_MOUSE_CAPTURE_LOST, &MidiTrackEditor::onMouseCaptureLost, this);
}

int MidiTrackEditor::brushIndex(int velocity)
{
    // Velocity 100 gives entry 200, colour (22, 100, 200). Out-of-range velocities are clamped
    // first, so the index stays within 0..254.
    return 2 * std::clamp(velocity, 0, 127);
}

void MidiTrackEditor::sortByRecency(std::vector<SegmentSpan>& spans, const std::vector<int>& recent)
{
    if (recent.empty())
        return;
    // Ranked once up front, not by a search of the list in every comparison:
    // the list grows with every placement touched, the comparisons with the
    // placements in view.
    std::unordered_map<int, int> ranks;
    ranks.reserve(recent.size());
    for (std::size_t i = 0; i < recent.size(); ++i)
        ranks.emplace(recent[i], static_cast<int>(i));   // an id listed twice ranks by its first entry
    const auto rank = [&ranks](int id) {
        const auto found = ranks.find(id);
        return found == ranks.end() ? unlistedPlacementRank : found->second;
    };
    // stable_sort keeps spans of equal rank, including all unlisted ones, in the data's order.
    std::stable_sort(spans.begin(), spans.end(),
                     [&rank](const SegmentSpan& a, const SegmentSpan& b) { return rank(a.id) > rank(b.id); });
}

int MidiTrackEditor::topPlacement(const std::vector<int>& covering, const std::vector<int>& recent)
{
    // sortByRecency puts the listed placements after the unlisted ones and
    // the most recent last; the unlisted keep the data's order.
    for (int id : recent)
        if (std::find(covering.begin(), covering.end(), id) != covering.end())
            return id;
    // Example: covering {4, 7} with recent {9, 7, 4} gives 7. With recent empty it also gives 7,
    // the last covering id. An empty covering list gives noPlacement.
    return covering.empty() ? noPlacement : covering.back();
}

int MidiTrackEditor::placementAt(double time) const
{
    return dataTrack ? topPlacement(dataTrack->getSegmentIdsAt(time), recentPlacements) : noPlacement;
}

// --- drawing -------------------------------------------------------------------

void MidiTrackEditor::draw(const PaintInfo& info)
{
    if (!dataTrack || !info.dc || !info.hasNoteRange)
        return;
    // The span is passed as a start and a length, not as two ends.
    std::vector<SegmentSpan> spans = dataTrack->getSegmentSpans(info.spanStart, info.spanEnd - info.spanStart);
    // The sorted order is the paint order, so later spans overdraw earlier ones.
    sortByRecency(spans, recentPlacements);
    for (const SegmentSpan& span : spans)
        drawPlacement(span, info);
}

void MidiTrackEditor::drawPlacement(const SegmentSpan& span, const PaintInfo& info)
{
    wxDC& dc = *info.dc;
    const bool background = info.backgroundShown;
    const double s0 = info.spanStart;
    const double s1 = info.spanEnd;
    const double pps = info.pixelsPerSecond;
    const int w = info.width;

    if (background) {
        // In background mode the frame is drawn with a transparent brush and only its outline
        // shows; red marks a selected placement.
        dc.SetPen(*wxThePenList->FindOrCreatePen(span.selected ? editorRed : editorBlue, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(*wxTheBrushList->FindOrCreateBrush(editorBlue, wxBRUSHSTYLE_TRANSPARENT));
    } else {
        dc.SetPen(span.selected ? *wxRED_PEN : *wxBLACK_PEN);
        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
    }
    // Ends beyond the span are pinned to 0 and w, so a placement running off screen is framed to
    // the window edge. Example: start 2.0, s0 1.0 and pps 100 give x0 100.
    const int x0 = span.start <= s0 ? 0 : clampedEditorPixel((span.start - s0) * pps, w);
    const int x1 = span.end >= s1 ? w : clampedEditorPixel((span.end - s0) * pps, w);
    dc.DrawRectangle(x0, 0, x1 - x0, info.height);

    const wxBrush* unselectedBackground = nullptr;
    const wxBrush* selectedBackground = nullptr;
    if (background) {
        dc.SetPen(*wxThePenList->FindOrCreatePen(wxColour(0, 160, 200), 1, wxPENSTYLE_SOLID));
        unselectedBackground = wxTheBrushList->FindOrCreateBrush(editorBlue, wxBRUSHSTYLE_FDIAGONAL_HATCH);
        selectedBackground = wxTheBrushList->FindOrCreateBrush(editorBlue, wxBRUSHSTYLE_CROSSDIAG_HATCH);
    } else {
        dc.SetPen(*wxBLACK_PEN);
    }
    // The notes are fetched for the span only, then filtered to the shown pitch range.
    for (const Note& note : dataTrack->getNotes(span.id, s0, s1 - s0)) {
        if (note.pitch < info.lowNote || note.pitch > info.highNote)
            continue;
        int x = 0;
        int width = 0;
        // A note that began before the span is drawn from x 0 to its end pixel. Otherwise its
        // width is its own length in pixels, clamped like a position.
        if (note.start < s0) {
            width = clampedEditorPixel((note.end - s0) * pps, w);
        } else {
            x = clampedEditorPixel((note.start - s0) * pps, w);
            width = clampedEditorPixel(pps * (note.end - note.start), w);
        }
        const int y = noteToY(note.pitch, info);
        const int height = noteHeight(note.pitch, info);
        if (background) {
            dc.SetBrush(note.selected ? *selectedBackground : *unselectedBackground);
            // Starting one pixel down with one pixel less height leaves the top row of each note's
            // cell unpainted.
            dc.DrawRectangle(x, y + 1, width, height - 1);
        } else {
            const size_t entry = static_cast<size_t>(brushIndex(note.velocity));
            dc.SetBrush(note.selected ? hatchedBrushes[entry] : solidBrushes[entry]);
            dc.DrawRectangle(x, y, width, height);
        }
    }
}

// --- events --------------------------------------------------------------------

void MidiTrackEditor::attachMenu(TrackView*, wxMenu*) {}

// --- project file --------------------------------------------------------------

void MidiTrackEditor::serialize(std::ostream& out) const
{
    // The lambda passes both referenced objects to Serialize::saveEach before their two references
    // are written.
    if (!Serialize::beginRecord(this, "MidiTrackEditor", out, [&] { Serialize::saveEach(out, track, dataTrack); }))
        return;
    Serialize::writeRef(track, out);
    Serialize::writeRef(dataTrack, out);
    out.put('\n');
}

void MidiTrackEditor::serialize(std::istream& in)
{
    // When readOwnTrack gives null, the read stops with dataTrack still null.
    track = readOwnTrack(in, "a MIDI editor", TrackKind::Midi);
    if (!track)
        return;
    // dynamic_cast turns a reference to an object of another type into null, which is then
    // reported like a missing one.
    auto* data = dynamic_cast<MidiDataTrack*>(Serialize::readRef(in));
    if (!data) {
        Serialize::reportDamage("a MIDI editor without its MIDI data");
        return;
    }
    // A data track already claimed by another editor is refused, so only one destructor deletes
    // it.
    if (ownedMidiDataTracks().count(data) != 0) {
        Serialize::reportDamage("MIDI data shown by two editors");
        return;
    }
    dataTrack = data;
    ownedMidiDataTracks().insert(dataTrack);
    // The binding happens here because the factory built the editor without a track.
    bindCaptureLost();
}

void MidiTrackEditor::checkOwners() const
{
    if (track && track->getMidiDataTrack() != dataTrack)
        Serialize::reportDamage("a MIDI editor that is not its track's editor");
}

Serializable* MidiTrackEditor::create(std::istream& in)
{
    return Serialize::enterCreated(new MidiTrackEditor(nullptr, nullptr), in);
}

void MidiTrackEditor::discardAfterFailedLoad()
{
    // The claim is erased and the pointer forgotten before the base discard, so this editor's
    // destructor neither deletes the data nor leaves its address in the set.
    if (dataTrack)
        ownedMidiDataTracks().erase(dataTrack);
    dataTrack = nullptr;
    Visualisation::discardAfterFailedLoad();
}
