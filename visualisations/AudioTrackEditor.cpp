/*
 * Shows an audio data track as a waveform and owns that data track. draw keeps a block summary
 * that rebuildSummary refreshes whenever the data's change count differs from the one it last saw.
 * Below one sample per pixel, draw overlays a line through the samples; otherwise it fills the
 * image with one min/max column per pixel. A process-wide set records which data tracks some
 * editor owns: the constructor, the destructor, the stream loader and discardAfterFailedLoad all
 * keep it current. Mouse input goes to the ruler, and the segment-tool methods form a small state
 * machine driven one mouse event at a time.
 */
#include "visualisations/AudioTrackEditor.h"

#include "model/SampleRate.h"
#include "model/AudioDataTrack.h"
#include "model/AudioSegment.h"
#include "model/Project.h"
#include "model/Serialize.h"
#include "visualisations/MouseInfo.h"
#include "visualisations/PaintInfo.h"
#include "visualisations/RulerVis.h"
#include "visualisations/TrackView.h"
#include "visualisations/ViewShell.h"

#include <wx/dc.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>

namespace {

constexpr double sampleRate = projectSampleRate;

// The data tracks some editor owns. A project file in which two editors
// claim one data track would otherwise free it twice.
std::set<const AudioDataTrack*>& ownedDataTracks()
{
    // A data track is added by the constructor or the stream loader, and removed by the destructor
    // or discardAfterFailedLoad.
    static std::set<const AudioDataTrack*> owned;
    return owned;
}

// trunc(seconds x 44100) as a sample position; negative stays negative.
std::int64_t samplePosition(double seconds)
{
    // trunc moves toward zero, so a slightly negative time gives position 0 rather than -1.
    const double exact = std::trunc(seconds * sampleRate);
    // Values outside about ±9e18, and NaN, would overflow the cast. They are clamped instead, and
    // NaN fails both comparisons, so it becomes the smallest value.
    if (!(exact > -9.0e18 && exact < 9.0e18))
        return exact > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(exact);
}

// trunc(getLength x 44100) samples: the data's extent as the views count it.
std::int64_t dataLength(const AudioDataTrack& data)
{
    return samplePosition(data.getLength());
}

} // namespace

AudioTrackEditor::AudioTrackEditor(TrackView* owner, AudioDataTrack* data)
    : Visualisation(owner, _("Audio editor"))
    , dataTrack(data)
{
    if (dataTrack)
        ownedDataTracks().insert(dataTrack);
    // Without a track there is no window yet. serialize(istream) binds the handler once the load
    // has found the track.
    if (track)
        bindCaptureLost();
}

AudioTrackEditor::~AudioTrackEditor()
{
    if (dataTrack) {
        ownedDataTracks().erase(dataTrack);
        delete dataTrack;
    }
}

void AudioTrackEditor::bindCaptureLost()
{
    track->getWindow()->Bind(wxEVT_MOUSE_CAPTURE_LOST, &AudioTrackEditor::onMouseCaptureLost, this);
}

int AudioTrackEditor::sampleValue(double v)
{
    // A value of 1.0 gives 32767 and -1.0 gives -32767. The cast truncates toward zero.
    return static_cast<int>(v * 32767);
}

// --- summary -----------------------------------------------------------------

void AudioTrackEditor::rebuildSummary()
{
    // With no data track the summary stays empty, so draw calls this again on every paint until
    // data exists.
    summary.clear();
    if (!dataTrack)
        return;
    // The samples are read straight from the placed segments, each at its
    // place on the time axis, instead of as one buffer of doubles for the
    // whole track (eight bytes per sample: over a gigabyte for an hour).
    // For the one placement at 0 s that an import makes, the blocks are the
    // same.
    std::vector<SampleRun> runs;
    for (const AudioSegmentEntry& entry : dataTrack->getPlacements()) {
        std::uint32_t count = entry.segment->getLength();
        const std::int16_t* samples = entry.segment->getSamples(0, count);
        runs.push_back(SampleRun{entry.startSample, samples, count});
    }
    const std::int64_t length = dataLength(*dataTrack);
    const std::uint32_t limit =
        length <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(length, UINT32_MAX));
    summary.build(runs, limit);
    // Stored so that draw can see when the data changes and rebuild.
    summaryChangeCount = dataTrack->getChangeCount();
}

