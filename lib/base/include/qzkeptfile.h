// A log that root appends to and that never outgrows its share of the disk:
// when the next line would take the file past its size, the file becomes
// generation 1 (".1"), the older ones move one place up (".2", ...) and the
// oldest beyond the kept count goes; writing goes on in a new, empty file
// (the same file emptied, when something by the first generation's name
// keeps it from being moved).
// reopen() takes the file by its name again (after someone moved it aside,
// on SIGHUP). Opened without following a link (QZopenNoFollow, which takes
// the name back from a file another user put there), the group the
// station's ("qz") when it exists.
//
// The log's directory is one the station's group may write (sticky): a
// member can make a file by a generation's name that the writer never made.
// A reader therefore takes only files that are the writer's own.
//
// A line is written whole or not at all; what the disk cannot take is held
// (QZlineLog) and written in order by flush() once there is room.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qzfd.h"
#include "qzlinelog.h"

class QZkeptFile {
public:
    // maxBytes 0: never switched. generations: the older files kept (0 to 9).
    QZkeptFile(std::string path, long maxBytes, int generations, mode_t mode = 0640);
    ~QZkeptFile();
    QZkeptFile(const QZkeptFile&) = delete;
    QZkeptFile& operator=(const QZkeptFile&) = delete;

    // false with errno when the file cannot be opened.
    bool open();
    bool reopen();
    // One whole line (newline included), switched to a new file first when
    // it would not fit: written, or held while the disk takes nothing.
    // False with errno only when it is lost (past the bound of what is
    // held).
    bool write(const std::string& line) { return add(line) != QZlineLog::Took::Lost; }
    QZlineLog::Took add(const std::string& line) { return held_.add(line); }
    // One whole line in the file now, after what is held, or nothing of it
    // and nothing held: for a line that must be in the file (the kernel has
    // it) before it is acknowledged. False with errno.
    bool writeNow(const std::string& line) { return (!holding() || flush()) && put(line); }
    // What is held written as far as the disk takes it (the owner's timer
    // calls it while holding()); true once nothing is held.
    bool flush() { return held_.flush(); }
    bool holding() const { return held_.holding(); }
    QZlineLog& held() { return held_; }
    bool isOpen() const { return fd_ >= 0; }
    // The file written to (-1 when none is open): its identity is the
    // written file's, whatever its name names by now.
    int descriptor() const { return fd_; }
    // say is given the line of what an open found in the file's place when
    // it was not the writer's own (a file another user put there is moved
    // aside and the writer's made anew), once, as it is found: the owner
    // logs it.
    void onFound(std::function<void(const std::string&)> say) { say_ = std::move(say); }
    const std::string& path() const { return path_; }

    static constexpr int kMaxGenerations = 9;
    // The files a reader takes, oldest first (the kept generations, then the
    // file itself), each opened read-only without following a link on the
    // way or at the place. Only a regular file with one link, owned by
    // writer and that neither its group nor others may write, is taken;
    // anything else by such a name is passed over as if it were not there.
    static std::vector<QZfd> openReadingOrder(const std::string& path, uid_t writer);

private:
    bool shift();
    bool put(const std::string& line);
    std::string path_;
    long maxBytes_;
    int generations_;
    mode_t mode_;
    int fd_ = -1;
    long size_ = 0;
    std::function<void(const std::string&)> say_;
    QZlineLog held_;
};
