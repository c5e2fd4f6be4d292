// The top folders stand in one order, the one the developer's guide draws,
// with no include back up, and no library reaches into a program's folder. Checked on the tree itself
// and, to show that the checks see what they must, on small planted trees.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "folder_layers.h"
#include "qztest.h"

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "  " + l + "\n";
    return s;
}

// The guide and the sources are both the real ones, so this fails when either changes without the
// other: a new top folder without a row in the guide's table fails it as surely as an include back
// up does.
TEST(FolderLayers, EveryTopFolderStandsAboveWhatItIncludes) {
    const std::string root = QZ_SOURCE_DIR;
    layers::FloorMap map = layers::readFloorMap(qztest::readFile(root + "/doc/developer.md"));
    // Stops here when the guide's table was not found or was cut short, and prints the map's own
    // problems, which explain the failure better than findings drawn from a map with few floors.
    ASSERT_GT(map.floorOf.size(), 10u) << joined(map.problems);
    std::vector<std::string> findings = layers::checkFolders(root, map);
    EXPECT_TRUE(findings.empty()) << findings.size() << " finding(s):\n" << joined(findings);
}

TEST(FolderLayers, NoLibraryIncludesFromAProgramsFolder) {
    const std::string root = QZ_SOURCE_DIR;
    layers::Targets targets = layers::readTargets(qztest::readFile(QZ_TARGETS_FILE), root);
    // With no libraries or no programs read there would be nothing to compare, and an empty list
    // of findings would prove nothing. Program sources are kept for installed programs only, so a
    // targets file without its installed line also stops at the second check.
    ASSERT_FALSE(targets.librarySources.empty());
    ASSERT_FALSE(targets.programSources.empty());
    std::vector<std::string> findings = layers::checkLibraries(root, targets);
    EXPECT_TRUE(findings.empty()) << findings.size() << " finding(s):\n" << joined(findings);
}

// A planted tree: two folders, `low` on floor 1 and `high` on floor 2.
struct Planted {
    const char* label;
    std::map<std::string, std::string> files;
    // Whole table rows, newline included, since guide() puts them straight under the header it
    // writes; empty means that no such table is written at all.
    std::string backUp;                  // rows of a table of arrows back up, under the map
    // Each text need only be a part of its finding, but the number and the order must match
    // exactly; an empty list says that the tree passes.
    std::vector<const char*> findings;   // one text of each finding, in their order
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Planted; a
// failing case is then shown by its label.
void PrintTo(const Planted& c, std::ostream* os) { *os << c.label; }

// The arrows go in before the next heading, so they belong to the map's section. The last table
// has the same header as the map but stands in another chapter: a reader that ran on past its
// section would give `elsewhere` floor 9.
std::string guide(const std::string& backUp) {
    std::string g =
        "# Guide\n\n### Map of the tree\n\n| floor | top folders | what stands there |\n|---|---|---|\n"
        "| 1 | `low` | the base |\n| 2 | `high` | what uses it |\n\n";
    if (!backUp.empty()) g += "| from | to | why |\n|---|---|---|\n" + backUp + "\n";
    return g + "## Next chapter\n\n| floor | top folders | x |\n|---|---|---|\n| 9 | `elsewhere` | not the map |\n";
}

// Keys are paths relative to the new root. The folders of each path are made first, because a file
// cannot be written into a folder that does not exist.
std::string plant(const std::map<std::string, std::string>& files) {
    std::string root = qztest::makeTempDir("layers");
    for (const auto& [rel, text] : files) {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        qztest::writeFile(root + "/" + rel, text);
    }
    return root;
}

class PlantedFolders : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedFolders, FindsWhatRunsOutOfOrder) {
    const Planted& c = GetParam();
    std::string root = plant(c.files);
    std::vector<std::string> findings = layers::checkFolders(root, layers::readFloorMap(guide(c.backUp)));
    // The counts must agree before the loop, which uses one index for both lists; a finding too
    // many would read past the end of the expected ones.
    ASSERT_EQ(c.findings.size(), findings.size()) << joined(findings);
    for (size_t i = 0; i < findings.size(); ++i)
        EXPECT_NE(std::string::npos, findings[i].find(c.findings[i])) << findings[i];
}

// The include gives a bare file name, so the checker has to look up which top folder holds base.h:
// high (2) to low (1) runs down. The system header matches no planted file and must give no
// finding.
const std::map<std::string, std::string> kDown = {
    {"low/base.h", "int base();\n"}, {"high/use.cpp", "#include \"base.h\"\n#include <string>\n"}};
