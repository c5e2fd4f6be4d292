// The catalogue "gtm.cat": its texts when gencat built one, the defaults when
// there is none, and defaults for sets and numbers the catalogue lacks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "qztest.h"
#include "zrotgtm.h"

namespace {

// The catalogue is opened once per process, so the case without one runs in
// a child of its own. Returns the child's exit status: 0 when every check held.
int withoutCatalogue() {
    pid_t pid = fork();
    if (pid == 0) {
        ::setenv("NLSPATH", "/nonexistent/%N", 1);
        const char* def = "built-in";
        int bad = 0;
        errno = EINTR;
        if (_gtmMsg(1, 3, def) == nullptr || std::string(_gtmMsg(1, 3, def)) != def) bad |= 1;
        if (errno != EINTR) bad |= 2;
        if (_gtmMsg(1, 0, def) != def) bad |= 4;
        if (GtmGetMsg(static_cast<int>(0xC8000006u)) == nullptr ||
            std::string(GtmGetMsg(static_cast<int>(0xC8000006u))) != " Received GTM Table ID is not valid.")
            bad |= 8;
        _exit(bad);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(GtmCatalogue, DefaultsWithoutACatalogue) { EXPECT_EQ(0, withoutCatalogue()); }

TEST(GtmCatalogue, TextsOfABuiltCatalogueAndDefaultsOutsideIt) {
    std::string dir = qztest::makeTempDir("gtmcat");
    qztest::writeFile(dir + "/gtm.cat.msg",
                      "$set 1\n"
                      "3 Third text\n"
                      "27 Far text\n"
                      "$set 50\n"
                      "1 Last set\n");
    auto r = qztest::runProgram({"/usr/bin/gencat", dir + "/gtm.cat", dir + "/gtm.cat.msg"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    ::setenv("NLSPATH", (dir + "/%N").c_str(), 1);

    const char* def = "default";
    errno = EINTR;
    const char* third = _gtmMsg(1, 3, def);
    EXPECT_EQ(EINTR, errno);
    EXPECT_STREQ("Third text", third);
    EXPECT_EQ(third, _gtmMsg(1, 3, "other")) << "a second lookup is the kept text";
    EXPECT_STREQ("Far text", _gtmMsg(1, 27, def));
    EXPECT_STREQ("Last set", _gtmMsg(50, 1, def));

    struct Case {
        int set, number;
    } outside[] = {{1, 4}, {1, 100000}, {2, 3}, {51, 1}, {-1, 3}, {1000000, 1}, {1, -5}, {1, 0}};
    for (const Case& c : outside) EXPECT_STREQ(def, _gtmMsg(c.set, c.number, def)) << c.set << "/" << c.number;
    EXPECT_EQ(def, _gtmMsg(1, 0, def)) << "number 0 answers the very default";

    // The facility's own texts carry number 0: the built-in ones stand.
    EXPECT_STREQ(" Memory Allocation Error", GtmGetMsg(static_cast<int>(0xE0000002u)));
}

}  // namespace
