// The registrations that other parts of the station install beside the map
// program's own: each parses without an error or a warning and registers
// its application, with the actions its menu entries run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegDriver.h"
#include "qzguitest_fakes.h"
#include "registration/App.h"

namespace {

TEST(StationApps, TheFilterEventAndMailToolsRegistrationsParseClean) {
    const struct {
        std::string path;
        const char* app;
    } files[] = {
        {std::string(QZ_SOURCE_DIR) + "/filter_eui/conf/filtered.reg", "Filter Editor"},
        {std::string(QZ_SOURCE_DIR) + "/correlation/tools/conf/dispzak.reg", "Event Console Query"},
        {std::string(QZ_SOURCE_DIR) + "/correlation/tools/conf/corrstatshow.reg", "Correlation Status"},
        {std::string(QZ_SOURCE_DIR) + "/opmail/opmail.reg", "Mail Tool"},
        {std::string(QZ_SOURCE_DIR) + "/monitors/conf/extmonconf.reg", "Extmon Configuration"},
        {std::string(QZ_SOURCE_DIR) + "/monitors/conf/topodelete.reg", "Topology Delete"},
    };
    for (const auto& f : files) {
        qzfake::clear();
        regtest::installWorld();
        regtest::forgetRegistry();
        regtest::Outcome o = regtest::parseFile(f.path, parseAppFile);
        std::string messages;
        for (const std::string& m : o.messages) messages += m + "\n";
        EXPECT_EQ(o.errors, 0) << f.path << "\n" << messages;
        EXPECT_EQ(o.warnings, 0) << f.path << "\n" << messages;
        ASSERT_NE(Parser::apps, nullptr);
        EXPECT_NE(Parser::apps->find(f.app), nullptr) << f.path;
        regtest::forgetRegistry();
    }
}

}  // namespace
