#include "app/LogPolicy.h"

void KorbeltLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    if (level <= wxLOG_Warning) {
        wxLogGui::DoLogRecord(level, msg, info);
        return;
    }
    const wxScopedCharBuffer text = msg.utf8_str();
    std::fprintf(diagnostics_, "%s\n", text.data());
    std::fflush(diagnostics_);
}

void installLogPolicy()
{
    delete wxLog::SetActiveTarget(new KorbeltLog);
    // Diagnostics logged with wxLogVerbose reach standard error as well.
    wxLog::SetVerbose(true);
}
