#pragma once
// Where the program's log messages go, decided here once: errors and
// warnings are shown to the user (collected and shown in a message box when
// the event loop next idles); information and diagnostics go to standard
// error only, so the routine messages of saving, loading and importing never
// flood the user.

#include <wx/log.h>

#include <cstdio>

class KorbeltLog : public wxLogGui {
public:
    // diagnostics: where information and diagnostics are written.
    explicit KorbeltLog(FILE* diagnostics = stderr) : diagnostics_(diagnostics) {}

    // Messages waiting to be shown to the user.
    size_t pendingForUser() const { return m_aMessages.size(); }
    void discardPending() { Clear(); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    FILE* diagnostics_;
};

// Installs KorbeltLog as the program's log target (the previous one is
// deleted).
void installLogPolicy();
