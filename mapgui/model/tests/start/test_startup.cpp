// The staged start-up over the fakes of the managers, the atlas and the map
// registry, with the real object database: the order of the sixteen steps,
// the choice of the map to open, the report, the initialisation file, and
// the copying and removal of the maps named on the command line.
//
// The work procedure keeps its step in the process: ctest runs each case in
// a process of its own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Startup.h"
#include "model/Xbase.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "start_support.h"

using starttest::stderrOf;

namespace {

QZwFieldValue* emptyRegistryList() {
    auto* value = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    value->is_list = 1;
    value->field_type = qzwStringField;
    value->un.list_val = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
    return value;
}

class Startup : public testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        ASSERT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
        map = new ActiveMap(nullptr, "", 0);
        resources.closeTimeout = 60;
        qzfake::onCall<XbaseResources*>("getResources", [this](const void*) { return &resources; });
        qzfake::onCall<Map*>("Atlas::map", [this](const void*) -> Map* { return current.empty() ? nullptr : map; });
        qzfake::onCall<Map*, const char*, int>("Atlas::openMap", [this](const void*, const char* name, int) -> Map* {
            std::string wanted = name ? name : "default";
            if (unopenable.count(wanted)) return nullptr;
            current = wanted;
            return map;
        });
        qzfake::onCall<int, const char*>("Atlas::mapExists",
                                         [this](const void*, const char* name) { return missing.count(name) ? 0 : 1; });
        qzfake::onCall<bool>("Map::isOpen", [this](const void*) { return !current.empty(); });
        qzfake::onCall<const char*>("ActiveMap::name", [this](const void*) { return current.c_str(); });
        qzfake::onCall<int, const char*, QZwFieldValue*, QZwObjectId, QZwFieldId>(
            "mapdbCheckHost", [this](const void*, const char* name, QZwFieldValue*, QZwObjectId, QZwFieldId) {
                return otherHosts.count(name) ? 0 : 1;
            });
        qzfake::onCall<char*, const char*, QZwFieldValue*>(
            "mapdbFindHost", [this](const void*, const char* name, QZwFieldValue*) {
                return otherHosts.count(name) ? strdup(otherHosts[name].c_str()) : nullptr;
            });
        qzfake::onCall<QZwFieldValue*>("getMapdbList", [](const void*) { return emptyRegistryList(); });
    }

    void TearDown() override {
        if (savedStdin_ >= 0) {
            dup2(savedStdin_, STDIN_FILENO);
            close(savedStdin_);
        }
        if (master_ >= 0) close(master_);
    }

    // The program's input a terminal (a pseudo-terminal's other end) or not
    // (/dev/null), as when a script starts it, until the test ends.
    void inputFrom(bool terminal) {
        if (savedStdin_ < 0) savedStdin_ = dup(STDIN_FILENO);
        int fd = -1;
        if (terminal) {
            if (master_ < 0) master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(master_, 0);
            ASSERT_EQ(0, grantpt(master_));
            ASSERT_EQ(0, unlockpt(master_));
            fd = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        } else {
            fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        ASSERT_GE(fd, 0);
        ASSERT_EQ(STDIN_FILENO, dup2(fd, STDIN_FILENO));
        close(fd);
        ASSERT_EQ(terminal ? 1 : 0, isatty(STDIN_FILENO));
    }

    int savedStdin_ = -1, master_ = -1;

    // Calls the work procedure until it asks to be removed or the program
    // ends; the answers, "end" standing for an exit.
    std::string run() {
        std::string answers;
        err = stderrOf([&] {
            try {
                for (int i = 0; i < 20; ++i) {
                    bool done = startupWorkProc(nullptr);
                    answers += done ? 'T' : 'F';
                    if (done) break;
                }
            } catch (const qzfake::NoReturn& end) {
                answers += " " + end.name;
            }
        });
        return answers;
    }

    // The names of the recorded calls among those given, in order.
    static std::vector<std::string> callsAmong(const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const auto& c : qzfake::calls()) {
            for (const auto& n : names) {
                if (c.name == n) out.push_back(c.text());
            }
        }
        return out;
    }
    static std::string argsOf(const std::string& name, size_t i = 0) {
        auto calls = qzfake::callsTo(name);
        if (i >= calls.size()) return "(not called)";
        std::string out;
        for (const auto& a : calls[i].args) out += (out.empty() ? "" : ", ") + a;
        return out;
    }

    XbaseResources resources{};
    ActiveMap* map = nullptr;
    std::string current;
    std::map<std::string, std::string> otherHosts;
    std::map<std::string, int> unopenable;
    std::set<std::string> missing;  // maps the map database does not hold
    std::string err;
};

