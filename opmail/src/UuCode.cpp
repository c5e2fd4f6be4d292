/*
 * Turns bytes into uuencoded text and back, and cuts such text into pieces. Three bytes become
 * four characters of six bits each, and a data line starts with a character for its byte count.
 * Joining the pieces of splitLines in order gives the text back unchanged, which uudecode needs,
 * as it reads one whole text from the begin line to "end".
 */
#include "UuCode.h"

#include <cstdio>

namespace {

// Zero becomes a backquote rather than a space, since blanks at a line's end can get lost in mail;
// dec maps both to 0.
char enc(unsigned v) { return v ? static_cast<char>((v & 63) + 32) : '`'; }
unsigned dec(char c) { return static_cast<unsigned>(c - 32) & 63; }

}  // namespace

std::string uuencode(const std::vector<uint8_t>& data, const std::string& name, int mode) {
    char head[32];
    snprintf(head, sizeof head, "begin %o ", mode & 0777);
    std::string out = head + name + "\n";
    for (size_t i = 0; i < data.size(); i += 45) {
        size_t n = data.size() - i < 45 ? data.size() - i : 45;
        out += enc(static_cast<unsigned>(n));
        for (size_t j = 0; j < n; j += 3) {
            unsigned b0 = data[i + j];
            unsigned b1 = j + 1 < n ? data[i + j + 1] : 0;
            unsigned b2 = j + 2 < n ? data[i + j + 2] : 0;
            // The bytes of "Cat", 67, 97 and 116, give 16, 54, 5 and 52, written as "0V%T".
            out += enc(b0 >> 2);
            out += enc(((b0 << 4) | (b1 >> 4)) & 63);
            out += enc(((b1 << 2) | (b2 >> 6)) & 63);
            out += enc(b2 & 63);
        }
        out += '\n';
    }
    return out + "`\nend\n";
}

std::vector<std::string> splitLines(const std::string& text, size_t lines) {
    std::vector<std::string> pieces;
    size_t start = 0, count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' || ++count < lines) continue;
        pieces.push_back(text.substr(start, i + 1 - start));
        start = i + 1;
        count = 0;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::string pieceSuffix(size_t k) {
    // Piece 26 is "ba", 675 is "zz", and 676 starts again at "aa".
    return std::string(1, static_cast<char>('a' + (k / 26) % 26)) + static_cast<char>('a' + k % 26);
}

bool uudecode(const std::string& text, std::vector<uint8_t>* out, std::string* name) {
    out->clear();
    size_t pos = 0;
    bool begun = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!begun) {
            if (line.compare(0, 6, "begin ") != 0) continue;
            size_t sp = line.find(' ', 6);
            if (name) *name = sp == std::string::npos ? "" : line.substr(sp + 1);
            begun = true;
            continue;
        }
        if (line == "end") return true;
        if (line.empty()) return false;
        size_t n = dec(line[0]);
        if (n == 0) continue;
        // A full line of 45 bytes needs 1 + 60 characters. Longer lines pass and the surplus is
        // ignored; shorter ones would be read past their end.
        if (n > 45 || line.size() < 1 + (n + 2) / 3 * 4) return false;
        for (size_t i = 0, j = 1; i < n; i += 3, j += 4) {
            unsigned c0 = dec(line[j]), c1 = dec(line[j + 1]), c2 = dec(line[j + 2]), c3 = dec(line[j + 3]);
            out->push_back(static_cast<uint8_t>((c0 << 2) | (c1 >> 4)));
            if (i + 1 < n) out->push_back(static_cast<uint8_t>((c1 << 4) | (c2 >> 2)));
            if (i + 2 < n) out->push_back(static_cast<uint8_t>((c2 << 6) | c3));
        }
    }
    return false;
}
