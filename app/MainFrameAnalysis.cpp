// MainFrame: the analysis commands that live in the window (the MIDI track
// with a salience image, the drum transcription command), the salience
// images' repaints, and key events forwarded to the active track.
#include "app/MainFrame.h"

#include "analysis/MeterAnalyses.h"
#include "dialogs/PListSelectDialog.h"
#include "model/Project.h"
#include "tracks/Track.h"
#include "visualisations/SalienceVisualisation.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <utility>

ProjectTrack* MainFrame::addAnalysisMidiTrack()
{
    Project* project = getProject();
    if (!project)
        return nullptr;
    // The row operation reports its own failure.
    auto* track = dynamic_cast<Track*>(project->addMidiTrack(nullptr, "MIDI track"));
    if (!track)
        return nullptr;
    project->markChanged();
    // First in the list: drawn under the grids and the notes.
    track->addVisualisation(new SalienceVisualisation(track), false);
    // Queued, so the image asks for its input once this command has returned.
    wxQueueEvent(track, new wxCommandEvent(wxEVT_MENU, SalienceVisualisation::ID_ShowSelectInput));
    layoutTracks();
    return track;
}

void MainFrame::runDrumTranscription()
{
    Project* project = getProject();
    if (!project)
        return;

    ProjectTrack* midiTrack = nullptr;
    const std::vector<std::string> names = project->getMidiTrackNames();
    int choice = PListSelectDialog::NewResult;
    if (!names.empty()) {
        PListSelectDialog chooser(this, "Select MIDI track for drums", names, true);
        choice = chooser.ShowModal();
    }
    if (choice == PListSelectDialog::NewResult) {
        midiTrack = project->addMidiTrack(nullptr, "MIDI track");
        if (midiTrack)
            project->markChanged();
        layoutTracks();
    } else if (choice >= 0 && choice < static_cast<int>(names.size())) {
        midiTrack = project->getMidiTrack(static_cast<unsigned>(choice));
    }
    // Cancel, the close box, or no MIDI track could be made.
    if (!midiTrack)
        return;

    if (!project->hasMeter()) {
        ProjectTrack* audioTrack = selectAudioTrack(_("Select audio track for meter analysis"));
        if (audioTrack && audioTrack->getAudioDataTrack())
            getAnalyses().start(this, audioTrack->getAudioDataTrack(), project->getSerial(), project->getLength(),
                                _("Error starting analyser thread."));
    }

    // The dialog opens even when no analysis could start; a meter that
    // arrives while it is open reaches the project as any other.
    if (drumDialogOpener)
        drumDialogOpener(*midiTrack);
    else
        wxLogMessage("MainFrame::runDrumTranscription: no drum transcription dialog in this version.");
    // The strips' groups have made the row's panel taller than the row.
    layoutTracks();
}

void MainFrame::setDrumDialogOpener(DrumDialogOpener opener)
{
    drumDialogOpener = std::move(opener);
}

void MainFrame::refreshSalienceRows(SalienceStore& store)
{
    for (const TrackRow& row : trackRows) {
        if (!row.track->isShown())
            continue;
        for (Visualisation* visualisation : row.track->getVisualisations()) {
            auto* image = dynamic_cast<SalienceVisualisation*>(visualisation);
            if (image && image->showsStore(&store)) {
                row.track->Refresh(false);
                break;
            }
        }
    }
}

void MainFrame::forgetSalienceInput(AudioDataTrack* data)
{
    for (const TrackRow& row : trackRows)
        for (Visualisation* visualisation : row.track->getVisualisations())
            if (auto* image = dynamic_cast<SalienceVisualisation*>(visualisation))
                if (image->getInput() == data)
                    image->forgetInput();
}

void MainFrame::onKey(wxKeyEvent& event)
{
    Project* project = getProject();
    auto* track = project ? dynamic_cast<TrackView*>(project->getActiveTrack()) : nullptr;
    if (!track)
        return;
    wxQueueEvent(track->getWindow(), event.Clone());
}
