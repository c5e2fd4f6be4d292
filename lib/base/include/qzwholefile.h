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
// The writer holds a lock (flock) on its new file from just after making it
// to just after the rename. A new file of the name's form, of the writer's
// own user, unlocked and over a minute old, was left by a writer killed
// before its commit: the next writer of the same name removes it.
//
// The name is taken as the caller gives it: absolute, relative to the
// working directory, through links on its way; its last component is the
// file replaced (a link there is replaced by the file, its target left
// alone). A name whose last component is "." or "..", or that ends in "/",
// names a directory and is refused (EISDIR). A directory descriptor may
// stand for the working directory: the name is then taken from it.
//
// This is the one place of the station that writes a file aside and
// renames it over the one readers open; a writer whose file a library
// makes under a name of its own puts it in place with QZputWhole.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <string>

// How the new file is made, beyond its content.
struct QZwholeMode {
    QZwholeMode(mode_t m = 0644) : mode(m) {}  // NOLINT: a mode alone is the common case
    mode_t mode;
    // mode less the process's file-creation mask, as open(2) makes a file,
    // rather than mode exactly.
    bool lessUmask = false;
    // The replaced file's permission bits, when a regular file is at the
    // name (never followed); a new file is made as above.
    bool keepReplaced = false;
    // false: neither the file nor the directory is synced, for a file
    // rewritten at every turn of a loop, whose next turn writes it again;
    // a crash of the machine may then find the old file at the name.
    bool sync = true;
    // Given before a byte is in the file; -1 leaves the writer's.
    uid_t owner = static_cast<uid_t>(-1);
    gid_t group = static_cast<gid_t>(-1);
};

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
    // path from the directory dir (AT_FDCWD: the working directory), the
    // descriptor the caller's, never closed here.
    bool begin(int dir, const std::string& path, const QZwholeMode& how);
    // Open for reading and writing.
    int fd() const { return fd_; }
    // Where the new file is until the commit, for a reader that checks it.
    std::string pending() const;
    // Synced, put at the name, the directory synced; false with errno and
    // the new file removed.
    bool commit();
    void abandon();

private:
    bool open(int at, const std::string& path, const QZwholeMode& how);
    int dir_ = -1;
    int fd_ = -1;
    bool sync_ = true;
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

bool QZreplaceWhole(int dir, const std::string& path, const QZwholeMode& how,
                    const std::function<bool(int fd)>& write);
bool QZreplaceWholeText(int dir, const std::string& path, const std::string& content, const QZwholeMode& how);

// A file a library wrote under temp, in the directory dir, put at name in
// the same directory: synced, renamed over name in one step, the directory
// synced. temp is its maker's and should be as hard to guess as
// QZunguessableName makes one. false with errno and temp removed, the old
// file as it was (unless only the directory's sync failed: then the new
// file is at the name, and may not be after a crash of the machine).
bool QZputWhole(int dir, const std::string& temp, const std::string& name);
// The same with temp and path named from the working directory; temp in
// path's directory.
bool QZputWhole(const std::string& temp, const std::string& path);
