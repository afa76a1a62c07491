#pragma once
// The steps of starting the program, apart from the application object so
// that tests can run them in-process.

#include <string>
#include <vector>

class MainFrame;

// Reads the stored window size, then creates the main window (id 1, title
// "Korbelt") at (0, 0) with that size and shows it.
MainFrame* createMainWindow();

// The start-up imports: the command line's argument (the file system's bytes)
// when there is exactly one, then always the "Select audio file to import"
// dialog; the file chosen there is imported and, when that imported a track,
// gets the analysis MIDI track beside it.
void runStartupImports(MainFrame* frame, const std::vector<std::string>& arguments);
