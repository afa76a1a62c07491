#pragma once
// A project with fake views: a FakeHost as the main window and one ruler track,
// as the main window's New command makes it.

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/Serialize.h"
#include "model/tests/FakeViews.h"
#include "testsupport/CapturingLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelFactories();
        registerFakeViewFactories();
        project = std::make_unique<Project>();
        project->addRulerTrack();
    }

    void TearDown() override
    {
        // Rows first, then the project, as the main window closes a project.
        host.owned.clear();
        project.reset();
    }

    FakeTrack* row(std::size_t i) { return static_cast<FakeTrack*>(host.rows.at(i)); }

    std::string saveText(const Project& p)
    {
        std::ostringstream out;
        writeProject(out, p, host.rows);
        // Only the text is wanted: no sample file is put in place.
        Serialize::discardSideFiles();
        return out.str();
    }

    // Reads text as a project file; the objects stay alive until
    // discardLoaded().
    Project* loadText(const std::string& text, std::vector<ProjectTrack*>& rows, std::string& error)
    {
        std::istringstream in(text);
        return readProject(in, rows, error);
    }

    void discardLoaded() { Serialize::discardLoadedObjects(); }

    CapturingLog log;
    FakeHost host;
    std::unique_ptr<Project> project;
};

// A folder of its own for files, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korbelt-model-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::size_t entryCount() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_))
            ++count;
        return count;
    }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}