TEST_F(Startup, SixteenStepsBuildTheProgramInOrderAndReportTheMap) {
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    std::vector<std::string> order;
    for (const auto& c : qzfake::calls()) {
        static const std::vector<std::string> steps = {
            "Xwin::Xwin", "PathManager::PathManager", "Atlas::Atlas", "AppManager::AppManager",
            "AppManager::setDaemonMode", "AppManager::setRestartInterval", "AppManager::setMainWindow",
            "AppManager::loadSymbols", "AppManager::loadApplications", "MenuBarManager::MenuBarManager",
            "ObjMenuManager::ObjMenuManager", "ToolPalManager::ToolPalManager", "MenuBarManager::createMenus",
            "ObjMenuManager::createMenus", "AppManager::enterCritical", "Atlas::openMap", "mapdbAddMap",
            "AppManager::leaveCritical", "AppManager::startInitialCommands"};
        for (const auto& s : steps) {
            if (c.name == s) order.push_back(s);
        }
    }
    EXPECT_EQ((std::vector<std::string>{
                  "Xwin::Xwin", "PathManager::PathManager", "Atlas::Atlas", "AppManager::AppManager",
                  "AppManager::setRestartInterval", "AppManager::setMainWindow", "AppManager::loadSymbols",
                  "AppManager::loadApplications", "MenuBarManager::MenuBarManager", "ObjMenuManager::ObjMenuManager",
                  "ToolPalManager::ToolPalManager", "MenuBarManager::createMenus", "ObjMenuManager::createMenus",
                  "AppManager::enterCritical", "Atlas::openMap", "mapdbAddMap", "AppManager::leaveCritical",
                  "AppManager::startInitialCommands"}),
              order);
    EXPECT_EQ("null, 0", argsOf("Atlas::openMap"));
    EXPECT_NE(std::string::npos, argsOf("AppManager::setRestartInterval").find("150"));
    EXPECT_EQ("Initialization complete, opened map 'default' as Read-Write.\n", err);
    ASSERT_NE(nullptr, symbolClasses);
    ASSERT_NE(nullptr, atlas);
    EXPECT_TRUE(qzfake::callsTo("exitMapGui").empty());
    EXPECT_TRUE(qzfake::callsTo("fatalError").empty());
}

// Once the map is open the message lines leave the start-up's messages:
// the map's name on the first, its mode on the second.
class StartupMessages : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        int error = 0;
        _displayShellPtr = new DisplayShell(&error);
        int status = 0;
        _displayShellPtr->mainWindow_ = new MainWindow(nullptr, MainWindowOptions{}, 0, nullptr, 0, 0,
                                                       WindowGeometry{}, Background{}, ColourCode{}, &status);
    }
    // The last texts of the two lines once the start-up has ended.
    std::pair<std::string, std::string> lastLines() {
        EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
        const auto left = qzfake::callsTo("MainWindow::setLeftMessage");
        const auto right = qzfake::callsTo("MainWindow::setRightMessage");
        if (left.empty() || right.empty()) return {"(none)", "(none)"};
        return {left.back().args.back(), right.back().args.back()};
    }
};

TEST_F(StartupMessages, AWritableMapIsNamedWithItsMode) {
    EXPECT_EQ(std::make_pair(std::string("\"Map: default\""), std::string("\"Read-Write\"")), lastLines());
}

TEST_F(StartupMessages, AReadOnlyMapSaysSo) {
    qzfake::onCall<bool>("Map::isReadOnly", [](const void*) { return true; });
    EXPECT_EQ(std::make_pair(std::string("\"Map: default\""), std::string("\"Read-Only\"")), lastLines());
}

TEST_F(Startup, TheMapDaemonMarksTheApplicationManager) {
    daemonMode = 1;
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ(1u, qzfake::callsTo("AppManager::setDaemonMode").size());
    daemonMode = 0;
}

