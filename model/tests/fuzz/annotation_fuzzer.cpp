// Feeds arbitrary bytes to the annotation-file reader: it must end, and every
// time it hands on must be a finite, non-negative number within its bound.

#include "model/AnnotationReader.h"

#include <wx/log.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

namespace {

class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    delete wxLog::SetActiveTarget(new SilentLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    in.imbue(std::locale::classic());
    readAnnotations(in, [](const std::string&, const std::vector<double>& times) {
        for (double t : times)
            if (!std::isfinite(t) || t < 0.0 || t > 66666666.0)
                std::abort();
    });
    return 0;
}
