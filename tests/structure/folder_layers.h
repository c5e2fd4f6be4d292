// The tree's top folders stand on floors, each above what it includes, and
// no include runs back up; the floors are written once, in the developer's
// guide's map of the tree, and read from there. A library's sources include
// nothing from a folder that holds a program's own sources.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace layers {

struct FloorMap {
    std::map<std::string, int> floorOf;  // top folder -> floor
    std::vector<std::string> problems;   // the map itself is malformed
};

// Reads the table under the guide's "### Map of the tree" whose header starts
// "| floor | top folders". A table there whose header starts "| from | to |"
// (arrows excused to run back up) is itself a problem: none is allowed.
FloorMap readFloorMap(const std::string& guideText);

// What a build says of its targets, one line each: name, type, then its
// source files with whole paths; a first line "installed" lists the targets
// the station installs.
struct Targets {
    std::set<std::string> installed;
    std::map<std::string, std::vector<std::string>> librarySources;  // relative to the root
    std::map<std::string, std::vector<std::string>> programSources;  // installed programs only
};
Targets readTargets(const std::string& text, const std::string& root);

// Every finding, one line each, with the include that shows it.
std::vector<std::string> checkFolders(const std::string& root, const FloorMap& map);
std::vector<std::string> checkLibraries(const std::string& root, const Targets& targets);

}  // namespace layers
