// Rules read with their indirections resolved, for the access layer's get.
#pragma once

#include <string>

namespace zrfilter {

// Reads the first rule of that name from path: 0 with its content (and its
// description, when it has one, in *description with *hasDescription set),
// or the status. depth counts the references followed to get here.
int readRule(const std::string& name, const char* path, std::string* content, std::string* description,
             bool* hasDescription);

// Resolves host names, logged times and references in text: 0 and the
// result, or the status (3, 20 to 23).
int resolve(const std::string& text, int depth, std::string* out);

// A reference chain longer than this is taken as a cycle.
constexpr int kMaxReferenceDepth = 32;

}  // namespace zrfilter
