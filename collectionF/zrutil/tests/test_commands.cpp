// zrUtil's collection commands against a real zrcold and object database:
// listing, showing, evaluating, combining and changing collections, and the
// command-line errors.
#include <string>
#include <vector>

#include "zrutil_fixture.h"

namespace {

class Commands : public ZrUtilWorld {};

TEST_F(Commands, UsageForNoArgumentHelpAndUnknownOptions) {
    const std::string usage = golden("usage.txt");
    for (std::vector<std::string> args :
         std::vector<std::vector<std::string>>{{}, {"help"}, {"-help"}, {"-?"}, {"x"}, {"Z", "a", "b"}, {""}}) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        auto r = zr(args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(usage, r.out);
        EXPECT_EQ("", r.err);
    }
}

TEST_F(Commands, ListingAndShowingCollections) {
    addCollections();
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"L"}, "quiet\nrouters\n"},
        // only the first character of the option counts
        {{"List"}, "quiet\nrouters\n"},
        {{"G"}, golden("G_default.txt")},
        {{"G", "%s|%d|%s|%s\n"}, "quiet|2|few interfaces|ifcount < 2\nrouters|1|the routers|isRouter = true\n"},
        {{"G", "%-8s%3d%%\n"}, "quiet     2%\nrouters   1%\n"},
        {{"g", "routers"}, "Kohort: routers\n\tDescription: the routers\n\tRule: isRouter = true\n"},
        {{"g", "quiet", "[%.3s] %05d\n"}, "[qui] 00002\n"},
        {{"g", "nosuch"},
         "zrCollectionGetInfo() in getinfo failed: The Kohort does not exist\n"
         "zrCollectionResolve() in getinfo failed: The Kohort does not exist\n"},
        {{"l", "quiet"}, "beta\ngamma.example.net\n"},
        {{"l", "routers", "%OBJECT ID%:%ifcount%"}, id(alpha_) + ":4\n"},
        {{"l", "nosuch"}, "Resolve failed: The Kohort does not exist\n"},
        {{"e", "ifcount > 0"}, "alpha\nbeta\n"},
        {{"e", "ifcount > 9"}, ""},
        {{"e", "ifcount >"}, "zrCollectionEvaluate() in evalstring failed: Invalid syntax for rule or blank rule specified\n"},
        {{"p", "ifcount >= 0"}, golden("p_evalfield.txt")},
        {{"p", "ifcount >"},
         "zrCollectionEvaluate() in evalfield failed: Invalid syntax for rule or blank rule specified\n"
         "Evaluation of rule ifcount >:\n"},
        {{"s", id(alpha_)}, "OID " + id(alpha_) + " is found in the following Kohorts:\n   routers\n"},
        {{"s", id(gamma_)}, "OID " + id(gamma_) + " is found in the following Kohorts:\n   quiet\n"},
        {{"s", "999"}, "OID 999 is found in the following Kohorts:\n"},
        {{"u", "routers", "quiet", "%OBJECT ID% %Selection Name%"},
         id(alpha_) + " alpha\n" + id(beta_) + " beta\n" + id(gamma_) + " gamma.example.net\n"},
        {{"u", "routers", "nosuch"}, "Union failed: The Kohort does not exist\n"},
        {{"c", "routers", id(beta_)}, "alpha\nbeta\n"},
        {{"c", "routers", id(beta_), "<%ifcount%>"}, "<4>\n<1>\n"},
        {{"c", "nosuch", id(beta_)}, "zrCollectionListUnion() in unionlist failed: The Kohort does not exist\n"},
        {{"i", "routers", "quiet"}, ""},
        {{"i", "quiet", "quiet", "%OBJECT ID%"}, id(beta_) + "\n" + id(gamma_) + "\n"},
        {{"i", "quiet", "nosuch"}, "zrCollectionIntersect() in intersection failed: The Kohort does not exist\n"},
        {{"t", "quiet", id(beta_)}, "beta\n"},
        {{"t", "quiet", id(alpha_)}, ""},
        {{"t", "nosuch", id(beta_)}, "zrCollectionListIntersect() in unionlist failed: The Kohort does not exist\n"},
        // all the oids reach the test, in order
        {{"T", "ifcount < 4", id(gamma_), id(alpha_), id(beta_)},
         "Membership includes:\n\t" + id(beta_) + "\n\t" + id(gamma_) + "\n"},
        {{"T", "ifcount <"},
         "zrCollectionTestObjects() failed: Invalid syntax for rule or blank rule specified\nMembership includes:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto r = zr(c.args);
        // a failed collection call says so on standard output and in the status
        EXPECT_EQ(c.out.find("failed: ") == std::string::npos ? 0 : 1, r.exitCode());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("", r.err);
    }
}

TEST_F(Commands, AFormatWhoseConversionsDoNotFitIsNotUsed) {
    addCollections();
    for (const char* format : {"%d\n", "%s %s\n", "%s%d%s%s%s\n", "%n", "%*s", "%ls", "100%"}) {
        SCOPED_TRACE(format);
        auto r = zr({"g", "routers", format});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("", r.out);
        EXPECT_EQ(std::string("Invalid format \"") + format +
                      "\": its conversions must be a leading part of %s %d %s %s (name, size, description, rule)\n",
                  r.err);
        // G says it once, not once per collection
        r = zr({"G", format});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("", r.out);
        EXPECT_EQ(r.err.find("Invalid format"), r.err.rfind("Invalid format")) << r.err;
        EXPECT_EQ(0u, r.err.find("Invalid format")) << r.err;
    }
}