const std::map<std::string, std::string> kUp = {
    {"low/base.h", "int base();\n"}, {"low/src/base.cpp", "#include <vector>\n  #  include \"use.h\"\n"},
    {"high/use.h", "int use();\n"}};

// Where a case expects two findings, the map's own problem comes before the includes. In the last
// case name.h exists under both folders, and low/x/name.h is not even beside low/a.cpp; it still
// wins over high/name.h because it shares the includer's top folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedFolders,
    ::testing::Values(
        Planted{"an include of a lower floor", kDown, "", {}},
        Planted{"an include of a higher floor", kUp, "", {"low (floor 1) includes high (floor 2): low/src/base.cpp:2"}},
        Planted{"a table of arrows back up excuses none",
                kUp,
                "| `low` | `high` | it must |\n",
                {"no include may run back up", "low (floor 1) includes high (floor 2): low/src/base.cpp:2"}},
        Planted{"a table of arrows back up is refused with nothing drawn", kDown, "| `low` | `high` | it must |\n",
                {"no include may run back up"}},
        Planted{"a new top folder", {{"low/a.h", ""}, {"high/b.h", ""}, {"newer/c.cpp", ""}}, "",
                {"top folder `newer` has no floor"}},
        Planted{"a tests folder inside a folder is not its code",
                {{"low/a.h", ""}, {"high/b.h", ""}, {"low/tests/t.cpp", "#include \"b.h\"\n"}}, "", {}},
        Planted{"a file of one name in both folders is the includer's own",
                {{"low/x/name.h", ""}, {"low/a.cpp", "#include \"name.h\"\n"}, {"high/name.h", ""}}, "", {}}));

// The tree's own map over a scratch tree that holds one include each: the
// includes that once ran back up, each put back where it stood, and one of
// a folder of the same floor, are each found; an include down is not.
struct OnTheMap {
    const char* includer;   // the file that includes
    const char* included;   // the file it means
    const char* finding;    // a text of the one finding; nullptr for none
};

void PrintTo(const OnTheMap& c, std::ostream* os) { *os << c.includer << " -> " << c.included; }

class IncludesOnTheTreesMap : public ::testing::TestWithParam<OnTheMap> {};

TEST_P(IncludesOnTheTreesMap, AnIncludeBackUpFails) {
    const OnTheMap& c = GetParam();
    // Only the file name is written into the include, so the folder it leads to must be worked out
    // from the tree.
    const std::string name = fs::path(c.included).filename().string();
    std::string root = plant({{c.includer, "#include <cstdio>\n#include \"" + name + "\"\n"}, {c.included, "\n"}});
    layers::FloorMap map = layers::readFloorMap(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/doc/developer.md"));
    ASSERT_TRUE(map.problems.empty()) << joined(map.problems);
    // Only findings about includes are counted; whatever else the checker says of a tree this
    // small is left out.
    std::vector<std::string> includes;
    for (const std::string& f : layers::checkFolders(root, map))
        if (f.find(" includes ") != std::string::npos) includes.push_back(f);
    // The null case has to return here, since the search further down needs a real text.
    if (!c.finding) {
        EXPECT_TRUE(includes.empty()) << joined(includes);
        return;
    }
    ASSERT_EQ(1u, includes.size()) << joined(includes);
    EXPECT_NE(std::string::npos, includes[0].find(c.finding)) << includes[0];
    EXPECT_NE(std::string::npos, includes[0].find(std::string(c.includer) + ":2")) << includes[0];
}

// The expected texts carry floor numbers, so renumbering the guide's map means changing these rows
// too. From collectionF to opmail is floor 7 to floor 7: between two top folders an include must
// go strictly down, not merely avoid going up.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncludesOnTheTreesMap,
    ::testing::Values(
        OnTheMap{"platform/ems/include/qzems.h", "cmip/include/qzcerrors.h", "platform (floor 2) includes cmip"},
        OnTheMap{"platform/qzw/include/qzwmsgchannel.h", "topology/graphapi/interfaces/include/zrotphone.h",
                 "platform (floor 2) includes topology"},
        OnTheMap{"platform/libmib/include/qzmib.h", "snmplib/include/qzsnmp_pdu.h",
                 "platform (floor 2) includes snmplib"},
        OnTheMap{"snmplib/src/conf_collection.cpp", "collectionF/api/include/zrcollection.h",
                 "snmplib (floor 3) includes collectionF"},
        OnTheMap{"security/admin/src/AdminWindow.cpp", "mapgui/widgets/Help.h", "security (floor 5) includes mapgui"},
        OnTheMap{"collectionF/eui/planted.cpp", "opmail/src/planted.h", "collectionF (floor 7) includes opmail (floor 7)"},
        OnTheMap{"mapgui/model/src/start/Security.cpp", "security/include/zrsec.h", nullptr}));

