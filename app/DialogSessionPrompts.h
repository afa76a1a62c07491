#pragma once
// The project session's questions and file choosers as the main window's
// dialogs.

#include "session/SessionPrompts.h"

class wxWindow;

class DialogSessionPrompts : public SessionPrompts {
public:
    explicit DialogSessionPrompts(wxWindow* parent) : parent(parent) {}

    SaveAnswer askSaveChanges(bool canCancel) override;
    bool askReplace(const std::string& path) override;
    std::string chooseFile(FileKind kind) override;
    int chooseAudioTrack(const std::string& title, const std::vector<std::string>& names) override;
    bool chooseMeterAnalysis() override;

private:
    wxWindow* parent;
};
