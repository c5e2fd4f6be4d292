// The writers of files the station must find whole after a crash replace
// them through the one shared call (qzwholefile.h), which syncs the new
// file and its directory: none of them makes a file aside and renames it by
// itself. Read from their sources, and from every source of the tree and
// every script: a rename anywhere else is one of a listed few, each with
// its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The part of a line before a // comment, line by line.
std::string codeOf(const std::string& path) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/" + path);
    std::string out, line;
    while (std::getline(in, line)) out += line.substr(0, line.find("//")) + "\n";
    return out;
}

TEST(WholeWriters, EachReplacesItsFileThroughTheSharedCall) {
    const char* const writers[] = {
        "admin/qzspmd/qzsufreg.cpp",          "admin/trapcmds/trapconfmerge.cpp",
        "admin/trapcmds/trapFileMigrate.cpp", "admin/ulvo/buildstore.cpp",
        "platform/qzw/ors/orsstamp.cpp",      "platform/qzw/trapconf/alerts.cpp",
        "platform/qzw/trapconf/trapconf.cpp", "security/src/zrsd_distrib.cpp",
        "security/src/zrsutil.cpp",           "security/src/zrsengine.cpp",
        "security/src/zrsaudit.cpp",          "security/zrauthd/zrauthd.cpp",
        "monitors/extmonconf/app_setup.cpp",  "monitors/omcore/om_config.cpp",
        "snmplib/libmib/mibload.cpp",         "correlation/engine/src/CorrelationDef.cpp",
        "security/engine/src/cfgtool.cpp",    "admin/utils/xrldelete.cpp",
    };
    // Pieces, so that this file does not name what it looks for.
    const std::string shared[] = {std::string("QZreplace") + "Whole", std::string("QZwhole") + "File"};
    // A lock file made exclusively is no file aside; a temporary name is.
    const std::string own[] = {std::string("mkstemp") + "(", std::string("mkostemp") + "("};
    for (const char* w : writers) {
        SCOPED_TRACE(w);
        // The ULVO builder keeps its new store in a member its header declares.
        const std::string code =
            codeOf(w) + (std::string(w) == "admin/ulvo/buildstore.cpp" ? codeOf("admin/ulvo/masterstore.h") : "");
        ASSERT_FALSE(code.empty()) << "no such source";
        EXPECT_TRUE(code.find(shared[0]) != std::string::npos || code.find(shared[1]) != std::string::npos);
        for (const std::string& o : own) EXPECT_EQ(std::string::npos, code.find(o)) << o;
        // A rename of its own is left only where a file is kept aside
        // (a backup), never to put the new file in place.
        size_t renames = 0;
        for (size_t at = code.find("rename("); at != std::string::npos; at = code.find("rename(", at + 1)) ++renames;
        EXPECT_LE(renames, std::string(w) == "security/src/zrsd_distrib.cpp" ? 2u : 0u);
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;

// The text of a source with its comments and the insides of its string and
// character literals blanked, so that only code is looked at.
std::string codeOnly(const std::string& text) {
    std::string out = text;
    enum { code, line, block, str, chr } at = code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i], next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (at) {
        case code:
            if (c == '/' && next == '/') at = line;
            else if (c == '/' && next == '*') at = block;
            else if (c == '"') at = str;
            else if (c == '\'') at = chr;
            else continue;
            if (at == line || at == block) out[i] = ' ';
            continue;
        case line:
            if (c == '\n') at = code;
            else out[i] = ' ';
            continue;
        case block:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                at = code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            continue;
        case str:
        case chr:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && out[i + 1] != '\n') out[++i] = ' ';
            } else if (c == (at == str ? '"' : '\'')) {
                at = code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            continue;
        }
    }
    return out;
}

bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The lines of code that call the C library's rename, renameat or renameat2
// (plain, "::" or "std::"); a member function of that name, called through
// an object or defined in a class, is not one.
std::vector<int> renameCalls(const std::string& code) {
    std::vector<int> lines;
    const std::string word = "rename";
    for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
        size_t end = at + word.size();
        if (code.compare(end, 3, "at2") == 0) end += 3;
        else if (code.compare(end, 2, "at") == 0) end += 2;
        size_t paren = end;
        while (paren < code.size() && (code[paren] == ' ' || code[paren] == '\t')) ++paren;
        if (paren >= code.size() || code[paren] != '(' || (end < code.size() && wordChar(code[end]))) continue;
        size_t before = at;
        if (before > 0 && wordChar(code[before - 1])) continue;
        if (before > 0 && code[before - 1] == '.') continue;
        if (before > 1 && code.compare(before - 2, 2, "->") == 0) continue;
        if (before > 1 && code.compare(before - 2, 2, "::") == 0) {
            size_t q = before - 2;
            size_t start = q;
            while (start > 0 && wordChar(code[start - 1])) --start;
            const std::string qualifier = code.substr(start, q - start);
            if (!qualifier.empty() && qualifier != "std") continue;
        }
        lines.push_back(1 + int(std::count(code.begin(), code.begin() + long(at), '\n')));
    }
    return lines;
}

