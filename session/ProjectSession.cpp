#include "session/ProjectSession.h"

#include "analysis/MeterAnalyses.h"
#include "model/ModelStrings.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/ProjectTrack.h"
#include "playback/Sequencer.h"
#include "session/Mp3Decoder.h"
#include "session/SessionPrompts.h"
#include "session/SessionRows.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

// Paths are the file system's bytes.
wxString pathText(const std::string& path)
{
    return wxString(path.c_str(), *wxConvFileName);
}

// Asks before a save replaces an existing file other than current.
bool mayWrite(SessionPrompts& prompts, const std::string& path, const std::string& current)
{
    if (!wxFileExists(pathText(path)))
        return true;
    if (!current.empty() && wxFileName(pathText(path)).SameAs(wxFileName(pathText(current))))
        return true;
    return prompts.askReplace(path);
}

} // namespace

std::string withDefaultExtension(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot names a hidden file, not an extension.
    const std::size_t dot = name.find_last_of('.');
    if (name.empty() || (dot != std::string::npos && dot > 0))
        return path;
    return path + extension;
}

ProjectSession::ProjectSession(SessionRows& sessionRows, SessionPrompts& sessionPrompts,
                               wxEvtHandler* receiver)
    : rows(sessionRows)
    , prompts(sessionPrompts)
    , analysisReceiver(receiver)
    , analyses(std::make_unique<MeterAnalyses>())
{
}

ProjectSession::~ProjectSession()
{
    closeProject();
}

// ---------------------------------------------------------------------------
// Life cycle

void ProjectSession::openSequencer()
{
    sequencer = makeSequencer ? makeSequencer() : new Sequencer;
    sequencer->setProject(project);
}

void ProjectSession::takeSavedCount()
{
    savedChangeCount = project ? project->getChangeCount() : 0;
}

void ProjectSession::newProject()
{
    if (project)
        closeProject();
    wxLogMessage(_("New project."));
    project = new Project;
    project->addRulerTrack();
    openSequencer();
    rows.projectOpened(false);
    projectFile.clear();
    takeSavedCount();
}

void ProjectSession::closeProject()
{
    // Workers write nothing into the project, but their results must not
    // outlive it: stop and join them first.
    analyses->cancelAll();
    if (!project && !sequencer)
        return;
    rows.projectClosing();
    if (sequencer) {
        sequencer->Close();
        sequencer = nullptr;
    }
    // The rows' editors delete the data tracks with them, so the project
    // gathers the audio it must free while the rows still exist.
    if (project)
        project->collectAudio();
    rows.destroyRows();
    delete project;
    project = nullptr;
    projectFile.clear();
    savedChangeCount = 0;
}

bool ProjectSession::saveProject(const std::string& file)
{
    if (!project) {
        wxLogError(_("There is no open project to save."));
        return false;
    }
    std::string error;
    if (!saveProjectFile(file, *project, rows.rowTracks(), error)) {
        wxLogError("%s", toWxString(error));
        return false;
    }
    wxLogMessage("ProjectSession::saveProject saved %s", pathText(file));
    projectFile = file;
    takeSavedCount();
    return true;
}

bool ProjectSession::loadProject(const std::string& file)
{
    if (project)
        closeProject();
    std::vector<ProjectTrack*> loadedRows;
    std::string error;
    Project* loaded = loadProjectFile(file, loadedRows, error);
    if (!loaded) {
        wxLogError("%s", toWxString(error));
        return false;
    }
    project = loaded;
    rows.showLoadedRows(loadedRows);
    wxLogMessage("ProjectSession::loadProject serialize::load ok");
    project->afterLoad();
    openSequencer();
    rows.projectOpened(true);
    if (!project->getAudioTrackNames().empty())
        rows.audioAvailable();
    projectFile = file;
    // What the load itself set up (rows, links, switches) is the file's state.
    takeSavedCount();
    wxLogMessage("ProjectSession::loadProject done.");
    return true;
}

// ---------------------------------------------------------------------------
// Unsaved changes

bool ProjectSession::isChanged() const
{
    return project && project->getChangeCount() != savedChangeCount;
}

void ProjectSession::setChanged(bool changed)
{
    if (!project)
        return;
    if (changed)
        project->markChanged();
    else
        takeSavedCount();
}

bool ProjectSession::confirmDiscard(bool canCancel)
{
    if (!isChanged())
        return true;
    switch (prompts.askSaveChanges(canCancel)) {
    case SessionPrompts::SaveAnswer::Save:
        commandSave();
        // A cancelled or failed save keeps the project open when that is
        // still possible.
        return !isChanged() || !canCancel;
    case SessionPrompts::SaveAnswer::Discard: return true;
    case SessionPrompts::SaveAnswer::Cancel: break;
    }
    return !canCancel;
}

// ---------------------------------------------------------------------------
// Commands

void ProjectSession::commandNew()
{
    if (confirmDiscard())
        newProject();
}

void ProjectSession::commandClose()
{
    if (confirmDiscard())
        closeProject();
}

void ProjectSession::commandOpen()
{
    if (!confirmDiscard())
        return;
    const std::string path = prompts.chooseFile(SessionPrompts::FileKind::OpenProject);
    if (path.empty())
        return;
    wxLogMessage("%s", pathText(path));
    loadProject(path);
}

