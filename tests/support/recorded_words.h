// What a recording stand-in (mapgui/helpviewer/record-argv.sh) noted of
// its start: the line "program [word] [word] ...".
#pragma once

#include <string>
#include <vector>

namespace qztest {

// The arguments of the line, each word as it was.
std::vector<std::string> recordedWords(const std::string& line);

}  // namespace qztest
