// The application names a feeder may have, and the paths made from them.
#include <gtest/gtest.h>

#include <string>

#include "om_names.h"

namespace {

// Checks which application names are accepted and how names and paths are derived from them. A
// refused name gives an empty text from omConfigPath and omConfigNameOf alike, so empty is the
// sign of failure.
TEST(FeederNames, ApplicationNamesTakenAndRefused) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"lan1", true},
        {"A.b_c-9", true},
        {std::string(20, 'n'), true},
        {std::string(21, 'n'), false},
        {"", false},
        {".hidden", false},
        {"-option", false},
        {"..", false},
        {"a/b", false},
        {"a:b", false},
        {"a b", false},
        {"na\xc3\xafve", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(omValidAppName(c.name), c.valid) << c.name;
        EXPECT_EQ(omConfigPath(c.name).empty(), !c.valid) << c.name;
    }
    EXPECT_EQ(omConfigPath("lan1"), "/usr/QZ/conf/extmon/lan1");
}

TEST(FeederNames, ConfigurationNameOfAProgram) {
    // The directory and the leading OM are dropped, and the rest must itself be a valid
    // application name: OM.. leaves .. and so gives nothing.
    EXPECT_EQ(omConfigNameOf("OMlan1"), "lan1");
    EXPECT_EQ(omConfigNameOf("/usr/QZ/bin/OMlan1"), "lan1");
    EXPECT_EQ(omConfigNameOf("OMverodur2"), "verodur2");
    EXPECT_EQ(omConfigNameOf("extmon"), "");
    EXPECT_EQ(omConfigNameOf("OM"), "");
    EXPECT_EQ(omConfigNameOf("OM.."), "");
    EXPECT_EQ(omConfigNameOf("OM" + std::string(21, 'x')), "");
}

}  // namespace
