// The paging part of the station's install: the line's defaults name no
// device until the administrator names one, and an earlier install's file
// that named the first serial port for every site is mended, while a file
// the site changed, or a link, is left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pager_config.h"
#include "pager_exit.h"
#include "qztest.h"

namespace {

const std::string kScript = std::string(PAGER_TEST_DIR) + "/../../tools/install.d/74-paging.sh";

const char kEarlier[] =
    "# zrpagerd's line: the modem file under /usr/QZ/conf and the device under /dev\n"
    "Default Modem File: hayes.modem\n"
    "Default Device: ttyS0\n"
    "Default Baud Rate (300,1200,2400,4800,9600,19200,38400): 9600\n"
    "Default Data Bits (7,8): 8\n"
    "Default Parity (N,E,O): N\n"
    "Default Stop Bits (1,2): 1\n";

struct Before {
    const char* name;
    std::string content;  // "" for no file
    bool link;            // a link to /tmp/elsewhere instead
    const char* device;   // what the defaults name after the install ("" : not read)
};

TEST(PagingInstall, NamesNoDeviceUntilTheAdministratorDoes) {
    const std::string changed = std::string(kEarlier).replace(std::string(kEarlier).find("ttyS0"), 5, "ttyUSB1");
    const Before cases[] = {
        {"a fresh install", "", false, "none"},
        {"an earlier install's file", kEarlier, false, "none"},
        {"a file the site changed", changed, false, "ttyUSB1"},
        {"a link", "", true, ""},
    };
    for (const Before& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = qztest::makeTempDir("prefix");
        ASSERT_EQ(0, mkdir((prefix + "/bin").c_str(), 0755));
        ASSERT_EQ(0, mkdir((prefix + "/conf").c_str(), 0755));
        qztest::writeFile(prefix + "/bin/qzsufreg", "#!/bin/sh\nexit 0\n", 0755);
        ASSERT_EQ(0, system(("cp /usr/QZ/bin/qzsetmode " + prefix + "/bin/").c_str()));
        const std::string defaults = prefix + "/conf/zrpager.config";
        const std::string elsewhere = prefix + "/elsewhere";
        if (!c.content.empty()) qztest::writeFile(defaults, c.content);
        if (c.link) {
            ASSERT_EQ(0, symlink(elsewhere.c_str(), defaults.c_str()));
        }
        const qztest::RunResult r = qztest::runProgram({"/bin/sh", kScript}, "", {"PREFIX=" + prefix});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        if (c.link) {
            EXPECT_NE(0, access(elsewhere.c_str(), F_OK)) << "the install wrote through a link";
            continue;
        }
        ASSERT_EQ(0, readPagerDefaultsFrom(defaults.c_str())) << qztest::readFile(defaults);
        EXPECT_STREQ(c.device, defs.device);
        if (std::string(c.device) == "none") {
            EXPECT_TRUE(pagerDeviceUnset(defs.device));
            // The file says how to name one.
            EXPECT_NE(std::string::npos, qztest::readFile(defaults).find("name the one the modem is on"));
        }
    }
}

}  // namespace
