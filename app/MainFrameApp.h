#pragma once
// The application object: starts the program (settings, main window,
// start-up imports) and keeps the event loop alive after a failing handler.

#include <wx/app.h>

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

// Enters the project-file factories of every class in the serializer; the
// program and the GUI tests call it before any project is loaded.
void registerApplicationFactories();
