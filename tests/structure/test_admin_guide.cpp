// The administrator's guide names every setting, daemon and port the
// station has, read from the sources and the install steps, so that a new
// one cannot ship undocumented.
//
// A setting is an environment variable that shipped code reads: by a
// literal name, through one of the helpers that take the name as their
// argument, or from a table of names in the file that reads them. Code
// under tests/, fuzz/ and bench/ ships nowhere and is not looked at; a name
// holding "_TEST_" is a test's fault injector, not a setting.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const fs::path kRoot = QZ_SOURCE_DIR;

const std::string& guide() {
    static const std::string text = readFile(kRoot / "doc/admin.md");
    return text;
}

// Whether the guide names the word on its own (not as part of a longer
// name: ZRCORRD_ACTION_WAITING is not named by ZRCORRD_ACTION_WAITING_BYTES).
bool named(const std::string& word) {
    const std::string& g = guide();
    auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = g.find(word); at != std::string::npos; at = g.find(word, at + 1)) {
        bool before = at > 0 && part(g[at - 1]);
        bool after = at + word.size() < g.size() && part(g[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".cc";
}

bool shipped(const std::string& rel) {
    std::istringstream parts(rel);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part == "tests" || part == "test" || part == "fuzz" || part == "bench") return false;
    return true;
}

// The shipped sources, each as its lines with // comments removed (a
// comment that mentions a call is no call).
std::map<std::string, std::vector<std::string>> shippedSources() {
    std::map<std::string, std::vector<std::string>> out;
    for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), kRoot).string();
        if (it.depth() == 0 && it->is_directory() && (rel.rfind("build", 0) == 0 || rel[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path()) || !shipped(rel)) continue;
        std::ifstream in(it->path());
        std::vector<std::string>& lines = out[rel];
        std::string line;
        while (std::getline(in, line)) {
            size_t c = line.find("//");
            lines.push_back(c == std::string::npos ? line : line.substr(0, c));
        }
    }
    return out;
}

// The call written in two pieces, so that this file's own patterns are not
// mistaken for a reader by a scan of the tree.
const std::string kGetenv = std::string("get") + "env";