TEST_F(Startup, ANameWithASlashOpensTheDefaultMap) {
    resources.mapName = const_cast<char*>("../other/map");
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ("Invalid Map Name... ../other/map\nOpening Default map \n"
              "Initialization complete, opened map 'default' as Read-Write.\n",
              err);
    ASSERT_EQ(1u, qzfake::callsTo("Atlas::openMap").size());
    EXPECT_EQ("null, 0", argsOf("Atlas::openMap"));
    EXPECT_NE(std::string::npos, argsOf("mapdbAddMap").find("\"default\""));
}

TEST_F(Startup, ANamedMapIsOpenedWithCreateAndRegistered) {
    resources.mapName = const_cast<char*>("Ops_2.old");
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ("\"Ops_2.old\", 1", argsOf("Atlas::openMap"));
    EXPECT_EQ(1u, qzfake::callsTo("Atlas::openMap").size());
    EXPECT_NE(std::string::npos, argsOf("mapdbAddMap").find("\"Ops_2.old\""));
    EXPECT_EQ("Initialization complete, opened map 'Ops_2.old' as Read-Write.\n", err);
}

// A map named on the command line that does not exist is refused, most
// often a mistyped name, with the way to make it; -newmap (the resource
// createMap) makes it, and "default" is made on the first start as ever.
// The work procedure keeps its step: one start per case.
class StartupMissingMap : public Startup {
protected:
    void start(const char* name, bool create) {
        missing = {"Ops_2.new", "default"};
        resources.mapName = const_cast<char*>(name);
        resources.createMap = create;
    }
};

// Started from a terminal the program also shows the refusal in a box the
// operator answers; started without one (a script) it says it on standard
// error alone and ends at once, waiting for nobody's OK. The work
// procedure keeps its step: one start per test.
class StartupRefusedMap : public StartupMissingMap, public testing::WithParamInterface<bool> {};

TEST_P(StartupRefusedMap, IsRefusedWithTheWayToMakeIt) {
    const bool terminal = GetParam();
    const std::string refusal =
        "There is no map named Ops_2.new.\nTo make it, start the map program with: qzw -map Ops_2.new -newmap\n"
        "(or File, New Map... in the map program).";
    ASSERT_NO_FATAL_FAILURE(inputFrom(terminal));
    start("Ops_2.new", false);
    EXPECT_EQ("FFFFFFFFFFFF exitMapGui", run());
    EXPECT_EQ("1", argsOf("exitMapGui"));
    EXPECT_EQ(terminal ? "\"" + refusal + "\", null" : "(not called)", argsOf("showErrorDialog"));
    EXPECT_EQ(refusal + "\n", err);
    EXPECT_TRUE(qzfake::callsTo("Atlas::openMap").empty());
    EXPECT_TRUE(qzfake::callsTo("mapdbAddMap").empty());
}

INSTANTIATE_TEST_SUITE_P(Input, StartupRefusedMap, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromATerminal" : "WithoutATerminal";
                         });

TEST_F(StartupMissingMap, IsMadeWhenAsked) {
    start("Ops_2.new", true);
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ("\"Ops_2.new\", 1", argsOf("Atlas::openMap"));
    EXPECT_NE(std::string::npos, argsOf("mapdbAddMap").find("\"Ops_2.new\""));
    EXPECT_EQ("Initialization complete, opened map 'Ops_2.new' as Read-Write.\n", err);
}

TEST_F(StartupMissingMap, TheDefaultMapIsMadeAsOnTheFirstStart) {
    start("default", false);
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ("\"default\", 1", argsOf("Atlas::openMap"));
    EXPECT_EQ("Initialization complete, opened map 'default' as Read-Write.\n", err);
}

// Without a name the user's own default map comes before "default".
TEST_F(Startup, WithoutANameTheUsersDefaultMapIsOpened) {
    qzfake::onCall<char*>("getDefaultMap", [](const void*) { return strdup("lab"); });
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    ASSERT_EQ(1u, qzfake::callsTo("Atlas::openMap").size());
    EXPECT_EQ("\"lab\", 1", argsOf("Atlas::openMap"));
    EXPECT_NE(std::string::npos, argsOf("mapdbAddMap").find("\"lab\""));
    EXPECT_EQ("Initialization complete, opened map 'lab' as Read-Write.\n", err);
}