bool sourceFile(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".h" || ext == ".hpp";
}

// A file of the station's own code: tests (which move files about to set
// a scene) and build trees are not.
bool stationCode(const fs::path& relative) {
    for (const fs::path& part : relative) {
        const std::string s = part.string();
        if (s == "tests" || s == ".git" || s.rfind("build", 0) == 0) return false;
    }
    return true;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Exception {
    const char* file;
    int calls;  // how many it keeps, so that a writer added beside them shows
    const char* why;
};

// Every rename outside the whole-file call moves a file that is not being
// replaced by a new one: each says why.
const Exception kExceptions[] = {
    {"lib/base/files/whole_file.cpp", 1, "the whole-file call itself"},
    {"lib/base/files/place.cpp", 8, "puts a thing made whole at a name others may plant things at"},
    {"lib/base/qz/kept_file.cpp", 2, "a log's older generations each move one name down"},
    {"lib/base/ipc/owned_ipc.cpp", 1, "an object's record moves to a new name under the records' lock"},
    {"admin/trapd/backlog.cpp", 1, "the current backlog becomes the previous one"},
    {"correlation/zrcorrd/resultbacklog.cpp", 1, "the results backlog's older generation"},
    {"correlation/engine/src/aotlog.cpp", 1, "the previous run's trace becomes the alternate"},
    {"monitors/omcore/om_trace.cpp", 1, "a full trace becomes its backup"},
    {"security/engine/src/uafiles.cpp", 1, "the old file becomes its backup"},
    {"security/src/zrsd_distrib.cpp", 2, "the old file becomes its backup, and comes back when the new fails"},
    {"cmip/ors/slave_exchange.cpp", 1, "an upload that fails its check is kept aside for the operator"},
    {"sqltools/snmpColappls/nl_fUtl.cpp", 1, "a collected file moves to another directory, whole"},
    {"mapgui/layout/src/mapdb.cpp", 2, "a map's directory takes the map's new name, and back"},
    {"mapgui/model/ActiveMap.h", 1, "a map's own rename, declared"},
    {"platform/qzw/dbm/beside.cpp", 1, "the store's record beside it, checked against the store before"},
    {"platform/qzw/dbm/recovery.cpp", 3, "a recovered store from the recovery's own directory, its kill loops its test"},
};

TEST(WholeWriters, NoRenameOutsideTheSharedCallButTheListedOnes) {
    const fs::path root(QZ_SOURCE_DIR);
    std::map<std::string, std::vector<int>> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (it->is_directory() && !stationCode(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !sourceFile(it->path())) continue;
        const std::vector<int> lines = renameCalls(codeOnly(readAll(it->path())));
        if (!lines.empty()) found[relative.string()] = lines;
    }
    for (const Exception& e : kExceptions) {
        SCOPED_TRACE(std::string(e.file) + ": " + e.why);
        const auto f = found.find(e.file);
        ASSERT_NE(found.end(), f) << "listed, but renames nothing (take it off the list)";
        EXPECT_EQ(size_t(e.calls), f->second.size()) << "a rename added or taken away beside the listed";
        found.erase(f);
    }
    for (const auto& [file, lines] : found) {
        std::string where;
        for (int l : lines) where += " " + std::to_string(l);
        ADD_FAILURE() << file << " renames a file by itself (lines" << where
                      << "): replace it through qzwholefile.h, or list it with the reason";
    }
}

// The scripts' files others read are replaced by the one shell function
// (tools/whole-file.shlib): a new file under a name made by mktemp, synced,
// moved, the directory synced.
TEST(WholeWriters, NoScriptMovesAFileButThroughTheSharedFunction) {
    const fs::path tools = fs::path(QZ_SOURCE_DIR) / "tools";
    const std::regex mv(R"((^|[;&|({]|\bthen|\bdo|\belse)\s*(command\s+)?mv\s)");
    size_t shared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tools)) {
        if (!entry.is_regular_file()) continue;
        const std::string text = readAll(entry.path());
        if (text.rfind("#!/bin/sh", 0) != 0 && text.rfind("#!/bin/bash", 0) != 0 &&
            entry.path().extension() != ".sh" && entry.path().extension() != ".shlib")
            continue;
        const std::string name = fs::relative(entry.path(), tools).string();
        std::istringstream in(text);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const size_t hash = line.find('#');
            if (hash != std::string::npos && (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t'))
                line.resize(hash);
            if (!std::regex_search(line, mv)) continue;
            if (name == "whole-file.shlib") ++shared;
            else ADD_FAILURE() << "tools/" << name << ":" << n << " moves a file by itself: " << line;
        }
    }
    EXPECT_EQ(1u, shared) << "the shared function's own move";
}

}  // namespace
