// The libraries depend one way. Each library's directories sit on a layer; a
// library's sources include headers of their own library or of libraries on
// lower layers only, so that no two libraries need each other to build and
// the graph between them has no cycle. Programs, tests and benchmarks stand
// above every library and are not looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library {
    const char* name;
    int layer;
    std::vector<const char*> dirs;  // relative to the source tree
};

// The map of the tree, lowest layer first. The trace facility and the base
// library are one layer: the base library's trace calls go out through the
// facility, and the facility opens its files with the base library's safe
// file calls.
const std::vector<Library>& libraries() {
    static const std::vector<Library> libs = {
        {"libqz+libnettrace", 0, {"lib/base", "lib/ntl"}},
        {"qzthreads", 0, {"substrate/threads"}},
        {"qzsufline", 0, {"lib/startup"}},
        {"libqdl", 0, {"platform/qdl"}},
        {"libqzregexp", 0, {"platform/regexpcheck"}},
        {"libxzrshell", 0, {"platform/xzrshell"}},
        {"libqzsystem", 0, {"correlation/engine/runner"}},
        {"records", 1, {"lib/records"}},
        {"libxmgraph", 1, {"correlation/graphwidget"}},
        {"libfilter_eui", 1, {"filter_eui"}},
        {"libzrotwire", 2, {"platform/zrotwire/src", "platform/zrotwire/interfaces"}},
        {"libzrgss", 2, {"security/engine"}},
        {"libqzcmapi", 1, {"platform/qzcmapi"}},
        {"libems", 2, {"platform/ems"}},
        {"libqzw", 3, {"platform/qzw"}},
        {"gtm", 3, {"topology/gtm"}},
        {"libqzc", 4, {"cmip/api", "cmip/asn", "cmip/stubs", "cmip/include"}},
        {"libobjsets", 4, {"platform/objsets"}},
        {"libzrot", 4, {"topology/graphapi/vado", "topology/graphapi/include"}},
        {"libzrdbapi", 4, {"sqltools/dbapi"}},
        {"topm", 4, {"topology/topm"}},
        {"libsnmpColapi", 5, {"sqltools/snmpColapi"}},
        {"libzrcolayer", 6, {"sqltools/dbapi/colayer"}},
        {"libzrrules", 5, {"collectionF/rules"}},
        {"libzrsec", 5, {"security/include", "security/src"}},
        {"ipmap", 5, {"topology/ipmap"}},
        {"topm_mirror", 6, {"topology/topm/mirror"}},
        {"xxmap", 6, {"topology/xxmap"}},
        {"libqzsnmp", 6, {"snmplib"}},
        // Above the CMIP client it carries its operations over and the event
        // services whose filters its sieves take.
        {"libmpapi", 5, {"cmip/xmp"}},
        {"zrsremote", 6, {"security/remote"}},
        {"libmib", 7, {"snmplib/libmib"}},
        {"libzrsnmp", 7, {"snmplib/libzrsnmp"}},
        {"libzrcorr", 8, {"correlation/engine"}},
        {"gtmtrapd", 8, {"topology/gtmtrapd"}},
        {"gtmserver", 4, {"topology/gtmserver"}},
        {"JNI libraries", 9, {"java/jni"}},
    };
    return libs;
}

bool isSource(const fs::path& p) {
    static const std::set<std::string> ext = {".h", ".cpp", ".y", ".l"};
    return ext.count(p.extension().string()) > 0;
}

// Tests, fuzz targets and tools that sit inside a library's directory are
// not part of the library.
bool outsideLibrary(const std::string& rel) {
    for (const char* part : {"/tests/", "/fuzz/", "/tools/", "/bench/"})
        if (rel.find(part) != std::string::npos) return true;
    return false;
}

// The file named by an #include "..." line; empty for any other line.
std::string quotedInclude(const std::string& line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#') return "";
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) return "";
    p = line.find_first_not_of(" \t", p + 7);
    if (p == std::string::npos || line[p] != '"') return "";
    size_t end = line.find('"', p + 1);
    return end == std::string::npos ? "" : line.substr(p + 1, end - p - 1);
}

