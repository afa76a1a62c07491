// The meter store: bar, beat and tatum times, the band-accent signals, the
// generated grid, and the meter file (.met).

#include "model/AtomicFile.h"
#include "model/MeterResult.h"
#include "model/Project.h"
#include "model/ProjectHost.h"
#include "model/ProjectTrack.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <charconv>
#include <ostream>

namespace {

// Frames per second of the band-accent signals.
constexpr double bandAccentRate = 172.265625;

} // namespace

// Copies the levels out of result and then deletes it, so the caller gives up result. A null
// result changes nothing and is not marked as a change.
void Project::setMeter(MeterResult* result)
{
    if (!result)
        return;
    markChanged();
    // A level that result leaves null becomes empty rather than keeping its old times.
    tatums = result->tatums ? *result->tatums : std::vector<double>();
    beats = result->beats ? *result->beats : std::vector<double>();
    bars = result->bars ? *result->bars : std::vector<double>();
    bandAccents.clear();
    if (result->bandAccents)
        for (const std::vector<double>* signal : *result->bandAccents)
            bandAccents.push_back(signal ? *signal : std::vector<double>());
    delete result;

    if (mainFrame)
        mainFrame->onMeterReady(true);
    wxLogMessage("Meter analysis ready: tatums %d, beats = %d,  bars= %d, onsets = %d",
                 static_cast<int>(tatums.size()), static_cast<int>(beats.size()),
                 static_cast<int>(bars.size()), static_cast<int>(bandAccents.size()));
    // Rulers switch to their meter mode before the grids redraw from the new times.
    for (ProjectTrack* track : std::vector<ProjectTrack*>(rulerTracks))
        track->onMeterChanged();
    // Iterates a copy of the list, so a track's handler that changes tracks does not disturb the
    // loop.
    for (ProjectTrack* track : std::vector<ProjectTrack*>(tracks))
        track->showMeterGrids();
}

// Keeps the times t with from <= t <= to, both ends included. Bars 0, 2, 4 and the range 2 to 4
// give 2 and 4. An unknown level logs an error and gives an empty list.
std::vector<double> Project::getMeter(MeterLevel level, double from, double to) const
{
    const std::vector<double>* source = nullptr;
    switch (level) {
    case MeterLevel::Bars: source = &bars; break;
    case MeterLevel::Beats: source = &beats; break;
    case MeterLevel::Tatums: source = &tatums; break;
    case MeterLevel::Grid: source = &grid; break;
    default:
        wxLogError(_("Project::getMeter failed - no requested meter level available."));
        return {};
    }
    std::vector<double> times;
    for (double t : *source)
        if (from <= t && t <= to)
            times.push_back(t);
    return times;
}

// Puts n evenly spaced points between each pair of neighbouring times and keeps the times
// themselves. Beats 1.0 and 2.0 with n = 3 give 1, 1.25, 1.5, 1.75, 2. With n = 0 the grid is a
// copy of the level, and an empty level gives an empty grid.
void Project::generateGrid(MeterLevel level, unsigned n)
{
    markChanged();
    const std::vector<double>* source = nullptr;
    switch (level) {
    case MeterLevel::Bars: source = &bars; break;
    case MeterLevel::Beats: source = &beats; break;
    case MeterLevel::Tatums: source = &tatums; break;
    default:
        wxLogError(_("Project::generateGrid: there is no meter level %d; the grid is unchanged."),
                   static_cast<int>(level));
        return;
    }
    std::vector<double> result;
    for (std::size_t i = 0; i < source->size(); ++i) {
        const double p = (*source)[i];
        result.push_back(p);
        // The last time has no successor, so no points follow it.
        if (i + 1 == source->size())
            break;
        const double step = ((*source)[i + 1] - p) / (static_cast<double>(n) + 1.0);
        for (unsigned k = 1; k <= n; ++k)
            result.push_back(p + k * step);
    }
    grid.swap(result);
}

// Copies the signal into out and returns its frame rate. For an index past the last signal, out is
// left empty and the rate is 0.0.
double Project::getBandAccent(std::vector<double>& out, unsigned index) const
{
    out.clear();
    if (index >= bandAccents.size())
        return 0.0;
    out = bandAccents[index];
    return bandAccentRate;
}

const std::vector<double>* Project::bandAccentSignal(unsigned index) const
{
    // The pointer stays valid only until setMeter replaces bandAccents.
    return index < bandAccents.size() ? &bandAccents[index] : nullptr;
}

namespace {

// One number per line in the stream's default form (6 significant digits),
// counts and the level number included, whatever the locale.
void writeMeterNumber(double value, std::ostream& out)
{
    char text[32];
    // to_chars ignores the locale. With 6 significant digits, 1234.5678 is written as 1234.57.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    out.write(text, result.ptr - text);
    out.put('\n');
}

void writeMeterLevel(const std::vector<double>& times, std::ostream& out)
{
    // The count comes first, so a reader knows how many times follow.
    writeMeterNumber(static_cast<double>(times.size()), out);
    for (double t : times)
        writeMeterNumber(t, out);
}

} // namespace

// Writes the number of levels (3, or 4 when there is a grid), then tatums, beats, bars and any
// grid, each as a count followed by its times. A file that cannot be opened or committed logs
// AtomicFile's error and returns false.
bool Project::writeMeterFile(const std::string& path) const
{
    AtomicFile file(path);
    if (file.isOpen()) {
        std::ostream& out = file.stream();
        writeMeterNumber(grid.empty() ? 3 : 4, out);
        writeMeterLevel(tatums, out);
        writeMeterLevel(beats, out);
        writeMeterLevel(bars, out);
        if (!grid.empty())
            writeMeterLevel(grid, out);
        if (file.commit())
            return true;
    }
    wxLogError(_("Cannot write the meter file \"%s\": %s"), wxString::FromUTF8(path),
               wxString::FromUTF8(file.error()));
    return false;
}
