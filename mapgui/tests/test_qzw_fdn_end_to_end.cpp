// Symbols of OSI managed objects placed by their full distinguished name:
// the real map program under the test's X server starts a map application
// linked with libqzc (qzc_test_fdnapp) from its registration file, and the
// application's QZwCreateSymbolByFDN calls reach the program and the object
// database; what the map holds is read back through the map API.
#include "station/qzw_station.h"

#include <errno.h>

#include <string>
#include <vector>

#include "qzwdb.h"
#include "station/map_app.h"

namespace {

using namespace qzwstation;
using mapapp::MapApp;
using mapapp::startsWith;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kAppDir = "/tmp/mapapp";

// The value of " key=" in a report line, up to the next blank.
std::string field(const std::string& line, const std::string& key) {
    const std::string mark = " " + key + "=";
    const size_t at = line.find(mark);
    if (at == std::string::npos) return "";
    const size_t from = at + mark.size();
    return line.substr(from, line.find(' ', from) - from);
}

class FdnStation : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, access("/usr/QZ/registration/C/mapprogram", R_OK));
        ASSERT_EQ(0, mkdir(kAppDir.c_str(), 0755)) << strerror(errno);
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZC_TEST_FDNAPP_DIR) + ":" + savedPath_).c_str(), 1);
        qztest::writeFile("/usr/QZ/registration/C/e2e_fdn.reg",
                          qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/mapapp/e2e_fdn.reg"));
    }
    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "--- application fdn\n%s", MapApp("fdn").dump().c_str());
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
    }
    std::string savedPath_;
};

TEST_F(FdnStation, ASymbolByFullDistinguishedNameIsPlacedOnItsObjectAndASecondCallReusesTheObject) {
    ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword, {}));
    ASSERT_TRUE(errEventually(kReport)) << err();
    MapApp app("fdn");
    ASSERT_TRUE(app.waitFor("ready")) << err() << app.dump();
    ASSERT_TRUE(app.has("init ")) << app.dump();
    EXPECT_EQ("0", field(app.matching("init ")[0], "rc"));

    // The steps of its registration's command line, one line each.
    std::vector<std::string> lines;
    for (const std::string& l : app.lines())
        if (startsWith(l, "symbol ") || startsWith(l, "object ") || startsWith(l, "local ")) lines.push_back(l);
    ASSERT_EQ(5u, lines.size()) << app.dump();

    // A new name: the object is made first, then an icon of it placed on
    // the root submap.
    const std::string& first = lines[0];
    const std::string symbol = field(first, "id");
    const std::string object = field(first, "object");
    EXPECT_NE("0", symbol) << first;
    EXPECT_NE("0", object) << first;
    EXPECT_EQ(symbol, field(first, "last")) << first;
    EXPECT_EQ(symbol + "/1/core-7/Computer:Generic/1", field(first, "symbols")) << first;

    // The same name again: the same object, a second symbol of it.
    const std::string& second = lines[1];
    const std::string again = field(second, "id");
    EXPECT_NE("0", again) << second;
    EXPECT_NE(symbol, again) << second;
    EXPECT_EQ(object, field(second, "object")) << second;
    EXPECT_EQ(symbol + "/1/core-7/Computer:Generic/1," + again + "/1/core-7/Computer:Generic/1",
              field(second, "symbols"))
        << second;

    // An object that exists before its first symbol gets it.
    ASSERT_TRUE(startsWith(lines[2], "object ")) << lines[2];
    const std::string made = field(lines[2], "id");
    EXPECT_NE("0", made) << lines[2];
    EXPECT_NE(object, made) << lines[2];
    EXPECT_EQ(made, field(lines[3], "object")) << lines[3];
    EXPECT_EQ(field(lines[3], "id") + "/1/edge-2/Computer:Generic/1", field(lines[3], "symbols")) << lines[3];

    // A name that is not a distinguished name places nothing, and asks the
    // map program for nothing: the last symbol made stays the last.
    EXPECT_EQ("local id=0 last=" + field(lines[3], "id"), lines[4]);

    // The program's end ends the application's session.
    kill(program_->pid(), SIGUSR1);
    const int status = program_->wait(90000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_TRUE(app.waitFor("session over")) << app.dump();

    // The objects carry their names in the database the program shares.
    ASSERT_EQ(0, QZwDbInit());
    struct Named {
        std::string object;
        const char* text;
    } named[] = {{object, "1.3.6.1.4.1.9.1:/2.5.4.3=\"0006core-7\",2.5.4.11=7"},
                 {made, "1.3.6.1.4.1.9.1:/2.5.4.3=\"0006edge-2\",2.5.4.11=7"}};
    for (const Named& n : named) {
        char* text = QZwDbGetFieldStringValue(static_cast<QZwObjectId>(std::stoul(n.object)), 12);
        EXPECT_STREQ(n.text, text) << n.object;
        free(text);
    }
    QZwDone();
}

}  // namespace
