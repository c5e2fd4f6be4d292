// A disk of a few pages that a test fills: a tmpfs of the test's own mount
// namespace, mounted at a fresh directory or over a directory of the
// station's (a log directory, say). fill() takes every page left, room()
// gives them back.
#pragma once

#include <string>

namespace qztest {

class SmallDisk {
public:
    // Over dir (made when missing); "" for a fresh directory under /tmp.
    explicit SmallDisk(const std::string& dir = "", const std::string& size = "64k");
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why the mount was refused.
    const std::string& why() const { return why_; }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool fill();
    void room();

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};

// The two states a writer meets the disk in: full, or with room.
struct DiskState {
    const char* what;
    bool full;
};
inline const DiskState kFullOrRoom[] = {{"the disk full", true}, {"room on the disk", false}};

// Makes the file at path (mode) end `left` bytes short of its last page, a
// line of x's, for a writer to add a line that does not fit; what it holds.
std::string endShortOfAPage(const std::string& path, size_t left, unsigned mode = 0640);
// What a writer added to the file since it held `before`: the lines after
// it, each whole. "" with *fault set when the file no longer begins with
// before or ends in part of a line.
std::string linesAdded(const std::string& path, const std::string& before, std::string* fault);

// What is wrong with a file's text that should hold lines numbered 0 to
// count-1 in order, each once and whole (a line's number is the word after
// its one "line "), and among them the one line holding notice: "" when
// nothing.
std::string numberedLinesFault(const std::string& text, int count, const std::string& notice);

}  // namespace qztest