TEST_F(Startup, AUsersDefaultMapThatCannotBeOpenedWarnsAndFallsBackToTheDefault) {
    qzfake::onCall<char*>("getDefaultMap", [](const void*) { return strdup("lab"); });
    unopenable["lab"] = 1;
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ("\"lab\", 1", argsOf("Atlas::openMap", 0));
    EXPECT_EQ("null, 0", argsOf("Atlas::openMap", 1));
    EXPECT_NE(std::string::npos, argsOf("showWarningDialog").find("Could not open requested map lab\n\tEnsure"))
        << argsOf("showWarningDialog");
    EXPECT_NE(std::string::npos, err.find("opened map 'default'")) << err;
}

// A stored default is a name like any other: one that is no map name is
// never opened.
TEST_F(Startup, AUsersDefaultThatIsNoMapNameIsPassedOver) {
    qzfake::onCall<char*>("getDefaultMap", [](const void*) { return strdup("../etc"); });
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    ASSERT_EQ(1u, qzfake::callsTo("Atlas::openMap").size());
    EXPECT_EQ("null, 0", argsOf("Atlas::openMap"));
}

// The map of another host: the box and status 1 whether the program's input
// is a terminal or not (started from a desktop menu), the line on standard
// error beside it.
class StartupOtherHostsMap : public Startup, public testing::WithParamInterface<bool> {};

TEST_P(StartupOtherHostsMap, EndsTheProgramWithTheBox) {
    ASSERT_NO_FATAL_FAILURE(inputFrom(GetParam()));
    resources.mapName = const_cast<char*>("far");
    otherHosts["far"] = "beta";
    EXPECT_EQ("FFFFFFFFFFFF exitMapGui", run());
    EXPECT_EQ("1", argsOf("exitMapGui"));
    EXPECT_EQ("\"Could not open map: far.  Map exists on machine: beta\", null", argsOf("showErrorDialog"));
    EXPECT_NE(std::string::npos, err.find("Could not open map: far.  Map exists on machine: beta\n")) << err;
    EXPECT_TRUE(qzfake::callsTo("Atlas::openMap").empty());
}

INSTANTIATE_TEST_SUITE_P(Input, StartupOtherHostsMap, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromATerminal" : "WithoutATerminal";
                         });

TEST_F(Startup, AMapThatCannotBeOpenedWarnsAndFallsBackToTheDefault) {
    resources.mapName = const_cast<char*>("broken");
    unopenable["broken"] = 1;
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ("\"broken\", 1", argsOf("Atlas::openMap", 0));
    EXPECT_EQ("null, 0", argsOf("Atlas::openMap", 1));
    EXPECT_NE(std::string::npos,
              argsOf("showWarningDialog").find("Could not open requested map broken\n"
                                               "Ensure validity of map by trying:  mapadmin -l\n"
                                               "If map is invalid, remove with:    mapadmin -r broken\n"))
        << argsOf("showWarningDialog");
    EXPECT_NE(std::string::npos, err.find("opened map 'default'")) << err;
}

TEST_F(Startup, NoMapAtAllIsFatal) {
    unopenable["default"] = 1;
    EXPECT_EQ("FFFFFFFFFFFF fatalError", run());
    EXPECT_EQ("null, \"Cannot open map.\"", argsOf("fatalError"));
}

TEST_F(Startup, AMissingRegistryIsCreatedOrTheProgramEnds) {
    qzfake::returns<int>("getMapdbIds", 3);
    qzfake::returns<int>("getMapdbIds", 0);
    qzfake::returns<QZwObjectId>("createMapdbObject", 42);
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    EXPECT_EQ(1u, qzfake::callsTo("createMapdbObject").size());
    // A new registry has no list yet: it is read only after the first entry.
    auto order = callsAmong({"getMapdbList", "mapdbAddMap"});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(0u, order[0].rfind("mapdbAddMap(", 0)) << order[0];
}

TEST_F(Startup, ARegistryThatCannotBeMadeEndsTheProgram) {
    qzfake::returns<int>("getMapdbIds", 1);
    EXPECT_EQ("FFFFFFFFFFFF exitMapGui", run());
    EXPECT_EQ("1", argsOf("exitMapGui"));
    EXPECT_NE(std::string::npos, argsOf("showErrorDialog").find("Error creating mapdb object: "));
}

