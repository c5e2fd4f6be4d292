/*
 * Checks a source tree's includes against two rules, reading files as plain text. One pass turns a
 * markdown guide into a floor number for each top folder, then reports an include that reaches
 * another folder on the same or a higher floor. The other reads a tab-separated list of build
 * targets and reports library sources that include from a program's folder. Both checks index the
 * tree first, resolve each include line to the files it may mean, and return their findings as
 * lines of text, so an empty result means nothing was found. Paths are compared as strings
 * relative to the root, with forward slashes.
 */
#include "folder_layers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {

namespace {

// Backticks are stripped along with blanks, so a folder written as code in the guide compares
// equal to its plain name.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t`");
    size_t e = s.find_last_not_of(" \t`");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The cells of a markdown table row; empty for any other line.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '|' || t.back() != '|') return out;
    // The outer bars are cut off before splitting, so "| 1 | lib |" gives {1, lib} with no empty
    // cell at the front. A bare "||" gives no cells and so counts as no table row.
    std::stringstream in(t.substr(1, t.size() - 2));
    std::string c;
    while (std::getline(in, c, '|')) out.push_back(trim(c));
    return out;
}

// "`lib`, `substrate`" -> {lib, substrate}
std::vector<std::string> names(const std::string& cell) {
    std::vector<std::string> out;
    std::stringstream in(cell);
    std::string n;
    while (std::getline(in, n, ',')) {
        n = trim(n);
        // A folder may be written "lib/" in the guide; topOf yields names without the slash, so it
        // must go for the two to match.
        if (!n.empty() && n.back() == '/') n.pop_back();
        if (!n.empty()) out.push_back(n);
    }
    return out;
}

bool isSource(const fs::path& p) {
    static const std::set<std::string> ext = {".h", ".hpp", ".c", ".cpp", ".y", ".l"};
    return ext.count(p.extension().string()) > 0;
}

// "lib/io/file.h" gives "lib". A path without a slash comes back whole, so a caller that needs a
// real folder has to test for the slash itself.
std::string topOf(const std::string& rel) { return rel.substr(0, rel.find('/')); }

// Tests and fuzz targets inside a subsystem's folder are not its code.
bool testCode(const std::string& rel) {
    // The leading slash means "lib/tests/a.cpp" matches but "tests/a.cpp" does not. A caller that
    // wants the top-level folders caught too puts a "/" in front of the path.
    for (const char* part : {"/tests/", "/fuzz/"})
        if (rel.find(part) != std::string::npos) return true;
    return false;
}

// The tree's source files, relative to the root, and by file name.
struct Tree {
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>> byName;

    explicit Tree(const fs::path& root) {
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            std::string rel = fs::relative(it->path(), root).generic_string();
            // Only directories directly under the root are skipped this way; a folder named
            // "build" deeper down is still walked.
            if (it.depth() == 0 && it->is_directory() && (rel == "build" || rel[0] == '.')) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || !isSource(it->path())) continue;
            files.push_back(rel);
            byName[it->path().filename().string()].push_back(rel);
        }
        // Directory iteration has no fixed order, so sorting keeps the order of findings the same
        // from run to run. The lists in byName stay in walk order.
        std::sort(files.begin(), files.end());
    }
};

// The file an include line names, quoted or in angle brackets; empty for
// any other line.
std::string includedName(const std::string& line) {
    // Works on one line without preprocessing, so an include inside an inactive #if branch still
    // counts. Blanks around the # are accepted: "#  include <io/file.h>" gives "io/file.h". A
    // macro after include gives the empty string, as does "#include_next", where an underscore
    // stands in place of the quote.
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') return "";
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) return "";
    p = line.find_first_not_of(" \t", p + 7);
    if (p == std::string::npos || (line[p] != '"' && line[p] != '<')) return "";
    size_t end = line.find(line[p] == '"' ? '"' : '>', p + 1);
    return end == std::string::npos ? "" : line.substr(p + 1, end - p - 1);
}

// The tree files an include of `name` from `rel` may mean: the one beside
// the includer when there is one, else every file whose path ends with the
// name as written (the build's include folders are not known here; a
// system header of the same name as no tree file resolves to nothing).
std::vector<std::string> candidates(const fs::path& root, const Tree& tree, const std::string& rel,
                                    const std::string& name) {
    // Canonical paths resolve any "..", so "../lib/a.h" included from "app/x.cpp" becomes
    // "lib/a.h" and topOf sees the real folder. This lookup asks the disk, so it also finds files
    // whose extension the tree index leaves out.
    fs::path beside = (root / rel).parent_path() / name;
    if (fs::exists(beside) && fs::is_regular_file(beside))
        return {fs::relative(fs::weakly_canonical(beside), fs::weakly_canonical(root)).generic_string()};
    std::vector<std::string> out;
    // The index narrows by bare file name, then the full written name must match at a folder
    // boundary: "io/file.h" matches "lib/io/file.h" but not "lib/audio/file.h".
    auto found = tree.byName.find(fs::path(name).filename().string());
    if (found == tree.byName.end()) return out;
    for (const std::string& f : found->second)
        if (f == name || (f.size() > name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0 &&
                          f[f.size() - name.size() - 1] == '/'))
            out.push_back(f);
    return out;
}

