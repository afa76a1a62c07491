/*
 * Installs itself as the active wx log target for as long as it lives and restores the previous
 * target, level and verbosity afterwards. While it is active, every message reaches DoLogRecord,
 * which stores it as a level with UTF-8 text. contains, hasErrors and errorsText read that list
 * under the same lock.
 */
#include "testsupport/CapturingLog.h"

#include <mutex>

namespace {
// One mutex is shared by every CapturingLog, so a record and a query never touch a list at the
// same time.
std::mutex captureMutex;
}

CapturingLog::CapturingLog()
{
    previousLevel_ = wxLog::GetLogLevel();
    previousVerbose_ = wxLog::GetVerbose();
    previous_ = wxLog::SetActiveTarget(this);
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);
}

CapturingLog::~CapturingLog()
{
    wxLog::SetActiveTarget(previous_);
    wxLog::SetLogLevel(previousLevel_);
    wxLog::SetVerbose(previousVerbose_);
}

void CapturingLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&)
{
    std::lock_guard<std::mutex> lock(captureMutex);
    entries_.push_back({level, std::string(msg.utf8_str())});
}

bool CapturingLog::contains(const std::string& text, wxLogLevel atMost) const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    for (const auto& e : entries_)
        if (e.level <= atMost && e.text.find(text) != std::string::npos)
            return true;
    return false;
}

bool CapturingLog::hasErrors() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    for (const auto& e : entries_)
        if (e.level <= wxLOG_Error)
            return true;
    return false;
}

std::string CapturingLog::errorsText() const
{
    std::lock_guard<std::mutex> lock(captureMutex);
    std::string all;
    for (const auto& e : entries_)
        if (e.level <= wxLOG_Error)
            all += e.text + "\n";
    return all;
}
