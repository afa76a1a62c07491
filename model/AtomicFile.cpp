/*
 * Creates a uniquely named temporary file beside the target with the target's existing mode (or
 * 0666 less the umask) and streams writes into it through a 64 KiB buffer. At commit it flushes,
 * closes, fsyncs and renames that file over the target. Each failing step records a message and
 * returns false, leaving open_, finished_ or committed_ unset. The destructor deletes the
 * temporary file whenever committed_ was never set. finish() may be called on its own before
 * commit(), which then goes straight to the rename.
 */
#include "model/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <locale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mode a newly created file would get: 0666 less the process's umask, or
// the existing target's mode, so replacing a file keeps its permissions.
mode_t modeFor(const std::string& target)
{
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // umask(0) sets the mask to 0 and returns the old one, which the next line puts back; a mask
    // of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(const std::string& target)
    : target_(target)
{
    struct stat existing;
    if (target.empty()) {
        fail("no file name was given");
        return;
    }
    if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        fail("it is a folder");
        return;
    }
    // mkstemp replaces the six X's and creates the file next to the target, so the later rename
    // stays within the target's folder.
    std::string name = target + ".XXXXXX";
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) {
        fail(std::strerror(errno));
        return;
    }
    ::fchmod(descriptor, modeFor(target));
    ::close(descriptor);
    temporary_ = name;

    out_.rdbuf()->pubsetbuf(buffer_, sizeof buffer_);
    out_.imbue(std::locale::classic());
    out_.open(temporary_, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out_) {
        fail(std::strerror(errno));
        return;
    }
    open_ = true;
}

AtomicFile::~AtomicFile()
{
    if (out_.is_open())
        out_.close();
    // Without a successful commit the temporary file is deleted, including after a finish() that
    // succeeded.
    if (!temporary_.empty() && !committed_)
        std::remove(temporary_.c_str());
}

bool AtomicFile::fail(const std::string& what)
{
    // Only the first error is kept, so a later step cannot hide the first cause.
    if (error_.empty())
        error_ = what;
    return false;
}

bool AtomicFile::finish()
{
    // A finish() already done before commit() is not repeated.
    if (finished_)
        return true;
    if (!open_)
        return fail("the file was not opened");
    out_.flush();
    if (!out_)
        return fail("writing failed (is the disk full?)");
    out_.close();
    if (out_.fail())
        return fail("writing failed (is the disk full?)");
    // The data must be on the disk before the rename makes it the file.
    const int descriptor = ::open(temporary_.c_str(), O_RDONLY);
    if (descriptor < 0 || ::fsync(descriptor) != 0) {
        const int cause = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        return fail(std::strerror(cause));
    }
    ::close(descriptor);
    finished_ = true;
    return true;
}

bool AtomicFile::commit()
{
    if (!finish())
        return false;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return fail(std::strerror(errno));
    committed_ = true;
    return true;
}