TEST_F(Startup, AnExitAskedDuringStartUpStopsBeforeApplicationsStart) {
    int error = 0;
    _displayShellPtr = new DisplayShell(&error);
    _displayShellPtr->exitRequested = true;
    EXPECT_EQ("FFFFFFFFFFFFFT", run());
    EXPECT_EQ(1u, qzfake::callsTo("confirmExit").size());
    EXPECT_TRUE(qzfake::callsTo("AppManager::startInitialCommands").empty());
}

// The file only carries a time: created readable, never executable or
// writable by others whatever the umask.
TEST_F(Startup, TheInitialisationFileIsTouchedOrCreatedReadable) {
    std::string dir = qztest::makeTempDir("initfile");
    std::string path = dir + "/qzw.init";
    resources.initFile = const_cast<char*>(path.c_str());
    mode_t old = umask(0);
    EXPECT_EQ("FFFFFFFFFFFFFFFT", run());
    umask(old);
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 07777);
}

class MapOperations : public Startup {
protected:
    void SetUp() override {
        Startup::SetUp();
        atlas = new Atlas(0, 15, 600, 500, 60, 30);
        current = "source";
        for (const char* name : {"far", "near", "next"}) mapnames[numofmaps++] = strdup(name);
        otherHosts["far"] = "beta";
        // Each wait for the synchronisation serves events until it ends.
        qzfake::onCall<void>("ProcessNextEvent", [this](const void*) {
            if (map->syncCount > 0) --map->syncCount;
        });
    }
    void TearDown() override { starttest::forgetMapNames(); }
};

TEST_F(MapOperations, CopyMapsSkipsAnotherHostsNameAndRegistersEachCopy) {
    qzfake::onCall<int, const char*, const char*>("ActiveMap::copyMap", [this](const void*, const char*, const char*) {
        map->syncCount = 2;
        return 0;
    });
    err = stderrOf([] { CopyMaps(); });
    EXPECT_EQ("qzw: Copy map(s) operation is complete.\n", err);
    EXPECT_EQ(2u, qzfake::callsTo("ActiveMap::copyMap").size());
    EXPECT_NE(std::string::npos, argsOf("ActiveMap::copyMap", 0).find("\"near\""));
    EXPECT_NE(std::string::npos, argsOf("ActiveMap::copyMap", 1).find("\"next\""));
    EXPECT_NE(std::string::npos, argsOf("mapdbAddMap", 0).find("\"near\""));
    EXPECT_EQ(0, map->syncCount);
    EXPECT_GE(qzfake::callsTo("ProcessNextEvent").size(), 4u) << "the waits serve events";
}

TEST_F(MapOperations, DeleteMapsLeavesAnotherHostsMapAlone) {
    map->syncCount = 1;
    err = stderrOf([] { DeleteMaps(); });
    EXPECT_EQ("qzw: Delete map(s) operation is complete.\n", err);
    ASSERT_EQ(2u, qzfake::callsTo("Atlas::deleteMap").size());
    EXPECT_NE(std::string::npos, argsOf("Atlas::deleteMap", 0).find("\"near\", 0"));
    EXPECT_NE(std::string::npos, argsOf("Atlas::deleteMap", 1).find("\"next\", 0"));
    ASSERT_EQ(2u, qzfake::callsTo("mapdbRemoveMap").size());
    EXPECT_NE(std::string::npos, argsOf("mapdbRemoveMap", 0).find("\"near\""));
    EXPECT_EQ('1', argsOf("mapdbRemoveMap", 0).back()) << "all hosts";
    EXPECT_EQ(0, map->syncCount);
}

TEST_F(MapOperations, AFailedCopyIsLoggedAndTheNextNameHandled) {
    qzfake::returns<int>("ActiveMap::copyMap", -1);
    err = stderrOf([] { CopyMaps(); });
    EXPECT_EQ("qzw: Copy map(s) operation is complete.\n", err);
    EXPECT_EQ(2u, qzfake::callsTo("ActiveMap::copyMap").size());
    ASSERT_EQ(1u, qzfake::callsTo("mapdbAddMap").size());
    EXPECT_NE(std::string::npos, argsOf("mapdbAddMap").find("\"next\""));
}

