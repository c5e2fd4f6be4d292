// Bad input as a table of fixture files: each gives exactly its messages
// (the files beside it, ".expected"), and nothing of an application with an
// error reaches the list of applications.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RegDriver.h"
#include "model/Field.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "registration/App.h"

namespace {

// Turns a directory listing into test cases: the prefix of each base name found there picks the
// kind of parse, and the queued messages, joined by the separator line, are compared with the
// expected text beside the input. The fixture resets the fakes and the registry and then adds nine
// cached fields, so no case depends on an earlier one. The last three tests use the same fixture
// without a parameter and parse input made in the test itself, in one case after a fixture file.
const std::string dir = std::string(REGPARSE_TEST_DIR) + "/bad";
const char separator[] = "\n====\n";

std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The size check keeps the offset from wrapping below zero and skips a file called
            // just ".reg"; "app_messages.reg" becomes "app_messages".
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".reg") == 0) names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(d);
    }
    // The order of a directory listing is unspecified, so sorting gives the cases a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

int kindOf(const std::string& name) {
    if (name.compare(0, 4, "sym_") == 0) return parseSymbolFile;
    if (name.compare(0, 6, "field_") == 0) return parseFieldFile;
    return parseAppFile;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

class BadInput : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // Clearing drops the fakes' answers along with their call log, so the world must be
        // installed after it, not before.
        qzfake::clear();
        regtest::installWorld();
        regtest::forgetRegistry();
        regtest::clearFields();
        regtest::addField(1, "isNode", 2, 4);
        regtest::addField(2, "isRouter", 2, 0);
        regtest::addField(3, "isHub", 2, 4);
        regtest::addField(4, "vendor", 4, 4);
        regtest::addField(5, "selName", 3, 2);
        regtest::addField(6, "ipNumber", 1, 2);
        regtest::addField(7, "comment", 3, 0);
        regtest::addField(8, "aliases", 3, 1);
        regtest::addField(9, "count", 1, 0);
        // No database here: creating fails as it does without one.
        qzfake::onCall<Field*, const char*, int, unsigned int>("Atlas::createField",
                                                              [](const void*, const char*, int, unsigned int) {
                                                                  _QZwError = QZW_ERR_NOT_INITIALIZED;
                                                                  return static_cast<Field*>(nullptr);
                                                              });
    }
    void TearDown() override { regtest::forgetRegistry(); }
};

TEST_P(BadInput, GivesExactlyItsMessages) {
    const std::string name = GetParam();
    const std::string path = dir + "/" + name + ".reg";
    regtest::Outcome o = regtest::parseFile(path, kindOf(name));
    std::string got;
    for (size_t i = 0; i < o.messages.size(); ++i) {
        if (i > 0) got += separator;
        // The path depends on REGPARSE_TEST_DIR, so a placeholder stands for it in the expected
        // text.
        got += replaceAll(regtest::body(o.messages[i]), path, "@FILE@");
    }
    const std::string expectedPath = dir + "/" + name + ".expected";
    // With the variable set, the actual output becomes the expected text. The temporary stream
    // closes at the end of the statement, so the read below sees the complete file and the
    // comparison holds.
    if (getenv("REGPARSE_WRITE_GOLDEN") != nullptr) std::ofstream(expectedPath) << got << "\n";
    std::ifstream in(expectedPath);
    ASSERT_TRUE(in.good()) << expectedPath;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(got + "\n", expected.str());
    EXPECT_GT(o.errors, 0);
    EXPECT_EQ(o.succeeded, 0);
    // Nothing of an application with an error is listed.
    ASSERT_NE(Parser::apps, nullptr);
    EXPECT_EQ(Parser::apps->size(), 0);
}

// Base names become test names, so a fixture file may be called only by letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, BadInput, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST_F(BadInput, TheApplicationsOfOtherFilesAreRegistered) {
    regtest::parseFile(dir + "/app_messages.reg", parseAppFile);
    std::string good = regtest::writeFile("good.reg", "Application \"Good\" { Menu \"M\" { \"I\" f.exit; } }\n");
    regtest::Outcome o = regtest::parseFile(good, parseAppFile);
    EXPECT_EQ(o.errors, 0);
    EXPECT_NE(Parser::apps->find("Good"), nullptr);
    EXPECT_EQ(Parser::apps->find("Bad"), nullptr);
    EXPECT_EQ(Parser::apps->size(), 1);
}

TEST_F(BadInput, FieldRegistrationsStopCreatingAtTheFirstError) {
    std::string bad = regtest::writeFile("fields.reg",
                                         "Field \"count\" { Type Boolean; }\nField \"fresh\" { Type Boolean; }\n");
    // "count" is cached with type 1 but declared Boolean, type 2; that one error also keeps the
    // valid "fresh" on the next line from being created.
    regtest::Outcome o = regtest::parseFile(bad, parseFieldFile);
    EXPECT_EQ(o.errors, 1);
    EXPECT_TRUE(qzfake::callsTo("Atlas::createField").empty());
    std::string good = regtest::writeFile("fields2.reg", "Field \"fresh\" { Type Boolean; Flags Capability, List; }\n");
    regtest::parseFile(good, parseFieldFile);
    std::vector<qzfake::Call> made = qzfake::callsTo("Atlas::createField");
    ASSERT_EQ(made.size(), 1u);
    // Boolean is type 2, and Capability (4) together with List (1) gives flags 5.
    EXPECT_EQ(made[0].args, (std::vector<std::string>{"\"fresh\"", "2", "5"}));
}

TEST_F(BadInput, AStringBeyondTheBufferIsCutWithoutMessage) {
    std::string text = "Application \"Long\" { Version \"" + std::string(10000, 'v') + "\"; }";
    regtest::Outcome o = regtest::parseText(text);
    EXPECT_EQ(o.errors, 0);
    ASSERT_NE(Parser::apps->find("Long"), nullptr);
    // Of the 10000 characters the first 8191 are kept; the rest are consumed up to the closing
    // quote, since what follows it still parses without error.
    EXPECT_EQ(std::string(Parser::apps->find("Long")->version_).size(), 8191u);
}

}  // namespace
