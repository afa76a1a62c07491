#pragma once
// A fresh folder that stands as HOME while a test runs (settings land in
// ~/.Korbelt, so no test sees another's or the user's), and holds the test's
// files.

#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstdlib>
#include <string>

class TempHome {
public:
    // Makes the folder and points HOME at it; false, with HOME untouched,
    // when the folder cannot be made.
    bool enter(const wxString& prefix)
    {
        folder = wxFileName::CreateTempFileName(prefix);
        wxRemoveFile(folder);
        if (!wxMkdir(folder))
            return false;
        const char* home = std::getenv("HOME");
        previousHome = home ? home : "";
        setenv("HOME", folder.fn_str(), 1);
        entered = true;
        return true;
    }

    // Points HOME back and removes the folder with all it holds.
    void leave()
    {
        if (!entered)
            return;
        entered = false;
        setenv("HOME", previousHome.c_str(), 1);
        wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    }

    wxString file(const wxString& name) const { return wxFileName(folder, name).GetFullPath(); }

    wxString folder;

private:
    std::string previousHome;
    bool entered = false;
};
