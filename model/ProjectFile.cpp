#include "model/ProjectFile.h"

#include "model/AtomicFile.h"
#include "model/AudioDataTrack.h"
#include "model/AudioLibObject.h"
#include "model/AudioSegment.h"
#include "model/MidiDataTrack.h"
#include "model/MidiSegment.h"
#include "model/Project.h"
#include "model/ProjectHost.h"
#include "model/ProjectTrack.h"
#include "model/Serialize.h"

#include <wx/log.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <locale>
#include <ostream>
#include <set>
#include <streambuf>

namespace {

// A read-only, seekable view of a file held in memory: the loader seeks back
// for its second pass and measures what is left before every count.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(char* data, std::size_t size) { setg(data, data, data + size); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        off_type base = 0;
        if (direction == std::ios_base::cur)
            base = gptr() - eback();
        else if (direction == std::ios_base::end)
            base = egptr() - eback();
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

std::string folderOf(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), ignored);
    if (absolute.empty())
        absolute = std::filesystem::u8path(path);
    return absolute.parent_path().u8string();
}

// Sets the main window's project folder for one save or load and puts the old
// one back unless the operation succeeded.
class ProjectDirScope {
public:
    explicit ProjectDirScope(const std::string& path)
        : host_(ProjectHost::getMain())
    {
        if (!host_)
            return;
        previous_ = host_->getProjectDir();
        host_->setProjectDir(folderOf(path));
    }
    ~ProjectDirScope()
    {
        if (host_ && !kept_)
            host_->setProjectDir(previous_);
    }
    void keep() { kept_ = true; }

private:
    ProjectHost* host_;
    std::string previous_;
    bool kept_ = false;
};

// Far above any real project (a ten-minute analysis stores about 40 MB of
// band accents), and still small enough to hold in memory while loading.
constexpr std::uintmax_t maxProjectFileSize = std::uintmax_t(1) << 30;

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

} // namespace

namespace {

// Every placement of a loaded MIDI segment holds its own reference; the one
// the load factory gave the segment goes now, so a segment no placement holds
// is freed (and leaves loadMap, which may still be used to discard the load).
void releaseLoadReferences()
{
    for (auto it = loadMap.begin(); it != loadMap.end();) {
        MidiSegment* segment = dynamic_cast<MidiSegment*>(it->second);
        if (segment && segment->getReferenceCount() == 1)
            it = loadMap.erase(it);
        else
            ++it;
        if (segment)
            segment->release();
    }
}

} // namespace

void registerModelFactories()
{
    Serialize::setFactory("Project", &Project::create);
    Serialize::setFactory("MidiDataTrack", &MidiDataTrack::create);
    Serialize::setFactory("AudioDataTrack", &AudioDataTrack::create);
    Serialize::setFactory("AudioSegment", &AudioSegment::create);
    Serialize::setFactory("AudioLibObject", &AudioLibObject::create);
    Serialize::setFactory("MidiSegment", &MidiSegment::create);
}

void writeProject(std::ostream& out, const Project& project, const std::vector<ProjectTrack*>& rows)
{
    out.imbue(std::locale::classic());
    oidMap.clear();
    Serialize::savePhase = false;
    project.serialize(out);
    // The rows are the project's tracks, so this registers nothing new; a row
    // the project does not reach still gets its record.
    for (ProjectTrack* track : rows)
        if (track)
            track->serialize(out);
    Serialize::saveMap(out);

    out << "MainFrame ";
    Serialize::writeInt(static_cast<int>(rows.size()), out);
    for (ProjectTrack* track : rows)
        Serialize::writeRef(track, out);
    out.put('\n');
}

Project* readProject(std::istream& in, std::vector<ProjectTrack*>& rows, std::string& error)
{
    rows.clear();
    in.imbue(std::locale::classic());
    Project* project = Serialize::load(in);
    if (!project) {
        error = Serialize::loadError();
        return nullptr;
    }

    // The closing record: the number of rows, then the track of each row.
    const std::vector<ProjectTrack*> tracks = project->getTracks();
    const std::set<ProjectTrack*> projectTracks(tracks.begin(), tracks.end());
    std::set<ProjectTrack*> seen;
    const int count = Serialize::readInt(in);
    if (in.fail() || count < 0 || static_cast<std::size_t>(count) > loadMap.size()) {
        error = "the closing record \"MainFrame\" is damaged";
    } else {
        for (int i = 0; i < count; ++i) {
            ProjectTrack* track = dynamic_cast<ProjectTrack*>(Serialize::readRef(in));
            if (in.fail()) {
                error = "the closing record \"MainFrame\" is damaged";
                break;
            }
            if (!track || !projectTracks.count(track)) {
                error = "a track row names no track of the project";
                break;
            }
            if (!seen.insert(track).second) {
                error = "a track has two rows";
                break;
            }
            rows.push_back(track);
        }
    }
    if (!error.empty()) {
        rows.clear();
        Serialize::discardLoadedObjects();
        return nullptr;
    }
    releaseLoadReferences();
    return project;
}

bool saveProjectFile(const std::string& path, const Project& project,
                     const std::vector<ProjectTrack*>& rows, std::string& error)
{
    error.clear();
    ProjectDirScope projectDir(path);
    AtomicFile file(path);
    if (!file.isOpen()) {
        error = "Cannot save the project as " + quoted(path) + ": " + file.error() + ".";
        return false;
    }
    Serialize::clearSaveFailure();
    writeProject(file.stream(), project, rows);
    if (!Serialize::saveFailure().empty()) {
        error = "Cannot save the project as " + quoted(path) + ": " + Serialize::saveFailure() + ".";
        return false;
    }
    if (!file.commit()) {
        error = "Cannot save the project as " + quoted(path) + ": " + file.error() + ".";
        return false;
    }
    projectDir.keep();
    return true;
}

Project* loadProjectFile(const std::string& path, std::vector<ProjectTrack*>& rows, std::string& error)
{
    rows.clear();
    error.clear();
    registerModelFactories();

    std::error_code failure;
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (!std::filesystem::exists(file, failure)) {
        error = "The project file " + quoted(path) + " does not exist.";
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(file, failure)) {
        error = quoted(path) + " is not a project file.";
        return nullptr;
    }
    std::ifstream stream(file, std::ios::in | std::ios::binary);
    std::string content;
    if (stream) {
        // The size first, so the file is read in one piece; a file that grows
        // meanwhile is read up to that size.
        const std::uintmax_t size = std::filesystem::file_size(file, failure);
        if (!failure && size > maxProjectFileSize) {
            error = "The project file " + quoted(path) + " is too large to be a project file.";
            return nullptr;
        }
        if (!failure) {
            content.resize(static_cast<std::size_t>(size));
            stream.read(content.data(), static_cast<std::streamsize>(size));
            content.resize(static_cast<std::size_t>(stream.gcount()));
        }
    }
    if (!stream && !stream.eof()) {
        error = "The project file " + quoted(path) + " cannot be read.";
        return nullptr;
    }
    if (content.empty()) {
        error = "The project file " + quoted(path) + " is empty.";
        return nullptr;
    }

    ProjectDirScope projectDir(path);
    MemoryBuffer buffer(content.data(), content.size());
    std::istream in(&buffer);
    std::string why;
    Project* project = readProject(in, rows, why);
    if (!project) {
        error = "The project file " + quoted(path) + " is damaged and was not opened: " + why + ".";
        return nullptr;
    }
    projectDir.keep();
    return project;
}
