// Feeds arbitrary bytes to the project-file reader, with fake track and ruler
// classes standing in for the windows. A file that loads is laid out and
// saved, and what was saved must load again and save to the same bytes.

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/Serialize.h"
#include "model/tests/FakeViews.h"

#include <wx/log.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Logging would dominate the run time; the fuzzer only looks for crashes,
// leaks, hangs and broken round trips.
class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

std::string save(const Project& project, const std::vector<ProjectTrack*>& rows)
{
    std::ostringstream out;
    writeProject(out, project, rows);
    // Only the text is wanted: no sample file is put in place.
    Serialize::discardSideFiles();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    delete wxLog::SetActiveTarget(new SilentLog);
    registerModelFactories();
    registerFakeViewFactories();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeHost host;
    // Audio channels look for their sample files here; there are none.
    host.projectDir = "/nonexistent-korbelt-fuzz";

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ProjectTrack*> rows;
    std::string error;
    Project* project = readProject(in, rows, error);
    if (!project) {
        if (error.empty() || !loadMap.empty() || Project::getCurrent())
            std::abort();
        return 0;
    }
    project->afterLoad();
    const std::string first = save(*project, rows);
    Serialize::discardLoadedObjects();

    std::istringstream again(first);
    project = readProject(again, rows, error);
    if (!project)
        std::abort();   // what was saved must load
    project->afterLoad();
    const std::string second = save(*project, rows);
    Serialize::discardLoadedObjects();
    if (first != second)
        std::abort();
    return 0;
}