bool ProjectSession::commandSave()
{
    if (project && !projectFile.empty())
        return saveProject(projectFile);
    return commandSaveAs();
}

bool ProjectSession::commandSaveAs()
{
    if (!project) {
        wxLogError(_("There is no open project to save."));
        return false;
    }
    std::string path = prompts.chooseFile(SessionPrompts::FileKind::SaveProject);
    if (path.empty())
        return false;
    // The Open dialog lists only .qvt files: a name without it could not be
    // found again.
    path = withDefaultExtension(path, ".qvt");
    wxLogMessage("%s", pathText(path));
    return mayWrite(prompts, path, projectFile) && saveProject(path);
}

void ProjectSession::commandWriteMeterFile()
{
    if (!project) {
        wxLogError(_("No project is open: there is no meter to write."));
        return;
    }
    std::string path = prompts.chooseFile(SessionPrompts::FileKind::WriteMeterFile);
    if (path.empty())
        return;
    path = withDefaultExtension(path, ".met");
    if (mayWrite(prompts, path, std::string()))
        project->writeMeterFile(path);
}

void ProjectSession::commandImportAudio()
{
    const std::string path = prompts.chooseFile(SessionPrompts::FileKind::ImportAudio);
    if (!path.empty())
        importAudio(path);
}

void ProjectSession::commandImportMidi()
{
    if (!project)
        newProject();
    const std::string path = prompts.chooseFile(SessionPrompts::FileKind::ImportMidi);
    if (path.empty())
        return;
    wxLogMessage("%s", pathText(path));
    project->importMidi(path);
}

void ProjectSession::commandImportAnnotations()
{
    if (!project)
        newProject();
    const std::string path = prompts.chooseFile(SessionPrompts::FileKind::ImportAnnotations);
    if (path.empty())
        return;
    wxLogMessage("%s", pathText(path));
    project->importAnnotations(path);
}

void ProjectSession::commandExportMidi()
{
    if (!project) {
        wxLogError(_("Export midi enabled but not project open."));
        return;
    }
    const std::string path = prompts.chooseFile(SessionPrompts::FileKind::ExportMidi);
    if (path.empty() || !mayWrite(prompts, path, std::string()))
        return;
    wxLogMessage("%s", pathText(path));
    project->exportMidi(path);
}

void ProjectSession::commandExportAnnotations()
{
    if (!project) {
        wxLogError(_("No project is open: there are no annotations to export."));
        return;
    }
    const std::string path = prompts.chooseFile(SessionPrompts::FileKind::ExportAnnotations);
    if (path.empty() || !mayWrite(prompts, path, std::string()))
        return;
    wxLogMessage("%s", pathText(path));
    project->exportAnnotations(path);
}

// No caller hands the command a track, so it analyses the one the user picks.
void ProjectSession::commandRunAnalysers()
{
    if (ProjectTrack* track = selectAudioTrack(std::string(_("Select audio track to analyse").utf8_str())))
        runAnalysers(track);
}

// ---------------------------------------------------------------------------
// Import and analysis

ProjectTrack* ProjectSession::importAudio(const std::string& file)
{
    if (!project)
        newProject();
    std::string path = file;
    // The decoder writes "<file>.wav" beside the recording, or into a
    // temporary folder that lives as long as this result: until the samples
    // have been read. A failure has been reported as an error and imports
    // nothing.
    Mp3Decoding decoded;
    if (needsMp3Decoding(path)) {
        decoded = decodeMp3(path, findMp3Decoder(),
                            [this](const std::string& existing) { return prompts.askReplace(existing); });
        path = decoded.outcome == Mp3Decoding::Decoded ? decoded.wavPath : std::string();
    }
    ProjectTrack* track = path.empty() ? nullptr : project->importAudio(path);
    if (track)
        project->markChanged();
    rows.audioAvailable();
    return track;
}

ProjectTrack* ProjectSession::selectAudioTrack(const std::string& title)
{
    if (!project)
        return nullptr;
    const std::vector<std::string> names = project->getAudioTrackNames();
    if (names.empty()) {
        wxLogError("MainFrame::selectAudioTrack() called but no audio tracks available.");
        return nullptr;
    }
    int index = 0;
    if (names.size() > 1) {
        index = prompts.chooseAudioTrack(title, names);
        if (index < 0 || index >= static_cast<int>(names.size()))
            return nullptr;
    }
    return project->getAudioTrack(static_cast<unsigned>(index));
}

void ProjectSession::runAnalysers(ProjectTrack* audioTrack)
{
    if (!project || !audioTrack || !audioTrack->getAudioDataTrack())
        return;
    // Only the meter analysis exists; other analysers start nothing.
    if (!prompts.chooseMeterAnalysis())
        return;
    analyses->start(analysisReceiver, audioTrack->getAudioDataTrack(), project->getSerial(), project->getLength(),
                    _("Error running analyser thread."));
}

void ProjectSession::meterAnalysisDone(wxThreadEvent& event)
{
    // A result for a project that was closed meanwhile is freed, not stored.
    deliverMeterResult(project, analyses->finished(event));
}