// Copying and removing in one table: each checks a name against the registry
// and then writes its entry.
struct NamedMapPass {
    const char* label;
    void (*run)();
    const char* work;    // the call that copies or removes the map
    const char* entry;   // the registry call that follows it
};
const NamedMapPass namedMapPasses[] = {
    {"copy", CopyMaps, "ActiveMap::copyMap", "mapdbAddMap"},
    {"delete", DeleteMaps, "Atlas::deleteMap", "mapdbRemoveMap"},
};
void PrintTo(const NamedMapPass& pass, std::ostream* out) { *out << pass.label; }

// Follows which list each registry call is handed: the one read last, and
// whether events were served since it was read (what they run may write the
// registry, as the dialogs do).
class RegistryOnTheWay : public MapOperations, public testing::WithParamInterface<NamedMapPass> {
protected:
    void SetUp() override {
        MapOperations::SetUp();
        qzfake::onCall<int, const char*, const char*>("ActiveMap::copyMap",
                                                      [this](const void*, const char*, const char*) {
                                                          map->syncCount = 1;
                                                          return 0;
                                                      });
        qzfake::onCall<int, const char*, int>("Atlas::deleteMap", [this](const void*, const char*, int) {
            map->syncCount = 1;
            return 0;
        });
        qzfake::onCall<void>("ProcessNextEvent", [this](const void*) {
            if (map->syncCount > 0) --map->syncCount;
            eventSinceRead = true;
        });
        qzfake::onCall<QZwFieldValue*>("getMapdbList", [this](const void*) -> QZwFieldValue* {
            ++reads;
            eventSinceRead = false;
            lastRead = reads > readable ? nullptr : emptyRegistryList();
            return lastRead;
        });
        qzfake::onCall<int, const char*, QZwFieldValue*, QZwObjectId, QZwFieldId>(
            "mapdbCheckHost", [this](const void*, const char* name, QZwFieldValue* value, QZwObjectId, QZwFieldId) {
                handed("check " + std::string(name), value);
                return otherHosts.count(name) ? 0 : 1;
            });
        qzfake::onCall<int, const char*, QZwFieldValue*, QZwObjectId, QZwFieldId>(
            "mapdbAddMap", [this](const void*, const char* name, QZwFieldValue* value, QZwObjectId, QZwFieldId) {
                handed("add " + std::string(name), value);
                return 0;
            });
        qzfake::onCall<int, const char*, QZwFieldValue*, QZwObjectId, QZwFieldId, int>(
            "mapdbRemoveMap",
            [this](const void*, const char* name, QZwFieldValue* value, QZwObjectId, QZwFieldId, int) {
                handed("remove " + std::string(name), value);
                return 0;
            });
    }

    void handed(const std::string& use, QZwFieldValue* value) {
        if (!value) {
            badUses.push_back(use + ": no list");
        } else if (value != lastRead || eventSinceRead) {
            badUses.push_back(use + ": a list read before events were served");
        }
    }

    int reads = 0;
    int readable = 1000;   // reads after this many fail
    QZwFieldValue* lastRead = nullptr;
    bool eventSinceRead = false;
    std::vector<std::string> badUses;
};

TEST_P(RegistryOnTheWay, EachNameIsCheckedAndEnteredOnTheRegistryReadAfterTheLastWait) {
    err = stderrOf(GetParam().run);
    EXPECT_EQ(2u, qzfake::callsTo(GetParam().work).size());
    EXPECT_EQ(2u, qzfake::callsTo(GetParam().entry).size());
    EXPECT_EQ(std::vector<std::string>{}, badUses);
}

// A list that cannot be read again leaves the registry unknown: a name then
// is neither taken from another host nor entered over every other entry.
TEST_P(RegistryOnTheWay, ANameIsSkippedWhileTheRegistryCannotBeReadAgain) {
    readable = 1;
    err = stderrOf(GetParam().run);
    ASSERT_EQ(1u, qzfake::callsTo(GetParam().work).size());
    EXPECT_NE(std::string::npos, argsOf(GetParam().work).find("\"near\""));
    EXPECT_EQ(1u, qzfake::callsTo(GetParam().entry).size());
    EXPECT_EQ(std::vector<std::string>{}, badUses);
}

INSTANTIATE_TEST_SUITE_P(CopyAndDelete, RegistryOnTheWay, testing::ValuesIn(namedMapPasses),
                         [](const testing::TestParamInfo<NamedMapPass>& info) { return std::string(info.param.label); });

}  // namespace