class IncludeGraph : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = QZ_SOURCE_DIR;
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
            const fs::directory_entry& e = *it;
            std::string rel = fs::relative(e.path(), root_).string();
            if (it.depth() == 0 && e.is_directory() && (rel == "build" || rel[0] == '.')) {
                it.disable_recursion_pending();
                continue;
            }
            if (!e.is_regular_file() || !isSource(e.path())) continue;
            if (e.path().extension() == ".h" && !outsideLibrary("/" + rel))
                headers_[e.path().filename().string()].push_back(owner(rel));
            int lib = owner(rel);
            if (lib >= 0 && !outsideLibrary("/" + rel)) sources_.push_back({rel, lib});
        }
        ASSERT_FALSE(sources_.empty()) << "no library sources under " << root_;
    }

    // The library whose directory holds rel; -1 for programs.
    static int owner(const std::string& rel) {
        int best = -1;
        size_t bestLen = 0;
        for (size_t i = 0; i < libraries().size(); ++i)
            for (const char* d : libraries()[i].dirs) {
                std::string dir = std::string(d) + "/";
                if (rel.rfind(dir, 0) == 0 && dir.size() > bestLen) {
                    best = static_cast<int>(i);
                    bestLen = dir.size();
                }
            }
        return best;
    }

    // For each library, the other libraries (or -1, programs) whose headers
    // it includes, with one including file as the witness.
    std::map<int, std::map<int, std::string>> edges() const {
        std::map<int, std::map<int, std::string>> out;
        for (const auto& [rel, lib] : sources_) {
            std::ifstream in(root_ / rel);
            std::string line;
            while (std::getline(in, line)) {
                std::string target = quotedInclude(line);
                if (target.empty()) continue;
                std::string name = fs::path(target).filename().string();
                if (fs::exists((root_ / rel).parent_path() / target)) continue;  // beside the includer
                auto h = headers_.find(name);
                if (h == headers_.end()) continue;  // a system or generated header
                const std::vector<int>& owners = h->second;
                if (std::find(owners.begin(), owners.end(), lib) != owners.end()) continue;
                // A name several places define counts as the lowest of them.
                int to = *std::min_element(owners.begin(), owners.end(), [](int a, int b) {
                    return (a < 0 ? 99 : libraries()[a].layer) < (b < 0 ? 99 : libraries()[b].layer);
                });
                out[lib].emplace(to, rel + " includes \"" + target + "\"");
            }
        }
        return out;
    }

    fs::path root_;
    std::map<std::string, std::vector<int>> headers_;
    std::vector<std::pair<std::string, int>> sources_;
};

const char* nameOf(int lib) { return lib < 0 ? "a program" : libraries()[lib].name; }

TEST_F(IncludeGraph, LibrariesIncludeOnlyLowerLayers) {
    for (const auto& [from, tos] : edges())
        for (const auto& [to, witness] : tos) {
            bool lower = to >= 0 && libraries()[to].layer < libraries()[from].layer;
            EXPECT_TRUE(lower) << nameOf(from) << " (layer " << libraries()[from].layer << ") depends on "
                               << nameOf(to) << (to >= 0 ? " (layer " + std::to_string(libraries()[to].layer) + ")" : "")
                               << ": " << witness;
        }
}

// Follows the include graph from every library; a path back to where it
// started is a cycle, printed with the include that closes each step.
TEST_F(IncludeGraph, HasNoCycle) {
    auto g = edges();
    std::map<int, int> state;  // 1 on the path, 2 done
    std::vector<int> path;
    std::string cycle;
    std::function<void(int)> visit = [&](int n) {
        state[n] = 1;
        path.push_back(n);
        for (const auto& [to, witness] : g[n]) {
            if (!cycle.empty() || to < 0) continue;
            if (state[to] == 1) {
                auto at = std::find(path.begin(), path.end(), to);
                for (auto it = at; it != path.end(); ++it) cycle += std::string(nameOf(*it)) + " -> ";
                cycle += nameOf(to);
            } else if (state[to] == 0) {
                visit(to);
            }
        }
        path.pop_back();
        state[n] = 2;
    };
    for (size_t i = 0; i < libraries().size(); ++i)
        if (state[static_cast<int>(i)] == 0) visit(static_cast<int>(i));
    EXPECT_EQ("", cycle);
}

// The platform library must not reach the SNMP library, which is built on it.
TEST_F(IncludeGraph, ThePlatformLibraryIncludesNoHeaderOfTheSnmpLibrary) {
    int qzw = -1, snmp = -1;
    for (size_t i = 0; i < libraries().size(); ++i) {
        if (std::string(libraries()[i].name) == "libqzw") qzw = static_cast<int>(i);
        if (std::string(libraries()[i].name) == "libqzsnmp") snmp = static_cast<int>(i);
    }
    auto g = edges();
    ASSERT_TRUE(g[snmp].count(qzw)) << "the SNMP library is expected to use the platform library";
    EXPECT_EQ(0u, g[qzw].count(snmp)) << g[qzw][snmp];
}

// The topology model stands on libzrotwire and the base libraries alone, so
// that the converter, the dump tool and dadi can link it without the
// platform library.
TEST_F(IncludeGraph, TheTopologyModelIncludesOnlyTheWireLibraryAndTheBase) {
    std::map<std::string, int> index;
    for (size_t i = 0; i < libraries().size(); ++i) index[libraries()[i].name] = static_cast<int>(i);
    auto g = edges();
    const std::set<int> allowed = {index["libzrotwire"], index["libqz+libnettrace"]};
    ASSERT_TRUE(g[index["gtm"]].count(index["libzrotwire"])) << "the model is expected to use libzrotwire";
    for (const auto& [to, witness] : g[index["gtm"]])
        EXPECT_TRUE(allowed.count(to)) << "the topology model depends on " << nameOf(to) << ": " << witness;
}

}  // namespace
