#pragma once
// A log target for tests: records every message with its level instead of
// showing it, and restores the previous target when it goes out of scope.

#include <wx/log.h>

#include <string>
#include <vector>

class CapturingLog : public wxLog {
public:
    struct Entry {
        wxLogLevel level;
        std::string text;
    };

    CapturingLog();
    ~CapturingLog() override;

    const std::vector<Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

    // True when some entry of at most this level (wxLOG_Error is the most
    // severe) contains the text.
    bool contains(const std::string& text, wxLogLevel atMost = wxLOG_Trace) const;
    bool hasErrors() const;
    std::string errorsText() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    std::vector<Entry> entries_;
    wxLog* previous_ = nullptr;
    wxLogLevel previousLevel_;
    bool previousVerbose_;
};
