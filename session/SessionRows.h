#pragma once
// What the project session uses of the main window's track rows and commands.
// The main window implements it; the session's tests use a fake. The rows
// themselves (track windows, panels, spacers) are the window's: the session
// only says when they come and go.

#include <vector>

class ProjectTrack;

class SessionRows {
public:
    virtual ~SessionRows() = default;

    // The tracks of the rows, top to bottom, as a save stores them.
    virtual std::vector<ProjectTrack*> rowTracks() const = 0;
    // Shows the rows a load built, top to bottom.
    virtual void showLoadedRows(const std::vector<ProjectTrack*>& tracks) = 0;
    // Destroys every row with its track window (whose editors delete the data
    // tracks). The project has collected its audio before.
    virtual void destroyRows() = 0;
    // A project was made or loaded: the window enables the project's commands
    // and controls; after a load (loaded true) the panels show the state the
    // file gave the tracks and the rows are laid out.
    virtual void projectOpened(bool loaded) = 0;
    // The project is about to go: the window disables them again.
    virtual void projectClosing() = 0;
    // The project holds audio: the analysis command becomes usable.
    virtual void audioAvailable() = 0;
};