// Calls fn with the included name and its line number, counted from 1. A return inside fn ends
// only that include, and the scan goes on. A file that can't be opened yields no calls.
template <typename Fn>
void eachInclude(const fs::path& root, const std::string& rel, Fn fn) {
    std::ifstream in(root / rel);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string name = includedName(line);
        if (!name.empty()) fn(name, n);
    }
}

}  // namespace

// Reads line by line with two pieces of state: whether the map's section is open, and which table
// the current row belongs to. Mistakes in the guide are collected in problems rather than thrown,
// and checkFolders passes them on.
FloorMap readFloorMap(const std::string& guideText) {
    FloorMap map;
    std::stringstream in(guideText);
    std::string line;
    bool inMap = false;
    enum { None, Floors, Other } table = None;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) {
            // The heading must match exactly. Any other "##" or "###" heading closes the section,
            // while "####" headings leave it open.
            inMap = line == "### Map of the tree";
            table = None;
            continue;
        }
        if (!inMap) continue;
        std::vector<std::string> c = cells(line);
        // A line that is no table row ends the table, so rows further down need a header of their
        // own before they count.
        if (c.empty()) {
            table = None;
            continue;
        }
        if (c.size() >= 2 && c[0] == "floor" && c[1] == "top folders") {
            table = Floors;
            continue;
        }
        if (c.size() >= 2 && c[0] == "from" && c[1] == "to") {
            map.problems.push_back("the map lists arrows back up, but no include may run back up: move it down (" +
                                   line + ")");
            // Its rows are then passed over, so such a table is reported once, by its header, and
            // not row by row.
            table = Other;
            continue;
        }
        if (c[0].find_first_not_of("-: ") == std::string::npos) continue;  // the header's rule
        if (table == Floors) {
            int floor = 0;
            try {
                floor = std::stoi(c[0]);
            } catch (...) {
                map.problems.push_back("a floor that is not a number: " + line);
                continue;
            }
            // emplace keeps the first floor given. If `lib` is listed on floor 1 and again on
            // floor 2, it stays on 1 and the second entry becomes a problem.
            for (const std::string& folder : names(c[1]))
                if (!map.floorOf.emplace(folder, floor).second)
                    map.problems.push_back("`" + folder + "` stands on two floors");
        }
    }
    if (map.floorOf.empty()) map.problems.push_back("no table of floors under \"### Map of the tree\"");
    return map;
}

// Each line is either "installed" followed by program names, or a target's name, its type and its
// source paths, all split by tabs. Targets of other types are ignored.
Targets readTargets(const std::string& text, const std::string& root) {
    Targets t;
    std::stringstream in(text);
    std::string line;
    // The closing slash keeps a sibling such as "/src/app2/x.c" from passing as part of the root
    // "/src/app". Sources outside the root are dropped, and the rest become relative like the
    // paths in Tree.
    const std::string prefix = fs::weakly_canonical(root).generic_string() + "/";
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream l(line);
        std::string w;
        while (std::getline(l, w, '\t')) f.push_back(w);
        if (f.empty()) continue;
        if (f[0] == "installed") {
            t.installed.insert(f.begin() + 1, f.end());
            continue;
        }
        if (f.size() < 2) continue;
        std::vector<std::string> sources;
        for (size_t i = 2; i < f.size(); ++i)
            if (f[i].rfind(prefix, 0) == 0) sources.push_back(f[i].substr(prefix.size()));
        if (f[1] == "EXECUTABLE")
            t.programSources[f[0]] = sources;
        else if (f[1] == "STATIC_LIBRARY" || f[1] == "SHARED_LIBRARY" || f[1] == "OBJECT_LIBRARY" ||
                 f[1] == "MODULE_LIBRARY")
            t.librarySources[f[0]] = sources;
    }
    // Programs that aren't installed are removed only after all the text is read, because the
    // "installed" line may come before or after the targets it names.
    for (auto it = t.programSources.begin(); it != t.programSources.end();)
        it = t.installed.count(it->first) ? std::next(it) : t.programSources.erase(it);
    return t;
}

