/*
 * Implements the log target that splits messages by severity. Warnings and errors join wxLogGui's
 * pending list until it holds maxPendingForUser; beyond that they are counted in dropped_, and
 * errorDropped_ remembers whether any was an error. Flush turns that count into one more message
 * before the base class shows the box, and discardPending forgets everything waiting. Lower levels
 * are written as UTF-8 lines to diagnostics_.
 */
#include "app/LogPolicy.h"

#include "model/RepeatedError.h"

#include <wx/intl.h>
#include <wx/time.h>

void KorbeltLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    // Lower wxLogLevel values are more severe, so this takes errors and warnings.
    if (level <= wxLOG_Warning) {
        const bool error = level <= wxLOG_Error;
        // With 100 messages waiting, a warning is counted and left out; an error evicts the latest
        // waiting warning, which is counted, and then joins, so the list stays at 100. Only when
        // all 100 are errors is the new error itself counted.
        if (m_aMessages.size() >= maxPendingForUser && !(error && dropLatestNonError())) {
            ++dropped_;
            errorDropped_ = errorDropped_ || error;
            return;
        }
        wxLogGui::DoLogRecord(level, msg, info);
        return;
    }
    const wxScopedCharBuffer text = msg.utf8_str();
    // Flushed after each line so diagnostics appear in order with anything else on the stream.
    std::fprintf(diagnostics_, "%s\n", text.data());
    std::fflush(diagnostics_);
}

bool KorbeltLog::dropLatestNonError()
{
    // Searches newest first, so the earliest warnings stay; the three parallel arrays lose the
    // same index.
    for (size_t i = m_aMessages.size(); i-- > 0;) {
        if (m_aSeverity[i] > wxLOG_Error) {
            m_aMessages.RemoveAt(i);
            m_aSeverity.RemoveAt(i);
            m_aTimes.RemoveAt(i);
            ++dropped_;
            return true;
        }
    }
    return false;
}

wxString KorbeltLog::droppedLine() const
{
    if (dropped_ == 1)
        return _("... and 1 more message");
    return wxString::Format(_("... and %s more messages"), countWithSeparators(dropped_));
}

wxArrayString KorbeltLog::messagesForUser() const
{
    wxArrayString messages = m_aMessages;
    if (dropped_)
        messages.Add(droppedLine());
    return messages;
}

void KorbeltLog::discardPending()
{
    Clear();
    dropped_ = 0;
    errorDropped_ = false;
}

void KorbeltLog::Flush()
{
    if (dropped_) {
        // The count goes in as a message of its own, as severe as the worst
        // one left out, so the box's title and icon tell of it too.
        wxLogRecordInfo info;
        info.timestampMS = wxGetUTCTimeMillis().GetValue();
        const wxString line = droppedLine();
        const wxLogLevel level = errorDropped_ ? wxLOG_Error : wxLOG_Warning;
        // The counters are reset before the record goes in, and the base DoLogRecord is called
        // directly, so the count line bypasses the bound.
        dropped_ = 0;
        errorDropped_ = false;
        wxLogGui::DoLogRecord(level, line, info);
    }
    wxLogGui::Flush();
}

void installLogPolicy()
{
    // SetActiveTarget returns the previous target, which is deleted here.
    delete wxLog::SetActiveTarget(new KorbeltLog);
    // Diagnostics logged with wxLogVerbose reach standard error as well.
    wxLog::SetVerbose(true);
}
