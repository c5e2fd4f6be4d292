// The framework's message catalogue, with a catalogue built by gencat and
// with none. Each case runs in a process of its own, so each opens the
// catalogue afresh.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classes/Catalog.h"
#include "qztest.h"

// Growth of the text tables can be made to fail: this realloc stands in for
// the allocator's within the test program and forwards to it otherwise.
static bool failRealloc = false;
extern "C" void* realloc(void* p, size_t n) {
    using Fn = void* (*)(void*, size_t);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "realloc"));
    if (failRealloc) return nullptr;
    return next(p, n);
}

namespace {

// A catalogue where NLSPATH finds it, holding set 1 numbers 4 and 25.
void installCatalogue() {
    std::string dir = qztest::makeTempDir("nls");
    qztest::writeFile(dir + "/eui.msg", "$set 1\n4 Werkzeuge\n25 Umbenennen\n$set 2\n3 other set\n");
    qztest::RunResult r = qztest::runProgram({"/usr/bin/gencat", dir + "/eui.cat", dir + "/eui.msg"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    setenv("NLSPATH", (dir + "/%N").c_str(), 1);
}

TEST(Catalog, TextsComeFromTheCatalogueOnceAndStayThePointer) {
    installCatalogue();
    char* first = catalogMessage(1, 4, "Tools");
    EXPECT_STREQ("Werkzeuge", first);
    EXPECT_NE(reinterpret_cast<nl_catd>(-1), catalogHandle());
    EXPECT_EQ(first, catalogMessage(1, 4, "Tools"));
    EXPECT_STREQ("other set", catalogMessage(2, 3, "x"));
    // Missing in the catalogue: a kept copy of the default.
    const char* def = "Control Desk";
    char* missing = catalogMessage(1, 5, def);
    EXPECT_STREQ(def, missing);
    EXPECT_NE(def, missing);
}

TEST(Catalog, WithoutACatalogueEveryTextIsAKeptCopyOfItsDefault) {
    setenv("NLSPATH", "/nonexistent/%N", 1);
    const char* def = "Control Desk";
    char* t = catalogMessage(1, 5, def);
    EXPECT_STREQ(def, t);
    EXPECT_NE(def, t);
    EXPECT_EQ(t, catalogMessage(1, 5, "another default"));
    EXPECT_EQ(reinterpret_cast<nl_catd>(-1), catalogHandle());
}

TEST(Catalog, NumberZeroAndNumbersOutsideTheTablesGiveTheDefaultItself) {
    setenv("NLSPATH", "/nonexistent/%N", 1);
    const char* def = "default";
    struct Case {
        int set, number;
    } cases[] = {{1, 0}, {1, -1}, {1, -2147483647 - 1}, {-1, 3}, {51, 3}, {1000, 3}, {1, 2147483647}};
    for (const Case& c : cases) {
        EXPECT_EQ(def, catalogMessage(c.set, c.number, def)) << c.set << "/" << c.number;
    }
    EXPECT_STREQ("fifty", catalogMessage(50, 1, "fifty"));   // the last set is a set
}

TEST(Catalog, TablesGrowInStepsOfTenKeepingTextsHandedOut) {
    installCatalogue();
    char* t25 = catalogMessage(1, 25, "Rename Control Desk");
    EXPECT_STREQ("Umbenennen", t25);
    char* t30 = catalogMessage(1, 30, "MENU");
    EXPECT_STREQ("MENU", t30);
    char* t99 = catalogMessage(1, 99, "far");
    EXPECT_STREQ("far", t99);
    EXPECT_EQ(t25, catalogMessage(1, 25, "x"));
    EXPECT_EQ(t30, catalogMessage(1, 30, "x"));
    EXPECT_STREQ("Umbenennen", t25);
}

TEST(Catalog, AFailedGrowthKeepsTheSetsTableAndTheTextsHandedOut) {
    setenv("NLSPATH", "/nonexistent/%N", 1);
    char* five = catalogMessage(1, 5, "Control Desk");
    const char* def = "Rename Control Desk";
    failRealloc = true;
    errno = EINTR;
    char* t25 = catalogMessage(1, 25, def);
    int err = errno;
    failRealloc = false;
    EXPECT_EQ(def, t25);   // the default itself, nothing kept
    EXPECT_EQ(EINTR, err);
    EXPECT_EQ(five, catalogMessage(1, 5, "x"));
    EXPECT_STREQ("Control Desk", five);
    char* again = catalogMessage(1, 25, def);
    EXPECT_STREQ(def, again);
    EXPECT_NE(def, again);
    EXPECT_EQ(five, catalogMessage(1, 5, "x"));
}

TEST(Catalog, TheCallersErrnoSurvivesEveryPath) {
    installCatalogue();
    struct Case {
        int set, number;
    } cases[] = {{1, 4}, {1, 4}, {1, 0}, {99, 1}, {1, 77}, {3, 1}};
    for (const Case& c : cases) {
        errno = EDOM;
        catalogMessage(c.set, c.number, "d");
        EXPECT_EQ(EDOM, errno) << c.set << "/" << c.number;
    }
}

}  // namespace
