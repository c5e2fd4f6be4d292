/*
 * Mounts a small tmpfs that tests can fill and empty, and prepares and checks the files writers
 * leave on it. The constructor keeps the outcome of the mount in mounted_ and why_, so a refusal
 * is reported and not thrown; fill() and room() work on one filler file. The text
 * endShortOfAPage() returns is the prefix that linesAdded() later takes off, while
 * numberedLinesFault() judges a whole text by itself.
 */
#include "small_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "qztest.h"

namespace qztest {

SmallDisk::SmallDisk(const std::string& dir, const std::string& size)
    : dir_(dir.empty() ? makeTempDir("smalldisk") : dir) {
    // The result is ignored because the directory may exist already; one that could not be made
    // shows up as the mount's error.
    if (!dir.empty()) mkdir(dir_.c_str(), 0755);
    mounted_ = mount("qz-smalldisk", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size + ",mode=0755").c_str()) == 0;
    why_ = mounted_ ? "" : strerror(errno);
}

SmallDisk::~SmallDisk() {
    // The lazy unmount works even while a program still has a file open on the disk.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

bool SmallDisk::fill() { return fillDisk(path(".filler")); }

void SmallDisk::room() { unlink(path(".filler").c_str()); }

std::string endShortOfAPage(const std::string& path, size_t left, unsigned mode) {
    // With left 10 this is 4085 x's and a newline, 4086 bytes, 10 short of a 4096-byte page. left
    // must not exceed 4095, or the unsigned subtraction wraps.
    const std::string before = std::string(4095 - left, 'x') + "\n";
    writeFile(path, before, mode);
    return before;
}

std::string linesAdded(const std::string& path, const std::string& before, std::string* fault) {
    const std::string text = readFile(path);
    fault->clear();
    // A file cut shorter than before also compares unequal, so the substr below starts within the
    // text.
    if (text.compare(0, before.size(), before) != 0) {
        *fault = "the file no longer holds what it held before";
        return "";
    }
    const std::string added = text.substr(before.size());
    if (!added.empty() && added.back() != '\n') {
        *fault = "a torn line: \"" + added.substr(added.rfind('\n') == std::string::npos ? 0 : added.rfind('\n') + 1) + "\"";
        return "";
    }
    return added;
}

std::string numberedLinesFault(const std::string& text, int count, const std::string& notice) {
    if (!text.empty() && text.back() != '\n') return "a torn last line: " + text.substr(text.rfind('\n') + 1);
    int next = 0, notices = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        // end is always found, because a text without a final newline was turned away above.
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find(notice) != std::string::npos) {
            ++notices;
            continue;
        }
        const size_t word = line.find("line ");
        const std::string want = std::to_string(next);
        if (word == std::string::npos || line.find("line ", word + 1) != std::string::npos ||
            line.compare(word + 5, want.size(), want) != 0 ||
            (word + 5 + want.size() < line.size() && std::isdigit(static_cast<unsigned char>(line[word + 5 + want.size()]))))
            return "line " + want + " is \"" + line + "\"";
        ++next;
    }
    if (next != count) return std::to_string(next) + " lines of " + std::to_string(count);
    if (notices != 1) return std::to_string(notices) + " lines say \"" + notice + "\"";
    return "";
}

}  // namespace qztest
