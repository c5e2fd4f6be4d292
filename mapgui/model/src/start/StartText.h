// The start-up's messages: texts of the program's catalogue (set 9) and the
// log calls of subsystem 80.
#pragma once

#include <string>

namespace start {

enum { subsystem = 80, logInfo = 1, logWarning = 2, logError = 4, logFatal = 8 };
extern const char* const catalogue;

// The catalogue's text of set 9, copied at once (the catalogue's answer is
// overwritten by the next lookup).
std::string text(int number, const char* defaultText);
// printf into a string of any length.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// One log record of the text at the level (already formatted).
void log(int level, const std::string& line);
// Writes the text on stderr as it is.
void say(const std::string& line);

}  // namespace start
