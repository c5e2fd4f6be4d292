// Where the installation tools find their index files, and what they accept
// as an installation root and a fileset name.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qzinstall {

extern const char* const ProductDir;  // "usr/QZ/install/products", under the root
extern const char* const SystemDir;   // "usr/QZ/install/system", under the root

// A root must begin and end with "/".
bool rootOk(const std::string& root);
std::string productIndex(const std::string& root, const std::string& product);
std::string systemIndex(const std::string& root, const std::string& fileset);
bool exists(const std::string& path);

// The tokens of an index or list line: cut at colon, blank, tab and newline.
std::vector<std::string> tokens(const std::string& line);

// Reads one line, whole, with its line end; false at the end of the file.
bool readLine(FILE* f, std::string* line);

// The fault of a fileset name against a length limit.
struct NameFault {
    enum Kind { None, TooLong, Plus, Character } kind = None;
    char character = 0;  // the first offending character
};
NameFault checkName(const std::string& name, size_t maxLength);

}  // namespace qzinstall
