// What the writer writes reads back as the same registration: parsing a
// file, writing it, parsing that and writing again gives the same text, and
// nothing of the file is lost on the way (enrolments, the bare string, the
// action's help file, menus no item reaches). Each parse runs in a child of
// its own, since one process reads an application's name only once.
#include <stdio.h>
#include <stdlib.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "LoadingFixture.h"
#include "registration/RegFiles.h"

namespace {

std::string withoutDate(const std::string& text) {
    return std::regex_replace(text, std::regex("\t    Date: [^\n]*\n"), "\t    Date: <date>\n");
}

class RoundTrip : public LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        ASSERT_NE(QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD), 0u);
        ASSERT_NE(boolCapability("isRouter"), 0u);
        QZwFieldId vendor = QZwDbCreateField("vendor", qzwEnumField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(qztest::nameEnumValues(vendor, {"Unset", "Acme", "Zenith"}));
        baseCapabilities();
    }

    // In a child: parses `in` and writes the application `name` to `out`;
    // the child's result is the parse's error and warning count, or 100
    // when the application was not read.
    int parseAndWrite(const std::string& in, const char* name, const std::string& out) {
        return qztest::inChild([&] {
            start();
            Parser parse(in.c_str(), parseAppFile, 0, 0, 0);
            App* app = Parser::apps != nullptr ? Parser::apps->find(name) : nullptr;
            if (app == nullptr || !parse.succeeded)
                return 100;
            FILE* f = fopen(out.c_str(), "w");
            writeRegistration(app, f);
            fclose(f);
            char** queued = getParserErrors(1);
            int count = 0;
            for (char** m = queued; m != nullptr && *m != nullptr; ++m, ++count) {
                fputs(*m, stderr);
                free(*m);
            }
            free(queued);
            return count;
        });
    }

    void expectStable(const std::string& source, const char* name) {
        std::string first = root + "/first.reg", second = root + "/second.reg";
        ASSERT_EQ(parseAndWrite(source, name, first), 0) << source;
        ASSERT_EQ(parseAndWrite(first, name, second), 0) << qztest::readFile(first);
        EXPECT_EQ(withoutDate(qztest::readFile(first)), withoutDate(qztest::readFile(second)));
    }
};

TEST_F(RoundTrip, ARichRegistrationWritesTheSameTextAfterReadingItsOwnOutput) {
    expectStable(std::string(LOADING_TEST_DIR) + "/fixtures/rich.reg", "Rich Monitor");
    std::string text = qztest::readFile(root + "/first.reg");
    for (const char* kept : {"    \"verification text\";\n", "        HelpFile \"ping.hlp\";\n", "    Enroll Connect\n",
                             "    Menu \"Unreached\"\n", "            DefaultValue \"Zenith\";\n",
                             "            DefaultValue 1;\n", "    Menu \"Deep\"\n", "Command -Initial -Shared -Restart",
                             "\"Say \\\"hi\\\"\"   f.action \"Start\";\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    // A menu two items reach is written once.
    EXPECT_EQ(text.find("    Menu \"Tools\"\n"), text.rfind("    Menu \"Tools\"\n"));
}

TEST_F(RoundTrip, TheShippedOwnApplicationWritesTheSameTextAfterReadingItsOwnOutput) {
    expectStable(std::string(REGISTRATION_FILES_DIR) + "/registration/C/mapprogram", "Ruzedev_Evivodi_z");
}

}  // namespace