std::vector<std::string> checkFolders(const std::string& rootText, const FloorMap& map) {
    const fs::path root(rootText);
    std::vector<std::string> out = map.problems;
    Tree tree(root);
    // Holds the top folders met so far, so a folder without a floor is reported once, with its
    // first file. Test code counts here too, though its includes aren't checked.
    std::set<std::string> seen;
    for (const std::string& rel : tree.files) {
        const std::string from = topOf(rel);
        if (rel.find('/') == std::string::npos) continue;  // a file at the top stands in no folder
        if (seen.insert(from).second && !map.floorOf.count(from))
            out.push_back("top folder `" + from + "` has no floor in the map of the tree (" + rel + ")");
        // Folders without a floor must be left out here, since the lambda looks up the includer's
        // floor with at(), which would throw.
        if (testCode(rel) || !map.floorOf.count(from)) continue;
        eachInclude(root, rel, [&](const std::string& name, int lineNo) {
            std::vector<std::string> c = candidates(root, tree, rel, name);
            if (c.empty()) return;
            // One candidate in the includer's own folder is enough to accept the include.
            for (const std::string& f : c)
                if (topOf(f) == from) return;
            // A name several folders define counts as the lowest of them.
            std::string to = *std::min_element(c.begin(), c.end(), [&](const std::string& a, const std::string& b) {
                // A folder without a floor ranks as 1 << 20, so it is picked only when no
                // candidate has a floor. With candidates on floors 1 and 4, an includer on floor 2
                // is measured against floor 1 and passes.
                auto fa = map.floorOf.find(topOf(a)), fb = map.floorOf.find(topOf(b));
                return (fa == map.floorOf.end() ? 1 << 20 : fa->second) <
                       (fb == map.floorOf.end() ? 1 << 20 : fb->second);
            });
            const std::string toTop = topOf(to);
            auto floorTo = map.floorOf.find(toTop);
            if (floorTo == map.floorOf.end()) return;  // reported as a folder with no floor
            // Strictly lower is required: floor 3 may include floor 2, but two different folders
            // both on floor 2 may not include each other.
            if (floorTo->second < map.floorOf.at(from)) return;
            out.push_back(from + " (floor " + std::to_string(map.floorOf.at(from)) + ") includes " + toTop +
                          " (floor " + std::to_string(floorTo->second) + "): " + rel + ":" +
                          std::to_string(lineNo) + " includes \"" + name + "\" (" + to + ")");
        });
    }
    // Catches map entries left behind after a folder is renamed, removed or emptied of source
    // files.
    for (const auto& [folder, floor] : map.floorOf)
        if (!seen.count(folder)) out.push_back("the map gives `" + folder + "` a floor but it holds no source");
    return out;
}

// Looks only at the includes written in the listed library sources themselves; headers they pull
// in are not followed further.
std::vector<std::string> checkLibraries(const std::string& rootText, const Targets& targets) {
    const fs::path root(rootText);
    std::vector<std::string> out;
    // A program's folder: one that holds a file compiled into an installed
    // program and into no library.
    std::set<std::string> librarySource;
    // Gathered before the program folders, because a file compiled into both a library and a
    // program must not mark its folder as the program's.
    for (const auto& [lib, sources] : targets.librarySources) librarySource.insert(sources.begin(), sources.end());
    std::map<std::string, std::string> programFolder;  // folder -> a program of it
    for (const auto& [program, sources] : targets.programSources)
        for (const std::string& s : sources)
            if (!librarySource.count(s) && fs::path(s).extension() != ".h" && isSource(s))
                programFolder.emplace(fs::path(s).parent_path().generic_string(), program);
    Tree tree(root);
    for (const auto& [lib, sources] : targets.librarySources)
        for (const std::string& rel : sources) {
            // The added "/" lets testCode also catch a path that starts with "fuzz/".
            if (testCode("/" + rel) || rel.rfind("tests/", 0) == 0 || rel.rfind("bench/", 0) == 0) continue;
            // A library source that itself lives in a program's folder may include its neighbours
            // there.
            const std::string own = fs::path(rel).parent_path().generic_string();
            eachInclude(root, rel, [&](const std::string& name, int lineNo) {
                std::vector<std::string> c = candidates(root, tree, rel, name);
                // Of several files of that name, those of the includer's own
                // top folder are the ones meant; it is a finding only when
                // every file it may mean sits in a program's folder.
                std::vector<std::string> near;
                for (const std::string& f : c)
                    if (topOf(f) == topOf(rel)) near.push_back(f);
                if (!near.empty()) c = near;
                std::string program;
                for (const std::string& f : c) {
                    std::string folder = fs::path(f).parent_path().generic_string();
                    auto p = programFolder.find(folder);
                    // A single candidate outside the program folders, or in the includer's own,
                    // clears the include, since the name may mean that file.
                    if (folder == own || p == programFolder.end()) return;
                    program = p->second;
                }
                // With no candidates the loop above never runs, so names that match nothing in the
                // tree, such as system headers, have to be dropped here.
                if (c.empty()) return;
                out.push_back("library " + lib + " includes from the folder of program " + program + ": " + rel + ":" +
                              std::to_string(lineNo) + " includes \"" + name + "\" (" + c.front() + ")");
            });
        }
    return out;
}

}  // namespace layers
