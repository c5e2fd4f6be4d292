// Turns module contents into the tree the compiled file holds: resolves
// each definition's parent by name (in any module), adds the named
// intermediate arcs, and reduces every syntax to the tag of its value.
#pragma once

#include <string>
#include <vector>

#include "mib_file.h"
#include "mib_module.h"

namespace qzmib {

// The tree (build[0] is the root). Definitions whose parent is never
// defined (a module imported from one not loaded) are left out, each named
// in *skipped as "file:line: name".
std::vector<BuildNode> buildTree(const ModuleContents& contents, std::vector<std::string>* skipped);

// The tag of a value of the named type (0 for none or unknown).
uint8_t syntaxTag(const std::string& type, const std::map<std::string, std::string>& types);

}  // namespace qzmib
