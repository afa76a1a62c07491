#pragma once
// Where the program's log messages go, decided here once: errors and
// warnings are shown to the user (collected and shown in a message box when
// the event loop next idles); information and diagnostics go to standard
// error only, so the routine messages of saving, loading and importing never
// flood the user.
//
// The messages waiting for the message box are bounded: a flood of errors
// (a damaged file, a fault met on every repaint) would otherwise fill memory
// and freeze the window while the box lists them all. Past the bound the
// box ends with a line saying how many more there were; an error still
// takes the place of a waiting warning, so errors are what the user sees.

#include <wx/log.h>

#include <cstdio>

class KorbeltLog : public wxLogGui {
public:
    // At most this many messages wait for the message box, besides the line
    // that counts the ones left out.
    static constexpr size_t maxPendingForUser = 100;

    // diagnostics: where information and diagnostics are written.
    explicit KorbeltLog(FILE* diagnostics = stderr) : diagnostics_(diagnostics) {}

    // Messages waiting to be shown to the user, with the line counting those
    // left out when there is one.
    size_t pendingForUser() const { return m_aMessages.size() + (dropped_ ? 1 : 0); }
    // Their texts, in the order the message box shows them.
    wxArrayString messagesForUser() const;
    void discardPending();

    void Flush() override;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    // Makes room for an error by leaving out the latest waiting message that
    // is not an error; false when every waiting message is one.
    bool dropLatestNonError();
    wxString droppedLine() const;

    FILE* diagnostics_;
    size_t dropped_ = 0;
    bool errorDropped_ = false;
};

// Installs KorbeltLog as the program's log target (the previous one is
// deleted).
void installLogPolicy();
