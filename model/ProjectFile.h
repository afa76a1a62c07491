#pragma once
// Saving and loading a whole project file: the serializer's records plus the
// main window's closing record "MainFrame <rows> <track ref> ...", which lists
// the track rows top to bottom. The project session's save and load call these
// and show the error text when they fail; nothing here touches a window.

#include <iosfwd>
#include <string>
#include <vector>

class Project;
class ProjectTrack;

// Writes the project and the closing record for rows. The file and the audio
// channels' sample files are written to temporary files beside their targets
// and renamed over them only when all of them were written, so a failed save
// keeps every old file. Before the objects are saved the main window's project
// folder (ProjectHost::setProjectDir) becomes path's folder; a failed save
// restores the previous folder. Returns false with a user-readable error.
bool saveProjectFile(const std::string& path, const Project& project,
                     const std::vector<ProjectTrack*>& rows, std::string& error);

// Reads a project file. On success returns the new project (now the current
// project) and fills rows with the track of each row, top to bottom; the caller
// adds the rows and then calls Project::afterLoad. A file that cannot be read or
// is damaged in any way gives null and a user-readable error; every object the
// load built has then been discarded (Serializable::discardAfterFailedLoad), the
// previous current project and project folder are back, and rows is empty.
Project* loadProjectFile(const std::string& path, std::vector<ProjectTrack*>& rows, std::string& error);

// The two halves without the file: the records and the closing record written
// to out, and read back from in (which must be seekable). readProject fails as
// loadProjectFile does, with the reason in error; they touch no project folder.
// Sample files writeProject writes stay temporaries (Serialize::addSideFile)
// until the caller commits or discards them.
void writeProject(std::ostream& out, const Project& project, const std::vector<ProjectTrack*>& rows);
Project* readProject(std::istream& in, std::vector<ProjectTrack*>& rows, std::string& error);

// Registers the load factories of the model's own classes ("Project",
// "MidiDataTrack", the audio data classes). Idempotent; loadProjectFile calls it.
void registerModelFactories();
