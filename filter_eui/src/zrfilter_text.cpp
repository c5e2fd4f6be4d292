// Reading the filter-file format.
#include "zrfilter_text.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zrfilterapi.h"

namespace zrfilter {

// Parses and writes the rule file format. Everything that locates a rule or one of its fields goes
// through findText, which works on half-open byte ranges and returns npos for no match, so offsets
// from findRule and ruleEnd can be passed straight to the field readers. ChunkReader supplies text
// cut at rule starts, and writeAll is the output side.
size_t findText(const std::string& text, const std::string& what, size_t from, size_t end) {
    if (end > text.size()) end = text.size();
    if (what.empty() || from > end || end - from < what.size()) return std::string::npos;
    if (MB_CUR_MAX == 1) {
        // Within the range alone: a keyword missing from a rule costs the
        // rule, not the rest of the file.
        const void* at = memmem(text.data() + from, end - from, what.data(), what.size());
        return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string::npos;
    }
    // Only where a single-byte character stands; multi-byte characters are
    // stepped over whole and a byte that does not decode counts as one.
    std::mbstate_t st{};
    size_t i = from;
    while (i + what.size() <= end) {
        size_t n = std::mbrlen(text.data() + i, end - i, &st);
        // Zero means a null byte; without forcing a step of one the loop would stay there. The
        // state is reset because a failed decode leaves it unusable for the next character.
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
            st = std::mbstate_t{};
            n = 1;
        }
        if (n == 1 && text.compare(i, what.size(), what) == 0) return i;
        i += n;
    }
    return std::string::npos;
}

size_t findRule(const std::string& text, const std::string& name, size_t from) {
    std::string key = kName + name;
    // The line feed makes the match exact: looking for "ab" does not stop at a rule called "abc".
    if (!name.empty()) key += '\n';
    return findText(text, key, from);
}

size_t ruleEnd(const std::string& text, size_t start) {
    // Starting one byte later keeps the rule's own keyword from being found as its end.
    size_t next = findText(text, kName, start + 1);
    return next == std::string::npos ? text.size() : next;
}

bool ruleDescription(const std::string& text, size_t start, size_t end, std::string* out) {
    size_t d = findText(text, kDescription, start, end);
    if (d == std::string::npos) return false;
    size_t from = d + std::strlen(kDescription);
    size_t lf = text.find('\n', from);
    // This find is not bounded by end, so a line feed belonging to a later rule is cut back here.
    if (lf == std::string::npos || lf > end) lf = end;
    if (out) *out = text.substr(from, lf - from);
    return true;
}

std::string ruleContent(const std::string& text, size_t start, size_t end) {
    size_t c = findText(text, kContent, start, end);
    if (c == std::string::npos) return "";
    size_t from = c + std::strlen(kContent);
    size_t stop = findText(text, kDescription, from, end);
    if (stop == std::string::npos) stop = end;
    // With nothing after the keyword stop equals from, and stepping back would make the length
    // below wrap around.
    if (stop > from) --stop;  // the line feed that ends the content's line
    return text.substr(from, stop - from);
}

std::string ruleWord(const std::string& text, size_t start) {
    size_t from = start + std::strlen(kName);
    size_t to = from;
    while (to < text.size() && text[to] != ' ' && text[to] != '\t' && text[to] != '\n') ++to;
    return text.substr(from, to - from);
}

int ChunkReader::next(std::string& out) {
    out.assign(kReadChunk, '\0');
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd_, &out[got], out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ZRFILTER_ACCESS;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    // The loop above stops short only at end of file, so a partly filled chunk is the last and
    // keeps its final rule.
    if (got < kReadChunk) {
        atEnd_ = true;
        return ZRFILTER_OK;
    }
    atEnd_ = false;
    size_t last = out.rfind(kName);
    if (last == std::string::npos) return ZRFILTER_OK;
    // Gives the unfinished last rule back to the file: with 245760 bytes read and last at 245000,
    // the offset moves back 760 and the next call starts at that rule. The descriptor must
    // therefore be seekable.
    if (::lseek(fd_, -static_cast<off_t>(got - last), SEEK_CUR) < 0) return ZRFILTER_ACCESS;
    out.resize(last);
    // Empty means the only rule start was at byte 0, so the rule fills the chunk; reading on would
    // return the same bytes again.
    return out.empty() ? ZRFILTER_TOO_LARGE : ZRFILTER_OK;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace zrfilter
