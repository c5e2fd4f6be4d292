/*
 * Reads the paging carriers: readCarriers takes in the file's text up to a cap and parseCarriers
 * picks the names out of it.
 */
#include "Carriers.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace zrsadmin {

const char* const kCarriersFile = "/usr/QZ/conf/zr.carriers";

namespace {

const size_t kMaxFile = 1 << 20;
const size_t kMaxCarrier = 25;

}  // namespace

// "Carrier: abc def" gives "abc"; the same line with a blank in front gives nothing. A name over
// 25 characters is dropped, not cut short, and duplicates stay.
std::vector<std::string> parseCarriers(const std::string& text) {
    std::vector<std::string> out;
    static const std::string kKey = "Carrier:";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        // Only a line's own start counts: a long line is never read again
        // from its middle.
        if (text.compare(at, kKey.size(), kKey) == 0) {
            size_t word = at + kKey.size();
            while (word < end && (text[word] == ' ' || text[word] == '\t')) ++word;
            size_t stop = word;
            while (stop < end && text[stop] != ' ' && text[stop] != '\t' && text[stop] != '\r') ++stop;
            std::string name = text.substr(word, stop - word);
            bool printable = !name.empty() && name.size() <= kMaxCarrier;
            for (unsigned char c : name) printable = printable && c > ' ' && c < 0x7f;
            if (printable) out.push_back(name);
        }
        at = end + 1;
    }
    return out;
}

bool readCarriers(const char* path, std::vector<std::string>& carriers) {
    carriers.clear();
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string text;
    char buf[4096];
    ssize_t n = 0;
    while (text.size() < kMaxFile && (n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    // close may change errno, and the caller is to see the one from read.
    const int saved = errno;
    close(fd);
    if (n < 0) {
        errno = saved;
        return false;
    }
    // Reached only after a clean read; on failure the list stays empty.
    carriers = parseCarriers(text);
    return true;
}

}  // namespace zrsadmin
