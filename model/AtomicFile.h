#pragma once
// Writes a file through a temporary file beside it, renamed over the target
// only when everything was written: a failed write cannot clobber the old file.
//
//     AtomicFile file(path);
//     if (file.isOpen()) { file.stream() << ...; ok = file.commit(); }
//     if (!ok) show file.error();
//
// The temporary file is removed when the object is destroyed without a
// successful commit. Paths are UTF-8 bytes.

#include <fstream>
#include <string>

class AtomicFile {
public:
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool isOpen() const { return open_; }
    // Binary (no line-end translation), classic "C" locale.
    std::ostream& stream() { return out_; }
    // Flushes, closes and syncs the temporary file; false with error() set
    // when that failed. For a save of several files: finish every one before
    // renaming any.
    bool finish();
    // Finishes (unless done) and renames the temporary file over the target;
    // false with error() set when any step failed.
    bool commit();
    const std::string& target() const { return target_; }
    // Why opening or committing failed, readable by a user.
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);

    std::string target_;
    std::string temporary_;
    std::ofstream out_;
    char buffer_[1 << 16];
    bool open_ = false;
    bool finished_ = false;
    bool committed_ = false;
    std::string error_;
};