MinMax AudioTrackEditor::getMinMax(double t0, double t1)
{
    if (!dataTrack)
        return MinMax{0, 0};
    // The window is shorter than one block, so no whole block answers it and the samples are read
    // directly.
    if (blockSize / sampleRate > t1 - t0) {
        // Shorter than one block: the samples themselves.
        const std::int64_t s0 = samplePosition(t0);
        const std::int64_t length = dataLength(*dataTrack);
        // A window starting before 0 or at or past the data's end answers (0, 0), not emptyMinMax.
        if (s0 < 0 || s0 >= length)
            return MinMax{0, 0};
        // Clamped before adding one: far out on the time axis the position
        // is already the largest there is.
        const std::int64_t end = std::min(samplePosition(t1), length - 1) + 1;
        // Under one block, so a handful of samples.
        std::array<double, 16> values{};
        std::uint32_t start = static_cast<std::uint32_t>(s0);
        // At most 16 samples are read. The sub-block branch is only taken when the window is
        // shorter than one block, so that number is enough.
        std::uint32_t count = static_cast<std::uint32_t>(std::min<std::int64_t>(end - s0, values.size()));
        int rate = projectSampleRate;
        dataTrack->getSamples(start, count, values.data(), rate);
        MinMax result = emptyMinMax;
        // The read may return fewer samples than asked. The test against end also stops the loop
        // at the window's last sample.
        for (std::uint32_t i = 0; i < count && std::int64_t(start) + i < end; ++i) {
            const int s = sampleValue(values[i]);
            result.min = std::min(result.min, s);
            result.max = std::max(result.max, s);
        }
        return result;
    }
    // Block indices by truncation of the sample position divided by blockSize.
    const double k0 = std::trunc(t0 * sampleRate / blockSize);
    const double k1 = std::trunc(t1 * sampleRate / blockSize);
    const double n = static_cast<double>(summary.size());
    if (k0 < 0.0 || k0 >= n)
        return MinMax{0, 0};
    // An end block past the summary is cut to its size, and a negative one to 0.
    const std::size_t last = k1 >= n ? summary.size() : static_cast<std::size_t>(std::max(k1, 0.0));
    return summary.range(static_cast<std::size_t>(k0), last);
}

// --- drawing -----------------------------------------------------------------

void AudioTrackEditor::draw(const PaintInfo& info)
{
    // A collapsed or hidden row has no area to draw in.
    if (!info.dc || info.width <= 0 || info.height <= 0 || !dataTrack)
        return;
    // An empty summary also triggers a rebuild, so the first paint after an import builds it.
    if (summary.empty() || summaryChangeCount != dataTrack->getChangeCount())
        rebuildSummary();

    const double start = info.spanStart;
    const double end = info.spanEnd;
    const int w = info.width;
    const int h = info.height;
    wxDC& dc = *info.dc;

    image.resize(w, h);
    fillWaveformBackground(image, colourMode);
    // For example, 0.01 s over 1000 pixels gives far below one sample per pixel at any usual rate,
    // which selects the sample line.
    const double samplesPerPixel = sampleRate * (end - start) / w;
    // The end-of-data line takes the pen the envelope or the sample line
    // leaves (black on a fresh context, white after a colour-mode line).
    dc.SetPen(*wxBLACK_PEN);
    // The order matters. Sample lines are drawn on the DC, so the bitmap must go down first.
    // Columns are written into image, so they must be finished before the bitmap is made.
    if (samplesPerPixel < 1.0) {
        // static_data true makes wxImage use image.pixels without taking ownership, so the buffer
        // is reused on the next paint.
        dc.DrawBitmap(wxBitmap(wxImage(w, h, image.pixels.data(), true), 24), 0, 0);
        drawSamples(info);
    } else {
        drawColumns(info);
        dc.DrawBitmap(wxBitmap(wxImage(w, h, image.pixels.data(), true), 24), 0, 0);
    }

    const double length = dataTrack->getLength();
    // The end-of-data line is drawn only when the data ends strictly inside the visible span.
    if (start < length && length < end) {
        const int x = static_cast<int>((length - start) * info.pixelsPerSecond);
        dc.DrawLine(x, 0, x, h);
    }
}

void AudioTrackEditor::drawColumns(const PaintInfo& info)
{
    // c is the width of one column in seconds. Each column covers [t, t + c).
    const double c = (info.spanEnd - info.spanStart) / info.width;
    double t = firstColumnTime(info.spanStart, c);
    for (int x = 0; x < info.width; ++x) {
        drawWaveformColumn(image, x, getMinMax(t, t + c), colourMode);
        // t is advanced by adding c rather than computed as start + x * c, so each column begins
        // exactly where the previous one ended.
        t += c;
    }
}

