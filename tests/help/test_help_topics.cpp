// The help topics of every GUI program, read from the program's own sources
// (the string literals its Help buttons, help menus and dialog tables hand
// to the help calls), each have a page after the install steps that carry
// help pages have run: a page the viewer shows with its title and text.
// Programs without help must not call the help facility at all, so a Help
// button added to one of them without its pages fails here too.
#include "HelpPage.h"
#include "qztest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Program {
    const char* name;
    std::vector<const char*> sources;  // files or directories below the source tree
    const char* topic;                 // a string literal that is a help topic; null: no help
    bool guides;                       // each page ends by saying what to do next
};

// Each program's topics have a shape of their own: the map program's pages
// below the help index directories, the ruleset editor's dialog keys, and
// the other editors' paths below the help directory.
const Program kPrograms[] = {
    {"map program",
     {"mapgui/dialogs/src", "mapgui/objdialogs/src", "mapgui/registration/src", "mapgui/appmgr/src"},
     R"re("((?:Dialogs|Functions|Tasks|Glossary)/[A-Za-z0-9_.]+)")re", true},
    {"XX Map", {"topology/xxmap"}, nullptr, false},
    {"zrrsEdit", {"correlation/rsedit/src"}, R"re("([A-Z][A-Za-z]*Cfm|Select[A-Z][A-Za-z]*|ESE[a-z]+)")re", true},
    {"filtered", {"filter_eui/tools/filtered"}, R"re("((?:qzsnmp|QZW)/[^"]+)")re", true},
    {"seteditor", {"collectionF/eui"}, R"re("((?:qzsnmp|QZW)/[^"]+)")re", true},
    {"zrsec_admin", {"mapgui/secadmin/src"}, R"re("(security/[^"]+)")re", true},
    {"opmail", {"opmail/src/gui"}, R"re("((?:mail|Functions|QZW)/[^"]+)")re", true},
    {"dispzak", {"correlation/tools/dispzak.cpp"}, nullptr, false},
    {"corrstatshow", {"correlation/tools/corrstatshow.cpp"}, nullptr, false},
};

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".c";
}

// The program's own sources: its tests and fuzzers are not the program.
std::vector<fs::path> sourcesOf(const Program& program) {
    std::vector<fs::path> files;
    for (const char* s : program.sources) {
        const fs::path top = fs::path(QZ_SOURCE_DIR) / s;
        if (fs::is_regular_file(top)) {
            files.push_back(top);
            continue;
        }
        EXPECT_TRUE(fs::is_directory(top)) << top;
        if (!fs::is_directory(top)) continue;
        for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (it->is_directory() && (name == "tests" || name == "fuzz")) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && isSource(it->path())) files.push_back(it->path());
        }
    }
    return files;
}

// Topic -> the first source file that names it.
std::map<std::string, std::string> topicsOf(const Program& program, const std::vector<fs::path>& files) {
    std::map<std::string, std::string> topics;
    const std::regex literal(program.topic);
    for (const fs::path& f : files) {
        const std::string text = qztest::readFile(f.string());
        for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m)
            topics.emplace((*m)[1].str(), fs::relative(f, QZ_SOURCE_DIR).string());
    }
    return topics;
}

// Runs every install step that puts help pages in place on a prefix of its
// own: the steps are found by what they install, not listed here.
std::string installHelp() {
    const std::string prefix = qztest::makeTempDir("helpinst") + "/QZ";
    const fs::path steps = fs::path(QZ_SOURCE_DIR) / "tools/install.d";
    int ran = 0;
    for (const auto& e : fs::directory_iterator(steps)) {
        if (e.path().extension() != ".sh") continue;
        if (qztest::readFile(e.path().string()).find("help/C") == std::string::npos) continue;
        const qztest::RunResult r = qztest::runProgram({"/bin/sh", e.path().string()}, "",
                                                       {"PREFIX=" + prefix, "BUILD=" + prefix + "/nobuild"});
        EXPECT_EQ(0, r.exitCode()) << e.path() << "\n" << r.out << r.err;
        ++ran;
    }
    EXPECT_GT(ran, 0) << "no install step puts help pages in place";
    return prefix + "/help/C/";
}

// The file the viewer reads for a topic: a topic that heads deeper topics is
// a directory whose INDEX is its page.
std::string pageFile(const std::string& helpDir, const std::string& topic) {
    const std::string path = helpDir + topic;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path + "/INDEX";
    return path;
}

TEST(HelpTopics, EveryTopicOfEveryProgramHasAnInstalledPage) {
    const std::string helpDir = installHelp();
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const std::vector<fs::path> files = sourcesOf(program);
        ASSERT_FALSE(files.empty()) << "no sources found";
        if (!program.topic) continue;
        const std::map<std::string, std::string> topics = topicsOf(program, files);
        // A program with Help buttons whose topics the scan no longer finds
        // has changed how it names them: the scan must follow.
        EXPECT_FALSE(topics.empty()) << "no help topic found in the sources";
        for (const auto& [topic, source] : topics) {
            SCOPED_TRACE(topic + " (named in " + source + ")");
            const std::string file = pageFile(helpDir, topic);
            if (!fs::is_regular_file(file)) {
                ADD_FAILURE() << "no page installed at " << file;
                continue;
            }
            const qzhelp::HelpPage page = qzhelp::readHelpPage(helpDir + topic);
            EXPECT_TRUE(page.found) << page.title;
            EXPECT_EQ(0u, page.title.find("Help: ")) << page.title;
            // A title alone tells the operator nothing.
            EXPECT_GE(std::count(page.text.begin(), page.text.end(), '\n'), 2) << page.text;
            if (program.guides) {
                EXPECT_NE(std::string::npos, page.text.find("\nWhat to do next: ")) << page.text;
            }
        }
    }
}

TEST(HelpTopics, ProgramsWithoutTopicsDoNotCallTheHelpFacility) {
    const std::regex call(R"(\b(help_CB|qzwSendHelpRequest|ShowHelp)\b)");
    for (const Program& program : kPrograms) {
        if (program.topic) continue;
        SCOPED_TRACE(program.name);
        for (const fs::path& f : sourcesOf(program)) {
            const std::string text = qztest::readFile(f.string());
            EXPECT_FALSE(std::regex_search(text, call)) << f << " asks for help: its topics need pages and a row here";
        }
    }
}

// The scan itself: each kind of topic the programs use is recognised, and
// the words around a topic do not become part of it.
TEST(HelpTopics, TheScanFindsEachShapeOfTopic) {
    const std::string dir = qztest::makeTempDir("scan");
    qztest::writeFile(dir + "/a.cpp",
                      "help_CB(w, const_cast<char*>(\"qzsnmp/Dialogs/filtmain\"), c);\n"
                      "const Kind k = {\"obselect\", 56, \"Object ID Source Selection\", \"SelectOid\", true};\n"
                      "const char* HelpName() override { return \"ThresholdCfm\"; }\n"
                      "item(help, 3, \"Help\", help_CB, const_cast<char*>(\"ESEgeneral\"));\n"
                      "XtAddCallback(b, XmNhelpCallback, help_CB, \"QZW/Dialogs/filesel.dbx\");\n"
                      "ShowHelp(helpKindIndex, _qzwMsg(5, 62, \"Functions/INDEX\"));\n"
                      "char kGroupsTopic[] = \"security/groups/add.change\";\n");
    struct Case {
        const char* program;
        std::set<std::string> topics;
    } cases[] = {
        {"map program", {"Functions/INDEX"}},
        {"zrrsEdit", {"SelectOid", "ThresholdCfm", "ESEgeneral"}},
        {"filtered", {"qzsnmp/Dialogs/filtmain", "QZW/Dialogs/filesel.dbx"}},
        {"zrsec_admin", {"security/groups/add.change"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const Program* program = nullptr;
        for (const Program& p : kPrograms)
            if (std::string(p.name) == c.program) program = &p;
        ASSERT_NE(nullptr, program);
        std::set<std::string> found;
        for (const auto& t : topicsOf(*program, {fs::path(dir + "/a.cpp")})) found.insert(t.first);
        EXPECT_EQ(c.topics, found);
    }
}

}  // namespace