// Helpers that hand their name argument to the environment: the helper's
// name and the pattern of a call with a literal name, the name in group 1.
struct Helper {
    const char* function;
    std::regex call;
};
const std::vector<Helper>& nameHelpers() {
    static const std::vector<Helper> helpers = {
        {"qzEnvSetting", std::regex(R"re(\bqzEnvSetting\s*\(\s*"[^"]*"\s*,\s*"([^"]+)")re")},
        {"envCap", std::regex(R"re(\benvCap\s*\(\s*"([^"]+)")re")},
        {"secondsSetting", std::regex(R"re(\bsecondsSetting\s*\(\s*"([^"]+)")re")},
        {"parseSetting", std::regex(R"re(\bparseSetting\s*\(\s*"([^"]+)")re")},
        {"readInterval", std::regex(R"re(\breadInterval\s*\(\s*"([^"]+)")re")},
        {"reread", std::regex(R"re(\breread\s*\(\s*"([^"]+)")re")},
        {"addBuiltin", std::regex(R"re(\baddBuiltin\s*\(\s*this\s*,\s*"([^"]+)")re")},
        {"_SecGetDefName", std::regex(R"re(\b_SecGetDefName\s*\(\s*"([^"]+)")re")},
    };
    return helpers;
}

// Files whose reader takes a name that is not a literal at the call, and
// where the names come from: a table in the file (the pattern of its
// entries), or nowhere in the code (the empty pattern: the name is a
// helper's argument, found at the helper's calls, or the operator's own).
const std::map<std::string, std::string>& indirectReaders() {
    static const std::map<std::string, std::string> files = {
        {"admin/trapd/trapd.cpp", R"re(\{\s*"(TRAPD_[A-Z_]+)")re"},
        {"mapgui/appmgr/src/PathManager.cpp", R"re("(QZw[A-Za-z]+Dir)")re"},
        {"mapgui/model/src/start/Options.cpp", ""},
        {"mapgui/registration/src/loading/BuiltinApps.cpp", ""},
        {"platform/qzw/daemon/life.cpp", ""},
        {"security/zrsecd/zrsecd.cpp", ""},
        {"cmip/ors/ors_settings.cpp", R"re(\{\s*"(QZORS_[A-Z_]+)")re"},
        {"correlation/engine/src/aotlog.cpp", ""},
        {"lib/base/qz/name_cache.cpp", ""},
        {"lib/base/qz/env_setting.cpp", ""},
        {"security/src/zrsutil.cpp", ""},
        // A registration's $NAME and a collection format's variable: the
        // operator names them.
        {"mapgui/registration/src/CallbackArgs.cpp", ""},
        {"collectionF/zrutil/output.cpp", ""},
    };
    return files;
}

struct Settings {
    std::map<std::string, std::set<std::string>> names;  // name -> files reading it
    std::vector<std::string> unknownReaders;             // file:line of an unlisted indirect read
};

Settings scanSettings() {
    Settings s;
    const std::regex literal("\\b(?:std::)?(?:secure_)?" + kGetenv + "\\s*\\(\\s*\"([^\"]+)\"");
    const std::regex any("\\b(?:std::)?(?:secure_)?" + kGetenv + "\\s*\\(\\s*([^\\s)])");
    // The patterns run only on lines that hold their word: a pattern over
    // every line of the tree would take minutes.
    auto add = [&s](const std::string& rel, const std::string& line, const std::regex& re) {
        for (auto m = std::sregex_iterator(line.begin(), line.end(), re); m != std::sregex_iterator(); ++m)
            s.names[(*m)[1].str()].insert(rel);
    };
    for (const auto& [rel, lines] : shippedSources()) {
        auto listed = indirectReaders().find(rel);
        std::optional<std::regex> table;
        if (listed != indirectReaders().end() && !listed->second.empty()) table.emplace(listed->second);
        for (size_t n = 0; n < lines.size(); ++n) {
            const std::string& line = lines[n];
            if (table && line.find('"') != std::string::npos) add(rel, line, *table);
            for (const Helper& h : nameHelpers())
                if (line.find(h.function) != std::string::npos) add(rel, line, h.call);
            if (line.find(kGetenv) == std::string::npos) continue;
            add(rel, line, literal);
            for (auto m = std::sregex_iterator(line.begin(), line.end(), any); m != std::sregex_iterator(); ++m)
                if ((*m)[1].str() != "\"" && listed == indirectReaders().end())
                    s.unknownReaders.push_back(rel + ":" + std::to_string(n + 1));
        }
    }
    return s;
}

const Settings& settings() {
    static const Settings s = scanSettings();
    return s;
}

TEST(AdminGuide, NamesEverySettingTheShippedCodeReads) {
    const Settings& s = settings();
    // The scan itself must work: these are read through each kind of reader.
    for (const char* known : {"TRAPD_SPOOL_BYTES", "ZRCORRD_LOG_LINES", "QZD_INPUT_BUDGET", "TRAPD_BACKLOG_BYTES",
                              "QZwRegDir", "QZwGeneralApp", "ZRRESTARTINTERVAL", "QZORS_DOWNLOAD_MAX"})
        EXPECT_TRUE(s.names.count(known)) << known << " was not found in the sources: the scan is broken";
    for (const auto& [name, files] : s.names) {
        if (name.find("_TEST_") != std::string::npos) continue;
        EXPECT_TRUE(named(name)) << name << " (read in " << *files.begin()
                                 << ") is not named in doc/admin.md's settings";
    }
}

TEST(AdminGuide, EveryIndirectReadOfTheEnvironmentIsAccountedFor) {
    for (const std::string& where : settings().unknownReaders)
        ADD_FAILURE() << where << ": the environment is read by a name that is not a literal; list the file "
                      << "in this test's indirect readers (with the pattern of its names) or its helper in "
                         "nameHelpers";
}

// The install step's services list: "name port comment" lines between
// <<'LIST' and LIST.
std::vector<std::pair<std::string, std::string>> registeredServices() {
    std::istringstream in(readFile(kRoot / "tools/install.d/10-services.sh"));
    std::vector<std::pair<std::string, std::string>> out;
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        if (line.find("<<'LIST'") != std::string::npos) {
            inList = true;
        } else if (line == "LIST") {
            inList = false;
        } else if (inList) {
            std::istringstream words(line);
            std::string name, port;
            if (words >> name >> port) out.emplace_back(name, port);
        }
    }
    return out;
}

TEST(AdminGuide, NamesEveryServiceTheInstallRegistersWithItsPort) {
    const auto services = registeredServices();
    ASSERT_GE(services.size(), 10u) << "the services list of tools/install.d/10-services.sh was not found";
    // The guide's white space normalised, so that a name and its port may
    // sit on two lines.
    std::string flat;
    for (char c : guide()) {
        bool space = c == ' ' || c == '\n' || c == '\t';
        if (!(space && !flat.empty() && flat.back() == ' ')) flat += space ? ' ' : c;
    }
    for (const auto& [name, port] : services)
        EXPECT_NE(flat.find(name + " " + port), std::string::npos)
            << "service " << name << " (" << port << ") is not listed as \"" << name << " " << port
            << "\" in doc/admin.md";
}

TEST(AdminGuide, NamesEveryDaemonTheStationStarts) {
    std::set<std::string> daemons;
    const std::regex registration(R"re(qzsufreg"?\s.*"0:([^:"]+):)re");
    for (const auto& entry : fs::directory_iterator(kRoot / "tools/install.d")) {
        std::istringstream in(readFile(entry.path()));
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (line.find('#') != 0 && std::regex_search(line, m, registration)) daemons.insert(m[1]);
    }
    // What make run starts itself, besides the process manager's daemons.
    const std::string run = readFile(kRoot / "tools/run-station.sh");
    const std::regex started(R"re("\$bin/([A-Za-z_]+)")re");
    for (auto m = std::sregex_iterator(run.begin(), run.end(), started); m != std::sregex_iterator(); ++m)
        daemons.insert((*m)[1]);
    for (const char* known : {"trapd", "pmd", "QZORS_M", "zrsecltd"})
        EXPECT_TRUE(daemons.count(known)) << known << " was not found: the scan of the install steps is broken";
    for (const std::string& d : daemons)
        EXPECT_NE(guide().find("`" + d + "`"), std::string::npos) << d << " is not named in doc/admin.md";
}

}  // namespace