void AudioTrackEditor::drawSamples(const PaintInfo& info)
{
    const std::int64_t s0 = std::max<std::int64_t>(samplePosition(info.spanStart), 0);
    const std::int64_t s1 = samplePosition(info.spanEnd);
    // A line needs at least two samples. The start also has to fit in the 32-bit position that
    // getSamples takes.
    if (s1 - s0 < 2 || s0 > UINT32_MAX)
        return;
    // Fewer samples than pixels in this mode.
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::int64_t>(s1 - s0, UINT32_MAX - s0));
    sampleBuffer.resize(wanted);
    std::uint32_t start = static_cast<std::uint32_t>(s0);
    std::uint32_t count = wanted;
    int rate = projectSampleRate;
    // start, count and rate are read back after this call. The later offset, the sample count and
    // the step p come from what the read reports.
    dataTrack->getSamples(start, count, sampleBuffer.data(), rate);
    if (count < 2)
        return;

    info.dc->SetPen(colourMode ? *wxWHITE_PEN : *wxBLACK_PEN);
    // p is pixels per sample. For example, 800 pixels over 0.01 s at 44100 gives about 1.81.
    const double p = info.width / ((info.spanEnd - info.spanStart) * rate);
    const int half = info.height / 2;
    // The read starts later than asked only where a placement begins inside
    // the span; its samples are drawn from there.
    double s = (double(start) - double(s0)) * p;
    std::vector<wxPoint> points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i, s += p)
        points.emplace_back(static_cast<int>(s), half - static_cast<int>(half * sampleBuffer[i]));
    info.dc->DrawLines(static_cast<int>(points.size()), points.data());
}

// --- mouse and menu ----------------------------------------------------------

void AudioTrackEditor::onMouse(MouseInfo& info)
{
    if (track && track->getRuler())
        track->getRuler()->onMouse(info);
}

void AudioTrackEditor::attachMenu(TrackView* owner, wxMenu* contextMenu)
{
    // menuAttached keeps a second call from appending the two items again and binding the handlers
    // twice.
    if (menuAttached || !owner || !contextMenu)
        return;
    contextMenu->Append(ID_Normalize, _("Normalize"), wxEmptyString);
    contextMenu->Append(ID_CreateFundaVis, _("Create FundaVis track"), wxEmptyString);
    owner->getWindow()->Bind(wxEVT_MENU, &AudioTrackEditor::onCreateFundaVis, this, ID_CreateFundaVis);
    owner->getWindow()->Bind(wxEVT_MENU, &AudioTrackEditor::onNormalize, this, ID_Normalize);
    menuAttached = true;
}

void AudioTrackEditor::onNormalize(wxCommandEvent&)
{
    if (Project* project = Project::getCurrent())
        project->normalizeTrack(dataTrack);
    // Rebuilt at once instead of waiting for draw to notice the change count.
    rebuildSummary();
    if (track)
        track->getWindow()->Refresh(true);
}

void AudioTrackEditor::onCreateFundaVis(wxCommandEvent&)
{
    if (ViewShell* shell = ViewShell::get())
        shell->addAnalysisMidiTrack();
}

void AudioTrackEditor::onMouseCaptureLost(wxMouseCaptureLostEvent& event)
{
    setTrackCursor(wxCURSOR_ARROW);
    toolState = ToolIdle;
    // The ruler may hold the capture of this window too.
    event.Skip();
}

void AudioTrackEditor::toggleColourMode()
{
    colourMode = !colourMode;
    if (track)
        track->getWindow()->Refresh(true);
}

// --- segment tool ------------------------------------------------------------

void AudioTrackEditor::setTrackCursor(int cursorId)
{
    if (track)
        track->getWindow()->SetCursor(wxCursor(static_cast<wxStockCursor>(cursorId)));
}

