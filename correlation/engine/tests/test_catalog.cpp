// The engine catalogue, built with gencat and found through NLSPATH, and its
// absence. The catalogue is opened once per process, so each case runs in a
// child of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "esemsg.h"
#include "qztest.h"

namespace {

#define CHILD_EXPECT(cond) \
    if (!(cond)) return __LINE__

TEST(Catalogue, TextsComeFromTheCatalogueAndAreKept) {
    std::string dir = qztest::makeTempDir("zrcat");
    qztest::writeFile(dir + "/ese.msg", "$set 1\n3 three\n12 twelve\n$set 2\n1 second set\n");
    qztest::RunResult r = qztest::runProgram({"/usr/bin/gencat", dir + "/ese.cat", dir + "/ese.msg"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    int line = qztest::inChild([&] {
        setenv("NLSPATH", (dir + "/%N").c_str(), 1);
        static const char def0[] = "default zero";
        errno = 1234;
        CHILD_EXPECT(_eseMsg(1, 0, def0) == def0);
        CHILD_EXPECT(errno == 1234);
        CHILD_EXPECT(_eseMsgDescriptor() != reinterpret_cast<nl_catd>(-1));
        const char* twelve = _eseMsg(1, 12, "d12");
        CHILD_EXPECT(std::strcmp(twelve, "twelve") == 0);
        CHILD_EXPECT(errno == 1234);
        CHILD_EXPECT(_eseMsgSlots(1) == 20);
        CHILD_EXPECT(std::strcmp(_eseMsg(1, 3, "d3"), "three") == 0);
        CHILD_EXPECT(_eseMsgSlots(1) == 20);  // allocated once, for message 12
        // The same pointer later, whatever default is passed.
        CHILD_EXPECT(_eseMsg(1, 12, "another default") == twelve);
        // A message the catalogue lacks: a kept copy of the first default.
        static const char def5[] = "five";
        const char* five = _eseMsg(1, 5, def5);
        CHILD_EXPECT(std::strcmp(five, "five") == 0 && five != def5);
        CHILD_EXPECT(_eseMsg(1, 5, "changed") == five);
        CHILD_EXPECT(std::strcmp(_eseMsg(2, 1, "x"), "second set") == 0);
        CHILD_EXPECT(_eseMsgSlots(2) == 10);
        CHILD_EXPECT(_eseMsgSlots(3) == 0);
        CHILD_EXPECT(_eseMsg(1, 10, "ten") && _eseMsgSlots(1) == 20);
        CHILD_EXPECT(_eseMsg(1, 23, "t3") && _eseMsgSlots(1) == 30);
        CHILD_EXPECT(errno == 1234);
        return 0;
    });
    EXPECT_EQ(0, line) << "failed at line " << line;
}

TEST(Catalogue, WithoutOneEveryCallAnswersItsOwnDefault) {
    std::string dir = qztest::makeTempDir("zrnocat");
    int line = qztest::inChild([&] {
        setenv("NLSPATH", (dir + "/%N").c_str(), 1);
        static const char d1[] = "one", d2[] = "two";
        errno = 77;
        CHILD_EXPECT(_eseMsg(1, 1, d1) == d1);
        CHILD_EXPECT(errno == 77);
        CHILD_EXPECT(_eseMsg(1, 1, d2) == d2);  // nothing kept
        CHILD_EXPECT(_eseMsg(4, 9, d1) == d1);
        CHILD_EXPECT(_eseMsg(1, 0, d2) == d2);
        CHILD_EXPECT(_eseMsgDescriptor() == reinterpret_cast<nl_catd>(-1));
        CHILD_EXPECT(errno == 77);
        return 0;
    });
    EXPECT_EQ(0, line) << "failed at line " << line;
}

}  // namespace
