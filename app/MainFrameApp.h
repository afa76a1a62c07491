#pragma once
// The application object: starts the program (settings, main window,
// start-up imports) and keeps the event loop alive after a failing handler.

#include <wx/app.h>

#include <string>
#include <vector>

class MainFrame;

class MainFrameApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    // A handler that throws (a range-checked list access, say) is reported
    // as an error and the program goes on.
    bool OnExceptionInMainLoop() override;

    MainFrame* frame = nullptr; // destroyed by the toolkit, not by the application
};

// Logs the exception being handled as an error; call it only inside a
// catch block.
void logCurrentException();

// The program's arguments (without the program's name) as the file system's
// bytes, kept by main before the toolkit converts them. Without them (the
// application started otherwise) the toolkit's arguments count.
void setCommandLineFiles(const std::vector<std::string>& files);

// Enters the project-file factories of every class in the serializer; the
// program and the GUI tests call it before any project is loaded.
void registerApplicationFactories();