void AudioTrackEditor::segmentToolMouse(MouseInfo& info)
{
    wxMouseEvent* event = info.event;
    // A left release ends any tool state, and it releases the capture only if this window holds
    // it.
    if (event && event->LeftUp()) {
        if (track && track->getWindow()->HasCapture())
            track->getWindow()->ReleaseMouse();
        setTrackCursor(wxCURSOR_ARROW);
        toolState = ToolIdle;
        return;
    }
    switch (toolState) {
    case ToolIdle:
        segmentToolIdle(info);
        break;
    case ToolMoving:
        if (dataTrack)
            dataTrack->moveSegment(segmentIndex, info.time - dragAnchor);
        dragAnchor = info.time;
        if (track)
            track->getWindow()->Refresh(true);
        break;
    case ToolLeftEdge:
    case ToolRightEdge:
        // An edge is held, but edges are not dragged.
        break;
    default:
        wxLogError(_("AudioTrackEditor segment tool state error. Shouldn't happen."));
        break;
    }
}

int AudioTrackEditor::segmentHitTest(MouseInfo& info)
{
    segmentIndex = dataTrack ? dataTrack->getSegmentAt(info.time) : -1;
    if (segmentIndex < 0) {
        setTrackCursor(wxCURSOR_ARROW);
        // Returns before the cursor table is indexed, so zone 3 never reaches it.
        return 3;
    }
    const int sx = static_cast<int>((dataTrack->getSegmentBegin(segmentIndex) - info.spanStart) * info.pixelsPerSecond);
    const int ex = static_cast<int>((dataTrack->getSegmentEnd(segmentIndex) - info.spanStart) * info.pixelsPerSecond);
    const int zone = segmentZone(info.x, sx, ex);
    // The zone returned by segmentZone indexes this table.
    static const int cursors[] = {wxCURSOR_POINT_LEFT, wxCURSOR_POINT_RIGHT, wxCURSOR_SIZEWE};
    setTrackCursor(cursors[zone]);
    return zone;
}

void AudioTrackEditor::segmentToolIdle(MouseInfo& info)
{
    const int zone = segmentHitTest(info);
    // Outside a left press, the hit test only updates the cursor.
    if (!info.event || !info.event->LeftDown() || zone == 3)
        return;
    if (zone == 0) {
        toolState = ToolLeftEdge;
    } else if (zone == 1) {
        toolState = ToolRightEdge;
    } else {
        toolState = ToolMoving;
        dragAnchor = info.time;
        // The capture keeps the drag's events coming to this window when the pointer leaves it.
        if (track && !track->getWindow()->HasCapture())
            track->getWindow()->CaptureMouse();
    }
}

// --- project file ------------------------------------------------------------

void AudioTrackEditor::serialize(std::ostream& out) const
{
    // beginRecord is given a callback that saves the track and the data track. When beginRecord
    // declines the record, nothing else is written.
    if (!Serialize::beginRecord(this, "AudioTrackEditor", out, [&] { Serialize::saveEach(out, track, dataTrack); }))
        return;
    Serialize::writeRef(track, out);
    Serialize::writeRef(dataTrack, out);
    out.put('\n');
}

void AudioTrackEditor::serialize(std::istream& in)
{
    // If the track record cannot be read, the editor keeps its null track and null data.
    track = readOwnTrack(in, "an audio editor", TrackKind::Audio);
    if (!track)
        return;
    AudioDataTrack* data = dynamic_cast<AudioDataTrack*>(Serialize::readRef(in));
    if (!data) {
        Serialize::reportDamage("an audio editor without its audio data");
        return;
    }
    // A data track that another editor already owns is refused, so it is not deleted twice.
    if (ownedDataTracks().count(data) != 0) {
        Serialize::reportDamage("audio data shown by two editors");
        return;
    }
    dataTrack = data;
    ownedDataTracks().insert(dataTrack);
    // This is done here because the factory built the editor without a track, so the constructor
    // did not bind the handler.
    bindCaptureLost();
}

void AudioTrackEditor::checkOwners() const
{
    if (track && track->getAudioDataTrack() != dataTrack)
        Serialize::reportDamage("an audio editor that is not its track's editor");
}

Serializable* AudioTrackEditor::create(std::istream& in)
{
    // Built with null track and data. serialize(istream) fills both in.
    return Serialize::enterCreated(new AudioTrackEditor(nullptr, nullptr), in);
}

void AudioTrackEditor::discardAfterFailedLoad()
{
    // The refused load discards the data track itself.
    if (dataTrack)
        ownedDataTracks().erase(dataTrack);
    // Nulled so that the destructor neither deletes the data track nor erases it from the set a
    // second time.
    dataTrack = nullptr;
    Visualisation::discardAfterFailedLoad();
}
