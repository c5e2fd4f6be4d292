// The paging carriers the pager form offers: the first word after
// "Carrier:" of each line of the carriers file that begins with it, in the
// file's order. The file belongs to the paging subsystem; here it is only
// read.
#pragma once

#include <string>
#include <vector>

namespace zrsadmin {

extern const char* const kCarriersFile;   // "/usr/QZ/conf/zr.carriers"

// The carriers of the file's text. A carrier holding a character that a
// profile entry cannot keep (a control character) is left out.
std::vector<std::string> parseCarriers(const std::string& text);

// The carriers of the file at path; false (errno set) when it cannot be
// read. The file is read up to a cap: a carriers list is short.
bool readCarriers(const char* path, std::vector<std::string>& carriers);

}  // namespace zrsadmin
