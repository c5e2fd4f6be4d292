// The trap log /usr/QZ/log/trapd.log: one line per trap, read back by the SQL
// trap loader, which finds its fields by position:
//
//   <epoch> <category> <date>     <host> <source> <description>
//   |0       |11        |14        |39
//
// columns 0-9 the receive time in seconds (right-aligned), 11-12 the category
// (right-aligned), 14-37 the local date as "Mon Jan 02 15:04:05 2006"; the host
// name starts at column 39 and is one word, as is the source letter; the
// description runs to the end of the line.
#pragma once

#include <ctime>
#include <string>

// Column at which the host name starts.
constexpr size_t kTrapLogHostColumn = 39;

// One line of the log, newline included. Control characters anywhere are
// written as C escapes ("\n", "\x1b"; a backslash doubled), blanks inside the
// host and source become "_"; an empty host or source is written as "-".
std::string trapLogLine(time_t when, int category, const std::string& host,
                        const std::string& source, const std::string& description);
