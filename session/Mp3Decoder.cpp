/*
 * Decodes an MP3 into a WAV by running mpg123 as a child process. decodeMp3 first makes the input
 * path absolute and checks the decoder. It then picks the output folder: the input's own folder,
 * or, when the probe refuses it, a new temporary folder owned by the result. Next it asks about
 * replacing an existing WAV, lets the decoder write a uniquely named file owned by TemporaryFile,
 * and checks the exit status and that libsndfile opens the file. Only then is the file renamed
 * onto the target. The move operations and destructor of Mp3Decoding keep the temporary folder
 * owned by exactly one object.
 */
#include "session/Mp3Decoder.h"
#include "model/ModelStrings.h"

#include <sndfile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {


bool isExecutableFile(const std::string& path)
{
    // S_ISREG rejects directories, which also carry an execute bit, before access checks X_OK for
    // this process.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string readAll(wxInputStream* stream)
{
    std::string text;
    if (!stream)
        return text;
    // The stream may stand at its end or in a broken-pipe state already.
    stream->Reset();
    char buffer[4096];
    // Reads until a read yields zero bytes, which covers both end of stream and an error; a null
    // stream gives an empty string.
    for (;;) {
        stream->Read(buffer, sizeof buffer);
        const size_t got = stream->LastRead();
        if (got == 0)
            break;
        text.append(buffer, got);
    }
    return text;
}

std::string lastLine(const std::string& text)
{
    // Trailing whitespace is skipped first. For "a\nb\n", end is 2 and the newline before it is at
    // 1, so the result is "b"; text that is only whitespace gives "".
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return std::string();
    size_t start = text.find_last_of("\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start + 1);
}

bool opensAsSoundFile(const std::string& path)
{
    SF_INFO info{};
    // Only checks that libsndfile recognises and opens the file; no samples are read, and the
    // handle is closed at once.
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return false;
    sf_close(file);
    return true;
}

// The command line as a user would type it, for the log.
std::string displayedCommand(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        // Every argument but "-w" is quoted for display only; the process receives the argument
        // vector itself.
        line += argument == "-w" ? argument : "\"" + argument + "\"";
    }
    return line;
}

Mp3Decoding failure(const std::string& error)
{
    wxLogError("%s", toWxString(error));
    // The result has empty paths, so its destructor removes nothing.
    Mp3Decoding result;
    result.outcome = Mp3Decoding::Failed;
    result.error = error;
    return result;
}

// Removes the temporary file when the decoding goes no further.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string name) : path(std::move(name)) {}
    ~TemporaryFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
    // Called once the file has been renamed, so the destructor does not unlink a name that no
    // longer exists.
    void keep() { path.clear(); }

    std::string path;
};

} // namespace

bool needsMp3Decoding(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // Only the last path component counts, so a dot in a folder name is ignored. "/a/song.MP3"
    // gives "song.MP3", dot 4, last character '3': true; ".mp3" and "x." give false.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A name that only starts with a dot is a hidden file without extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    return name.back() == '3';
}

std::string findMp3Decoder(const std::string& executableDir, const std::string& searchPath)
{
    if (!executableDir.empty()) {
        const std::string beside = executableDir + "/mpg123/mpg123";
        if (isExecutableFile(beside))
            return beside;
    }
    size_t begin = 0;
    // `<=` also visits the empty entry after a trailing colon: "/usr/bin:" tries "/usr/bin" and
    // then ".". An empty searchPath runs the loop once, but the guard below skips it, so nothing
    // is searched.
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(':', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        // An empty entry stands for the current folder.
        std::string folder = searchPath.substr(begin, end - begin);
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/mpg123";
        if (!searchPath.empty() && isExecutableFile(candidate))
            return candidate;
        begin = end + 1;
    }
    return std::string();
}

std::string findMp3Decoder()
{
    const wxString executable = wxStandardPaths::Get().GetExecutablePath();
    const std::string folder(wxFileName(executable).GetPath().fn_str());
    const char* path = std::getenv("PATH");
    // An unset PATH counts as empty, so only the folder beside the executable is tried.
    return findMp3Decoder(folder, path ? path : "");
}

std::vector<std::string> mp3DecoderArguments(const std::string& decoder, const std::string& output,
                                             const std::string& input)
{
    return {decoder, "-w", output, input};
}

Mp3Decoding::Mp3Decoding(Mp3Decoding&& other) noexcept
    : outcome(other.outcome), wavPath(std::move(other.wavPath)), temporaryFolder(std::move(other.temporaryFolder)),
      error(std::move(other.error))
{
    // A moved-from string is left in an unspecified state, so the paths are cleared to keep the
    // source's destructor from removing the folder.
    other.wavPath.clear();
    other.temporaryFolder.clear();
}

Mp3Decoding& Mp3Decoding::operator=(Mp3Decoding&& other) noexcept
{
    if (this != &other) {
        // old takes this object's previous folder and removes it when it leaves scope at the end
        // of the block; self-assignment changes nothing.
        Mp3Decoding old(std::move(*this));
        outcome = other.outcome;
        wavPath = std::move(other.wavPath);
        temporaryFolder = std::move(other.temporaryFolder);
        error = std::move(other.error);
        other.wavPath.clear();
        other.temporaryFolder.clear();
    }
    return *this;
}

Mp3Decoding::~Mp3Decoding()
{
    if (temporaryFolder.empty())
        return;
    // The folder was made for this decoding alone; only what it made there
    // is removed, never more.
    if (!wavPath.empty())
        ::unlink(wavPath.c_str());
    ::rmdir(temporaryFolder.c_str());
}

