#include "traplinereader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace sqltrap {

namespace {

bool isSpace(char c) { return c == ' '; }

// The decimal number at the start of a word, as the loader has always read
// it: digits after an optional sign, anything else ends it; no digits give 0.
long wordNumber(const std::string& word) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    long value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        // Saturate rather than overflow: a sender may write any digits.
        if (value > (2147483647L - (word[i] - '0')) / 10) {
            value = 2147483647L;
            continue;
        }
        value = value * 10 + (word[i] - '0');
    }
    return negative ? -value : value;
}

// The word starting at or after *pos (spaces skipped); *pos is left just past
// it. Empty when the line ends first.
std::string nextWord(const std::string& line, size_t* pos) {
    size_t p = *pos;
    while (p < line.size() && isSpace(line[p])) ++p;
    size_t start = p;
    while (p < line.size() && !isSpace(line[p])) ++p;
    *pos = p;
    return line.substr(start, p - start);
}

}  // namespace

bool readTrapLogLine(FILE* in, std::string* line, bool* blank) {
    char buf[kMaxLineRead + 1];
    if (!fgets(buf, sizeof buf, in)) return false;
    size_t n = strlen(buf);
    // A NUL inside the line ends it as a text: what follows it up to the
    // newline is not seen, as the loader's C text buffer never saw it.
    *blank = n == 1 && buf[0] == '\n';
    if (n > 0 && buf[n - 1] == '\n') --n;
    line->assign(buf, n);
    return true;
}

TrapLine parseTrapLine(const std::string& line) {
    TrapLine t;
    size_t pos = 0;
    std::string first = nextWord(line, &pos);
    std::string second = nextWord(line, &pos);
    if (first.empty() || second.empty() || line.size() < kHostColumn + 1) return t;
    t.usable = true;
    t.epochtime = wordNumber(first);
    t.trapCategory = wordNumber(second);

    // The host is the first word that begins at or after the host column: a
    // word running across the column began before it and is not the host.
    size_t p = kHostColumn;
    if (p > 0 && !isSpace(line[p - 1])) {
        while (p < line.size() && !isSpace(line[p])) ++p;
    }
    t.hostName = nextWord(line, &p);
    t.trapSource = nextWord(line, &p);
    // The description is everything after the single space that ends the
    // source word.
    if (!t.trapSource.empty() && p < line.size()) t.description = line.substr(p + 1);
    if (t.hostName.size() > kMaxStoredText) t.hostName.resize(cutLength(t.hostName, kMaxStoredText));
    if (t.description.size() > kMaxStoredText) {
        t.description.resize(cutLength(t.description, kMaxStoredText));
        t.descriptionCut = true;
    }
    return t;
}

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when none begins there.
size_t sequenceAt(const std::string& text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n;
    unsigned long min, cp;
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf) n = 2, min = 0x80, cp = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef) n = 3, min = 0x800, cp = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, min = 0x10000, cp = c & 0x07;
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3f);
    }
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return n;
}

}  // namespace

bool isUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t n = sequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

size_t cutLength(const std::string& text, size_t max) {
    if (text.size() <= max) return text.size();
    if (!isUtf8(text)) return max;
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = sequenceAt(text, i);
        if (i + n > max) break;
        i += n;
        end = i;
    }
    return end;
}

}  // namespace sqltrap
