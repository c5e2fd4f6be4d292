// Resolving the map program's directories from the environment and the
// language, and composing paths in the manager's buffer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "appmgr/PathManager.h"
#include "qztest.h"
#include "qztl.h"

// The log lines the manager writes, caught before they reach the trace
// facility: this definition takes the place of the library's.
std::vector<std::string> logged;
// Each entry is "subsys/cls/cat/set/num text", so one string comparison checks both the arguments
// and the wording; text beyond 511 characters is cut.
extern "C" int QZuLogS(int subsys, unsigned int cls, const char* cat, int set, int num, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    logged.push_back(std::to_string(subsys) + "/" + std::to_string(cls) + "/" + cat + "/" + std::to_string(set) +
                     "/" + std::to_string(num) + " " + buf);
    return 1;
}

namespace {

const char* const kVars[] = {"QZwHelpDir", "QZwRegDir",    "QZwSymDir",     "QZwBitmapDir",
                             "QZwFieldDir", "QZwSocketDir", "QZwBGraphicDir"};

struct Paths : ::testing::Test {
    void SetUp() override {
        // Neither the caller's environment nor an earlier test may supply a directory or language;
        // each test sets what it needs before it makes its manager.
        for (const char* v : kVars) unsetenv(v);
        unsetenv("LANG");
        logged.clear();
    }
};

TEST_F(Paths, WithoutLangEveryDirectoryIsItsDefaultWithC) {
    // The null pass must come first: it relies on SetUp having unset LANG, and the second pass
    // then sets it to the empty string.
    for (const char* lang : {static_cast<const char*>(nullptr), ""}) {
        if (lang) setenv("LANG", lang, 1);
        PathManager pm;
        EXPECT_STREQ("/usr/QZ/help/C", pm.directory(helpPath));
        EXPECT_STREQ("/usr/QZ/registration/C", pm.directory(registrationPath));
        EXPECT_STREQ("/usr/QZ/symbols/C", pm.directory(symbolPath));
        EXPECT_STREQ("/usr/QZ/bitmaps/C", pm.directory(bitmapPath));
        EXPECT_STREQ("/usr/QZ/fields/C", pm.directory(fieldPath));
        EXPECT_STREQ("/usr/QZ/sockets/C", pm.directory(socketPath));
        EXPECT_STREQ("/usr/QZ/background/C", pm.directory(backgroundPath));
        EXPECT_TRUE(logged.empty());   // with C nothing is tested
    }
}

TEST_F(Paths, AnUnknownLanguageFallsBackToCWithTwoLogLines) {
    // Needs a writable /usr/QZ that has no registration directory yet, as mkdir fails on an
    // existing one.
    ASSERT_EQ(0, mkdir("/usr/QZ/registration", 0755));
    ASSERT_EQ(0, mkdir("/usr/QZ/registration/de_DE", 0755));
    setenv("LANG", "de_DE", 1);
    PathManager pm;
    EXPECT_STREQ("/usr/QZ/registration/de_DE", pm.directory(registrationPath));   // it exists
    EXPECT_STREQ("/usr/QZ/help/C", pm.directory(helpPath));
    ASSERT_GE(logged.size(), 2u);
    EXPECT_EQ("80/1/qzw/6/0 Directory /usr/QZ/help/de_DE not accessible.", logged[0]);
    EXPECT_EQ("80/1/qzw/6/0 Defaulting to /usr/QZ/help/C.", logged[1]);
    // Only two directories were asked for, yet all seven are resolved: registration/de_DE exists
    // and logs nothing, the other six log 2 lines each, 6 x 2 = 12.
    EXPECT_EQ(12u, logged.size());   // two for each of the six missing directories
}

TEST_F(Paths, AVariableOverridesTheDirectoryAsGiven) {
    setenv("LANG", "xx", 1);
    setenv("QZwRegDir", "/no/such/dir", 1);
    setenv("QZwHelpDir", "", 1);
    PathManager pm;
    EXPECT_STREQ("/no/such/dir", pm.directory(registrationPath));
    EXPECT_STREQ("", pm.directory(helpPath));
    // The other directories may log their fallback from "xx", so the log need not be empty; an
    // overridden one is taken without a check, even though /no/such/dir is missing.
    for (const std::string& l : logged) EXPECT_EQ(std::string::npos, l.find("registration")) << l;
}

TEST_F(Paths, UnknownKindsGiveNull) {
    PathManager pm;
    for (int kind : {0, 8, -1, 1000}) {
        EXPECT_EQ(nullptr, pm.directory(kind)) << kind;
        EXPECT_EQ(nullptr, pm.path(kind, "x")) << kind;
    }
}

TEST_F(Paths, PathsAreComposedInTheBufferOnlyWhenTheyFit) {
    std::string dir(100, 'd');
    setenv("QZwFieldDir", ("/" + dir).c_str(), 1);
    PathManager pm;
    EXPECT_STREQ(("/" + dir + "/base.fields").c_str(), pm.path(fieldPath, "base.fields"));
    // The directory is 101 characters, so the name gets 8192 - 101 - 1 - 1 = 8089 and the path is
    // 8191 long plus its nul.
    std::string fits(kPathBufferSize - 101 - 1 - 1, 'f');   // directory, "/", name and nul: all 8192
    const char* p = pm.path(fieldPath, fits.c_str());
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(kPathBufferSize - 1, strlen(p));
    // One character more would need 8193 bytes: the result is null, not a shortened path.
    std::string tooLong = fits + "g";
    EXPECT_EQ(nullptr, pm.path(fieldPath, tooLong.c_str()));
    std::string huge(100000, 'h');
    setenv("QZwFieldDir", huge.c_str(), 1);
    PathManager big;
    EXPECT_EQ(nullptr, big.path(fieldPath, "x"));
    // The buffer size limits composed paths only; the directory itself comes back whole at 100000
    // characters.
    EXPECT_STREQ(huge.c_str(), big.directory(fieldPath));
}

}  // namespace