bool canCreateFilesIn(const std::string& folder)
{
    std::string probe = folder + "/.korbelt-probe-XXXXXX";
    // mkstemp replaces the six X characters in place and creates the file exclusively.
    const int descriptor = ::mkstemp(probe.data());
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    ::unlink(probe.c_str());
    return true;
}

Mp3Decoding decodeMp3(const std::string& input, const std::string& decoder, const ReplaceQuestion& mayReplace,
                      const FolderProbe& writable)
{
    // The full path: it starts with a slash, so no name reaches the decoder
    // looking like an option.
    std::error_code error;
    // absolute does not require the file to exist; is_regular_file then rejects missing paths and
    // directories.
    const std::string fullInput = std::filesystem::absolute(input, error).string();
    if (error || !std::filesystem::is_regular_file(fullInput, error))
        return failure("The MP3 file \"" + input + "\" cannot be read.");
    if (decoder.empty())
        return failure("The MP3 decoder mpg123 was not found: install mpg123, or put it into a folder "
                       "mpg123 beside the Korbelt program.");

    // Owns the temporary folder from here on, so every failure below removes
    // it again.
    Mp3Decoding decoded;
    const std::filesystem::path inputPath(fullInput);
    const std::string inputFolder = inputPath.parent_path().string();
    std::string folder = inputFolder;
    if (!writable(inputFolder)) {
        std::string pattern = (std::filesystem::temp_directory_path(error) / "korbelt-mp3-XXXXXX").string();
        // mkdtemp writes the unique name into pattern. The reported reason comes from the
        // filesystem error if one was set, else from errno.
        if (error || !::mkdtemp(pattern.data()))
            return failure("The folder \"" + inputFolder + "\" takes no new files, and no temporary folder "
                           "could be made for the decoded audio: " + (error ? error.message() : std::strerror(errno)));
        folder = pattern;
        // Set straight away, so every failure return below removes the new folder.
        decoded.temporaryFolder = folder;
        wxLogMessage("The folder \"%s\" takes no new files: \"%s\" is decoded into the temporary folder \"%s\", "
                     "which is removed after the import.",
                     toWxString(inputFolder), toWxString(fullInput), toWxString(folder));
    }

    const std::string target = folder + "/" + inputPath.filename().string() + ".wav";
    // Asked only beside the input, because a fresh temporary folder cannot hold the target. With
    // no mayReplace the existing file is replaced without asking.
    if (decoded.temporaryFolder.empty() && std::filesystem::exists(target, error) && mayReplace &&
        !mayReplace(target)) {
        decoded.outcome = Mp3Decoding::Cancelled;
        return decoded;
    }

    // The decoder writes into a new file of its own beside the target, so
    // nothing of an existing file is lost or imported when it fails.
    std::string pattern = target.substr(0, target.size() - 4) + ".decoding-XXXXXX.wav";
    const int descriptor = ::mkstemps(pattern.data(), 4);
    if (descriptor < 0)
        return failure("Cannot create a file in \"" + folder + "\" for the decoded audio of \"" + fullInput +
                       "\": " + std::strerror(errno));
    ::close(descriptor);
    // From here on, every failure return unlinks the decoder's file.
    TemporaryFile temporary(pattern);

    const std::vector<std::string> arguments = mp3DecoderArguments(decoder, temporary.path, fullInput);
    wxLogMessage("%s", toWxString(displayedCommand(arguments)));
    // The pointers stay valid because arguments outlives the run; the vector ends with a null
    // entry as wxExecute expects.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // As the toolkit's own capturing execute does: the process object is
    // ours once the synchronous run has ended.
    auto* process = new wxProcess;
    process->Redirect();
    // In synchronous mode the result is the child's exit code, or -1 when it could not be run.
    const long status = wxExecute(argv.data(), wxEXEC_SYNC, process);
    const std::string output = readAll(process->GetInputStream());
    const std::string errors = readAll(process->GetErrorStream());
    delete process;
    if (!output.empty())
        wxLogMessage("mpg123: %s", toWxString(output));
    if (!errors.empty())
        wxLogMessage("mpg123: %s", toWxString(errors));

    // The decoder's last line of stderr, or of stdout when stderr is empty, is appended to any
    // failure message in parentheses.
    const std::string said = lastLine(errors.empty() ? output : errors);
    const std::string detail = said.empty() ? std::string() : " (" + said + ")";
    if (status == -1)
        return failure("The MP3 decoder \"" + decoder + "\" could not be run to its end" + detail +
                       ". Nothing was imported.");
    if (status != 0)
        return failure("The MP3 decoder failed on \"" + fullInput + "\" with exit status " +
                       std::to_string(status) + detail + ". Nothing was imported.");
    if (!opensAsSoundFile(temporary.path))
        return failure("The MP3 decoder wrote no readable WAV file for \"" + fullInput + "\"" + detail +
                       ". Nothing was imported.");

    // Renaming within one folder replaces an existing target in a single step, so the old WAV
    // stays until a checked result exists.
    std::filesystem::rename(temporary.path, target, error);
    if (error)
        return failure("Cannot rename the decoded audio to \"" + target + "\": " + error.message());
    temporary.keep();

    decoded.outcome = Mp3Decoding::Decoded;
    // decoded still carries any temporary folder, so the WAV and its folder go away when the
    // caller drops the result.
    decoded.wavPath = target;
    return decoded;
}
