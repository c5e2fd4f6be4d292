// The paging subsystem's carriers file (/usr/QZ/conf/zr.carriers) as the
// pager dialog offers it: every line that begins with "Carrier:" names the
// first word after it; other lines, and a "Carrier:" with no word, name
// nothing. Carriers come in file order, a carrier named twice twice.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace carriers {

constexpr const char* kPath = "/usr/QZ/conf/zr.carriers";

// The carriers of a file's text. Lines are read whole, however long; a
// NUL or a byte above 127 ends no line and names nothing of its own.
std::vector<std::string> parse(std::istream& in);
// The carriers of the file; false, with errno, when it cannot be opened.
bool read(const char* path, std::vector<std::string>* out);

}  // namespace carriers
