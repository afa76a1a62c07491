// Project: annotation files, one labelled list of times per line: a MIDI data
// track's name, ": ", then each placement's start and negated end.

#include "model/Project.h"

#include "model/AnnotationReader.h"
#include "model/AtomicFile.h"
#include "model/MidiDataTrack.h"
#include "model/MidiSegment.h"
#include "model/ProjectHost.h"
#include "model/ProjectTrack.h"
#include "model/RepeatedError.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <system_error>

void Project::exportAnnotations(const std::string& path)
{
    AtomicFile file(path);
    if (file.isOpen()) {
        std::ostream& out = file.stream();
        for (MidiDataTrack* data : midiDataTracks) {
            out << data->getName() << ": ";
            // The placements that overlap the project's span, and those of
            // no length inside it, edges included: an import makes them, and
            // one at 0 s or at the project's end must be written again too.
            for (const MidiDataTrack::SegmentRef& ref : data->getPlacements()) {
                const double end = ref.start + ref.segment->getLength();
                const bool overlaps = ref.start < length && end > 0.0;
                const bool instant = end == ref.start && ref.start >= 0.0 && ref.start <= length;
                if (overlaps || instant)
                    out << ref.start << " " << -end << " ";
            }
            out << "\n";
        }
        if (file.commit())
            return;
    }
    wxLogError(_("Cannot write the annotation file %s: %s"), wxString::FromUTF8(path),
               wxString::FromUTF8(file.error()));
}

void Project::importAnnotations(const std::string& path)
{
    // A folder opens as a stream that reads nothing: it would import nothing
    // without a word.
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::u8path(path), error)) {
        wxLogError(_("Cannot read the annotation file %s."), wxString::FromUTF8(path));
        return;
    }
    std::ifstream in(std::filesystem::u8path(path), std::ios::in | std::ios::binary);
    in.imbue(std::locale::classic());
    if (!in)
        wxLogError(_("Cannot read the annotation file %s."), wxString::FromUTF8(path));
    // Every label is a row: they are laid out together once all are made.
    RowBatch rows(mainFrame);
    const bool complete = readAnnotations(in, [this](const std::string& label, const std::vector<double>& times) {
        createAnnotationTrack(label, times);
    });
    // The words after the last complete label make no track.
    if (!complete)
        wxLogError(_("The annotation file %s ends inside a label."), wxString::FromUTF8(path));
    updateLength();
    if (mainFrame)
        mainFrame->layoutTracks();
}

void Project::createAnnotationTrack(const std::string& name, const std::vector<double>& times)
{
    auto* data = new MidiDataTrack(true);
    data->setName(name);
    ProjectTrack* track = addMidiTrack(data, name);
    if (!track) {
        delete data;
        return;
    }
    track->setCollapsed(true);
    track->setLabelCollapsed(true);
    wxLogMessage("nimi: %s", wxString::FromUTF8(name));
    // Spans that end before they start are left out and reported once for
    // the label: a file of a million of them must not log a million errors.
    std::size_t backwards = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < times.size(); i += 2) {
        if (i + 1 >= times.size()) {
            data->addEmptySegment(times[i], 0.1);
        } else if (times[i + 1] >= times[i]) {
            data->addEmptySegment(times[i], times[i + 1] - times[i]);
        } else {
            if (backwards == 0)
                first = i;
            ++backwards;
        }
    }
    if (backwards == 1)
        wxLogError(_("The annotation \"%s\" has a span from %g s to %g s, which ends before it starts; the span is "
                     "left out."),
                   wxString::FromUTF8(name), times[first], times[first + 1]);
    else if (backwards > 1)
        wxLogError(_("The annotation \"%s\" has %s spans that end before they start, the first from %g s to %g s; "
                     "they are left out."),
                   wxString::FromUTF8(name), countWithSeparators(backwards), times[first], times[first + 1]);
}

void Project::createTestAnnotationTrack()
{
    createAnnotationTrack("satakieli", {1.0, 2.0, 4.0, 5.0});
}