TEST_F(Commands, AddingChangingAndDeletingCollections) {
    // Every failure ("Add failed", "Delete failed", ...) ends with status 1.
    auto run = [&](std::vector<std::string> args) {
        auto r = zr(args);
        EXPECT_EQ(r.out.find("failed") == std::string::npos ? 0 : 1, r.exitCode()) << args[0] << ": " << r.out;
        return r.out;
    };
    EXPECT_EQ("", run({"a", "routers", "the routers", "isRouter = true"}));
    EXPECT_EQ("Add failed: The Kohort already exists\n", run({"a", "routers", "again", "isRouter = true"}));
    EXPECT_EQ("Add failed: Invalid syntax for rule or blank rule specified\n", run({"a", "broken", "d", "ifcount <"}));
    EXPECT_EQ("Add failed: Spaces not allowed in Kohort name\n", run({"a", "two words", "d", "ifcount < 1"}));
    // a missing parameter reaches the daemon as an absent text
    EXPECT_EQ("Add failed: Invalid syntax for rule or blank rule specified\n", run({"a", "norule", "d"}));
    // a non-numeric force passes 0
    EXPECT_EQ("", run({"a", "core", "routers only", "in_collection routers", "yes"}));
    EXPECT_EQ("alpha\n", run({"l", "core"}));

    EXPECT_EQ("", run({"d", "routers", "new words"}));
    EXPECT_EQ("Kohort: routers\n\tDescription: new words\n\tRule: isRouter = true\n", run({"g", "routers"}));
    EXPECT_EQ("", run({"r", "routers", "ifcount = 1"}));
    EXPECT_EQ("Kohort: routers\n\tDescription: new words\n\tRule: ifcount = 1\n", run({"g", "routers"}));
    EXPECT_EQ("beta\n", run({"l", "routers"}));
    EXPECT_EQ("", run({"m", "routers", "both", "ifcount = 4"}));
    EXPECT_EQ("Kohort: routers\n\tDescription: both\n\tRule: ifcount = 4\n", run({"g", "routers"}));
    EXPECT_EQ("zrCollectionModify() in modify failed: The Kohort does not exist\n", run({"m", "nosuch", "x", "ifcount = 4"}));
    EXPECT_EQ("zrCollectionModify() in modify failed: Invalid syntax for rule or blank rule specified\n",
              run({"r", "routers", "ifcount ="}));

    // core depends on routers: without force the delete is refused
    EXPECT_EQ("Delete failed: A Kohort dependency exists\n", run({"D", "routers"}));
    EXPECT_EQ("Delete failed: A Kohort dependency exists\n", run({"D", "routers", "no"}));
    EXPECT_EQ("", run({"D", "routers", "1"}));
    EXPECT_EQ("Delete failed: The Kohort does not exist\n", run({"D", "routers"}));
    EXPECT_EQ("core\n", run({"L"}));
    EXPECT_EQ("", run({"a", "more", "", "ifcount = 0"}));
    EXPECT_EQ("", run({"X"}));
    EXPECT_EQ("", run({"L"}));
    EXPECT_EQ("", run({"X"}));
}

TEST_F(Commands, GetInfoFailureOfDAndREndsTheProgram) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"d", "nosuch", "x"}, {"r", "nosuch", "a = 1"}}) {
        auto r = zr(args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("zrCollectionGetInfo() in main failed: The Kohort does not exist\n", r.out);
    }
}

TEST_F(Commands, BadCommandLinesAreRefused) {
    addCollections();
    const std::string usage = golden("usage.txt");
    struct Case {
        std::vector<std::string> args;
        std::string err;
        bool withUsage;
    } cases[] = {
        {{"d", "routers"}, "Invalid number of parameters\n", true},
        {{"d", "routers", "a", "b"}, "Invalid number of parameters\n", true},
        {{"F", "alpha", "/tmp/f"}, "Invalid number of parameters\n", true},
        {{"P", "/tmp/f"}, "Invalid number of parameters\n", true},
        // object ids are decimal numbers; a missing one is a missing parameter
        {{"s"}, "Invalid number of parameters\n", true},
        {{"c", "routers"}, "Invalid number of parameters\n", true},
        {{"s", "abc"}, "Invalid object id \"abc\"\n", false},
        {{"s", "-1"}, "Invalid object id \"-1\"\n", false},
        {{"s", "99999999999"}, "Invalid object id \"99999999999\"\n", false},
        {{"t", "quiet", "1x"}, "Invalid object id \"1x\"\n", false},
        {{"T", "ifcount < 1", "1", ""}, "Invalid object id \"\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto r = zr(c.args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.withUsage ? usage : "", r.out);
    }
    // nothing was changed by the refused d
    EXPECT_EQ("Kohort: routers\n\tDescription: the routers\n\tRule: isRouter = true\n", zr({"g", "routers"}).out);
}

TEST_F(Commands, WithoutTheDaemonOpeningFails) {
    stopDaemon();
    auto r = zr({"L"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("zrCollectionOpen() in main failed: Cannot connect to zrcold\n", r.out);
    // the usage needs no daemon
    EXPECT_EQ(1, zr({}).exitCode());
}

}  // namespace

namespace {

TEST(CommandsWithoutDatabase, AMissingObjectDatabaseIsReported) {
    // each test has a fresh /usr/QZ: no database was made here
    auto r = qztest::runProgram({qztest::binPath("zrUtil"), "L"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(std::string("QZwDbInit() in main failed: ") + QZwErrorMsg(QZW_ERR_UNREACHABLE) + "\n", r.out);
}

}  // namespace