// A library of `low` and a program of `high`, as a build describes them.
TEST(PlantedLibraries, ALibraryIncludingFromAProgramsFolderIsFound) {
    std::string root = plant({{"high/prog/main.cpp", "int main() {}\n"},
                              {"high/prog/fields.h", "int fields();\n"},
                              {"high/prog/fields.cpp", "#include \"fields.h\"\n"},
                              {"low/lib/reader.cpp", "#include \"fields.h\"\n"},
                              {"low/lib/own.h", ""},
                              {"low/lib/writer.cpp", "#include \"own.h\"\n"}});
    // The build's text spells paths with links resolved, while root is passed on as it was made.
    // Where the temporary folder is reached through a link the two differ, and the finding must
    // still read low/lib/reader.cpp.
    const std::string canon = fs::weakly_canonical(root).generic_string();
    // Fields are separated by tabs, and programFiles must bring its own leading tab. The program
    // probe is not on the installed line; if it counted, low/lib would become a program's folder
    // and the libraries' own sources there would be in question.
    auto targets = [&](const std::string& programFiles) {
        return "installed\tprog\tlibreader\n"
               "prog\tEXECUTABLE" + programFiles + "\n"
               "libreader\tSTATIC_LIBRARY\t" + canon + "/low/lib/reader.cpp\t" + canon + "/low/lib/writer.cpp\n"
               "probe\tEXECUTABLE\t" + canon + "/low/lib/probe.cpp\n";
    };
    std::vector<std::string> found = layers::checkLibraries(
        root, layers::readTargets(targets("\t" + canon + "/high/prog/main.cpp\t" + canon + "/high/prog/fields.cpp"),
                                  root));
    ASSERT_EQ(1u, found.size()) << joined(found);
    EXPECT_NE(std::string::npos,
              found[0].find("library libreader includes from the folder of program prog: low/lib/reader.cpp:1"))
        << found[0];

    // With the shared part its own library beside the program, the folder
    // still holds the program's own source, so the finding stays.
    std::string withLib = targets("\t" + canon + "/high/prog/main.cpp") + "libfields\tSTATIC_LIBRARY\t" + canon +
                          "/high/prog/fields.cpp\n";
    // Here libfields also includes fields.h, from the folder its own source stands in; the count
    // of one means that this must not be added to the finding for reader.cpp.
    EXPECT_EQ(1u, layers::checkLibraries(root, layers::readTargets(withLib, root)).size());

    // A folder of library sources alone is no program's folder.
    std::string moved = plant({{"high/prog/main.cpp", "int main() {}\n"},
                               {"low/fields/fields.h", ""},
                               {"low/fields/fields.cpp", "#include \"fields.h\"\n"},
                               {"low/lib/reader.cpp", "#include \"fields.h\"\n"}});
    const std::string mc = fs::weakly_canonical(moved).generic_string();
    std::string movedTargets = "installed\tprog\n"
                               "prog\tEXECUTABLE\t" + mc + "/high/prog/main.cpp\n"
                               "libfields\tSTATIC_LIBRARY\t" + mc + "/low/fields/fields.cpp\n"
                               "libreader\tSTATIC_LIBRARY\t" + mc + "/low/lib/reader.cpp\n";
    // The include in reader.cpp is the same as in the first tree; only the header's home differs,
    // now low/fields, where no program has a source.
    std::vector<std::string> none = layers::checkLibraries(moved, layers::readTargets(movedTargets, moved));
    EXPECT_TRUE(none.empty()) << joined(none);
}

TEST(FloorMapReading, TheMapIsReadFromItsOwnSectionOnly) {
    layers::FloorMap map = layers::readFloorMap(guide(""));
    EXPECT_TRUE(map.problems.empty()) << joined(map.problems);
    // Comparing the whole map also proves that `elsewhere` was not read. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::map<std::string, int>{{"low", 1}, {"high", 2}}), map.floorOf);
    // A guide without the section must report a problem, not pass as a map that is merely empty.
    EXPECT_FALSE(layers::readFloorMap("# nothing here\n").problems.empty());
    // The folder `a` is given floor 1 and then floor 2, which must yield exactly one problem.
    layers::FloorMap twice =
        layers::readFloorMap("### Map of the tree\n\n| floor | top folders |\n|---|---|\n| 1 | `a` |\n| 2 | `a` |\n");
    ASSERT_EQ(1u, twice.problems.size());
    EXPECT_NE(std::string::npos, twice.problems[0].find("two floors"));
}

}  // namespace
