// Replacing a file so that after a crash (of the writer or of the machine)
// its name holds either the old file whole or the new one whole.
//
// The new content goes to a file of its own under an unguessable name
// (QZunguessableName) in the same directory, made exclusively, given its
// mode (exactly, whatever the umask) and, when asked, its owner and group
// before a byte is in it; at the commit it is synced, renamed over the name
// in one step, and the directory is synced, so that the rename itself is on
// disk. A failure at any step (a full disk among them) leaves the old file
// as it was and removes the new one.
//
// The name is taken as the caller gives it: absolute, relative to the
// working directory, through links on its way; its last component is the
// file replaced (a link there is replaced by the file, its target left
// alone). A name whose last component is "." or "..", or that ends in "/",
// names a directory and is refused (EISDIR).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

class QZwholeFile {
public:
    QZwholeFile() = default;
    QZwholeFile(const QZwholeFile&) = delete;
    QZwholeFile& operator=(const QZwholeFile&) = delete;
    // Removes the new file unless it was committed.
    ~QZwholeFile();

    // The new file for path, empty and open for writing; false with errno.
    bool begin(const std::string& path, mode_t mode, uid_t owner = static_cast<uid_t>(-1),
               gid_t group = static_cast<gid_t>(-1));
    int fd() const { return fd_; }
    // Where the new file is until the commit, for a reader that checks it.
    std::string pending() const;
    // Synced, put at the name, the directory synced; false with errno and
    // the new file removed.
    bool commit();
    void abandon();

private:
    int dir_ = -1;
    int fd_ = -1;
    std::string dirName_, last_, temp_;
};

// The whole replacement in one call: write is given the new file's
// descriptor and returns whether it wrote all it meant to (errno set when
// not). false with errno, nothing changed.
bool QZreplaceWhole(const std::string& path, mode_t mode, const std::function<bool(int fd)>& write,
                    uid_t owner = static_cast<uid_t>(-1), gid_t group = static_cast<gid_t>(-1));

// The same with the whole content at hand.
bool QZreplaceWholeText(const std::string& path, const std::string& content, mode_t mode,
                        uid_t owner = static_cast<uid_t>(-1), gid_t group = static_cast<gid_t>(-1));
