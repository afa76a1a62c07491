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

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <locale>
#include <ostream>
#include <set>
#include <streambuf>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A project file mapped read-only into memory. No copy and no size cap: a
// project that saves must open, and a five-hour analysis alone writes over a
// gigabyte of band accents. The mapped pages are the file's own, so memory
// grows only by what the loaded project holds.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            error_ = std::strerror(errno);
            return;
        }
        struct stat status;
        if (::fstat(descriptor, &status) != 0) {
            error_ = std::strerror(errno);
        } else if (status.st_size > 0) {
            void* data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                                descriptor, 0);
            if (data == MAP_FAILED) {
                error_ = std::strerror(errno);
            } else {
                data_ = static_cast<char*>(data);
                size_ = static_cast<std::size_t>(status.st_size);
                ::madvise(data, size_, MADV_SEQUENTIAL);
            }
        }
        ::close(descriptor);
    }
    ~MappedFile()
    {
        if (data_)
            ::munmap(data_, size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Null when the file is empty or could not be mapped (error() says why).
    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& error() const { return error_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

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

// The id an object was loaded under.
int loadedId(const Serializable* object)
{
    for (const auto& [id, loaded] : loadMap)
        if (loaded == object)
            return id;
    return -1;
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
    // Only the line end may follow the rows; what stands after it is not read.
    if (error.empty() && !Serialize::atLineEnd(in))
        error = "the closing record \"MainFrame\" holds more than its rows";
    // Each track of the project has a row: one without would stay hidden and
    // still play.
    if (error.empty() && rows.size() != projectTracks.size())
        error = "the closing record \"MainFrame\" leaves a track of the project without a row";
    std::vector<const Serializable*> reached;
    if (error.empty()) {
        // Data tracks belong to the tracks that show them and go with them:
        // data no listed track holds would never be freed, nor played.
        std::set<const Serializable*> heldData;
        for (const ProjectTrack* track : tracks) {
            heldData.insert(track->getAudioDataTrack());
            heldData.insert(track->getMidiDataTrack());
        }
        reached = Serialize::reachableFrom({project});
        for (const Serializable* object : reached) {
            auto* track = dynamic_cast<const ProjectTrack*>(object);
            if (track && projectTracks.count(const_cast<ProjectTrack*>(track)) == 0) {
                error = "a track the project does not list is used by one it lists";
                break;
            }
            const bool audio = dynamic_cast<const AudioDataTrack*>(object) != nullptr;
            if ((audio || dynamic_cast<const MidiDataTrack*>(object)) && heldData.count(object) == 0) {
                error = std::string("the \"") + (audio ? "AudioDataTrack" : "MidiDataTrack") + "\" record " +
                        std::to_string(loadedId(object)) + " is used by the project but held by none of its tracks";
                break;
            }
        }
    }
    if (!error.empty()) {
        rows.clear();
        Serialize::discardLoadedObjects();
        return nullptr;
    }
    // Records nothing refers to go first; then each placed MIDI segment gives
    // up the reference its factory took, so only placements hold it.
    Serialize::freeUnreached(reached);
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
    // Every file of the save (the channels' side files and the project file)
    // is written in full to a temporary file before any replaces its target;
    // a failure removes the temporaries and leaves every old file as it was.
    struct DiscardSideFiles {
        ~DiscardSideFiles() { Serialize::discardSideFiles(); }
    } discardSideFiles;
    writeProject(file.stream(), project, rows);
    if (Serialize::saveFailure().empty())
        Serialize::finishSideFiles();
    if (!Serialize::saveFailure().empty()) {
        error = "Cannot save the project as " + quoted(path) + ": " + Serialize::saveFailure() + ".";
        return false;
    }
    if (!file.finish()) {
        error = "Cannot save the project as " + quoted(path) + ": " + file.error() + ".";
        return false;
    }
    if (!Serialize::commitSideFiles()) {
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
    const MappedFile content(file.string());
    if (!content.error().empty()) {
        error = "The project file " + quoted(path) + " cannot be read: " + content.error() + ".";
        return nullptr;
    }
    if (!content.data()) {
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
