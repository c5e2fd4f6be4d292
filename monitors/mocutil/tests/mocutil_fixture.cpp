/*
 * Gives each test its own directory, runs the tool inside it and compares text with golden files;
 * it also holds one example definition and the table image expected from it.
 */
#include "mocutil_fixture.h"

#include <sys/stat.h>

#include <cstdlib>

namespace moctest {

const char* const kRouter =
    "router OBJECT CLASS\n"
    "  DISTINGUISHING ATTRIBUTES { 1 3 6 1 2 1 4 20 1 1 } IPADDRESS ;\n"
    "  ATTRIBUTES { 1 3 6 1 2 1 1 1 }, { 1 3 6 1 2 1 1 5 } ;\n"
    "  SNMP DISTINGUISHING ATTRIBUTES { 1 } IPADDRESS ;\n"
    "  TABLE ENTRY { 1 3 6 1 2 1 4 20 1 } ;\n"
    "  REGISTERED AS { 1 3 6 1 3 5 1 } ;\n"
    "\n";

// The two attributes appear as a count of 2 and two lines, and IPADDRESS as its code 40.
const char* const kRouterMib =
    "router\n"
    "7 1.3.6.1.3.5.1\n"
    "1\n"
    "10 1.3.6.1.2.1.4.20.1.1/40\n"
    "2\n"
    "8 1.3.6.1.2.1.1.1\n"
    "8 1.3.6.1.2.1.1.5\n"
    "1\n"
    "1/40\n"
    "9 1.3.6.1.2.1.4.20.1\n";

void MocutilTest::SetUp() { dir_ = qztest::makeTempDir("mocutil"); }

qztest::RunResult MocutilTest::mocutil(const std::vector<std::string>& args) const {
    // The shell receives dir_ as $0 and the tool with its arguments as "$@", so blanks in them
    // survive, and exec makes the tool's exit status the one reported.
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir_, qztest::binPath("mocutil")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv);
}

std::vector<std::string> MocutilTest::withX(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-X"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

bool MocutilTest::exists(const std::string& name) const {
    struct stat st;
    // lstat does not follow links, so a link to nothing also counts as existing.
    return lstat(path(name).c_str(), &st) == 0;
}

void MocutilTest::golden(const std::string& name, const std::string& text) const {
    std::string file = std::string(MOCUTIL_GOLDEN_DIR) + "/" + name;
    const char* update = getenv("MOCUTIL_UPDATE_GOLDEN");
    // In update mode the text is stored and nothing is compared, so such a run cannot fail on a
    // difference.
    if (update && std::string(update) == "1") {
        qztest::writeFile(file, text);
        return;
    }
    EXPECT_EQ(qztest::readFile(file), text) << "golden " << file;
}

std::string MocutilTest::goldenText(const std::string& name) {
    return qztest::readFile(std::string(MOCUTIL_GOLDEN_DIR) + "/" + name);
}

}  // namespace moctest
