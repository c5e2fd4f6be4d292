// The commands carry the code they call of the station's libraries (see the
// directory's CMakeLists.txt). Should one of them reach a call that its own
// copy lacks, the linker would quietly take the shared library instead, and
// the process would hold two copies of the base library's state; and a
// session must not bring the X toolkit in.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "qztest.h"

namespace {

// The libraries a program names in its dynamic section.
std::set<std::string> needed(const std::string& program) {
    qztest::RunResult r = qztest::runProgram({"/usr/bin/readelf", "-d", program});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    std::set<std::string> libs;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        size_t open = line.find("(NEEDED)");
        size_t from = line.find('[');
        size_t to = line.rfind(']');
        if (open != std::string::npos && from != std::string::npos && to > from)
            libs.insert(line.substr(from + 1, to - from - 1));
    }
    return libs;
}

TEST(Linking, TheCommandsLoadNoLibraryOfTheStationNorTheXToolkit) {
    const std::set<std::string> station = {"libqz.so",        "libnettrace.so", "libhostutil.so", "libcontainers.so",
                                           "libqzw.so",       "libobjsets.so",  "libzrotwire.so", "libqzsnmp.so",
                                           "libmib.so",       "libzrsnmp.so",   "libzrsec.so"};
    for (const char* program : {"agentget", "agentget_unsecure", "commlookup", "daemonquery", "hostlookup", "xrdsnmpconf"}) {
        std::set<std::string> libs = needed(qztest::binPath(program));
        EXPECT_FALSE(libs.empty()) << program;
        for (const std::string& lib : libs) {
            EXPECT_EQ(0u, station.count(lib)) << program << " loads " << lib;
            EXPECT_NE(0u, lib.compare(0, 6, "libXt.")) << program << " loads " << lib;
            EXPECT_NE(0u, lib.compare(0, 8, "libX11.")) << program << " loads " << lib;
        }
    }
}

}  // namespace
