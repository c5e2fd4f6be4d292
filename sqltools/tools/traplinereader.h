// The trap daemon's log as sqltrapload reads it: lines of at most 599
// characters (a longer line goes on as the next one, as the loader's 600-byte
// buffer has always read it), and each line's fields found by position:
//
//   <epoch> <category> ...            <host> <source> <description>
//   first two words     column 39 ->  third word, fourth word, the rest
//
// The texts come from outside the station (trap senders choose host names
// and descriptions), so the reader takes any bytes and never reads past the
// line.
#pragma once

#include <cstdio>
#include <string>

namespace sqltrap {

// Column at or after which the host name word begins.
constexpr size_t kHostColumn = 39;
// The longest host name and description the loader stores; a longer
// description is cut with a warning, a longer host name silently.
constexpr size_t kMaxStoredText = 250;
// Characters of one read; the buffer holds one more for the terminator.
constexpr size_t kMaxLineRead = 599;

struct TrapLine {
    // False for a line that cannot be a trap record: fewer than two words, or
    // shorter than the host column plus one. The loader discards it.
    bool usable = false;
    long epochtime = 0;
    long trapCategory = 0;
    std::string hostName;      // cut to kMaxStoredText
    std::string trapSource;    // the fourth word, whole (the insert checks its length)
    std::string description;   // cut to kMaxStoredText
    bool descriptionCut = false;
};

// Reads the next line (without its newline) into *line; *blank is set for a
// line that was a newline alone. False at the end of the file.
bool readTrapLogLine(FILE* in, std::string* line, bool* blank);

// The fields of one line (newline already removed).
TrapLine parseTrapLine(const std::string& line);

// True when text is well-formed UTF-8 (no overlong form, no surrogate, nothing
// above U+10FFFF), as a database keeping its text in UTF-8 requires.
bool isUtf8(const std::string& text);

// The length to cut text to so that it is at most max bytes and, when the
// text is UTF-8, ends on a character's boundary.
size_t cutLength(const std::string& text, size_t max);

}  // namespace sqltrap
