// The collection natives of both Java classes in a real VM against a real
// zrcold: open, information, definition, deletion, members with the
// sniffer's node fields, an object's collections, and what each gives when
// the daemon is missing or has nothing to give.
#include <algorithm>
#include <string>
#include <vector>

#include <cstdlib>

#include "jvm.h"
#include "sets_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The natives run in a separate Java process with its own API connection. What the test reads or
// defines through its own connection meets the VM's work only in the daemon.
class SetsJvm : public setstest::Collections {
protected:
    // Each step is one argument to SetsDriver and gives one output line, so a step's index is also
    // its line's index. A driver that exits with another status than 0 fails the test, with its
    // output shown.
    Lines run(const std::vector<std::string>& steps, std::string* err = nullptr) {
        qztest::RunResult r = jnitest::runJava("com.quarel.zorvane.zrsniffer.SetsDriver", steps);
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
        if (err) *err = r.err;
        return jnitest::linesOf(r.out);
    }
};

TEST_F(SetsJvm, WithoutTheDaemonTheOpenNativesGiveTheirCodes) {
    std::string err;
    // startZrcold is not called here, so nothing answers on the port.
    Lines out = run({"sniffer open", "servmon open", "sniffer resolve routers", "servmon info routers"}, &err);
    // Code 3 is the failed open, code 4 a call without an open connection. Nothing follows "calls"
    // because no callback ran, and null|null shows that no setter did.
    EXPECT_EQ((Lines{"sniffer open = 3", "servmon open = -1", "sniffer resolve routers = 4 calls",
                     "servmon info routers = 4 ServiceKohort(null|null)"}),
              out);
    EXPECT_NE(std::string::npos, err.find("Failed to open connection to zrcold; got status 3\n")) << err;
}

TEST_F(SetsJvm, TheSnifferDefinesResolvesAndListsCollections) {
    startZrcold();
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("none", "", "isRouter = true && isRouter = false", 0));
    // In the steps an underscore stands for a blank and a lone "-" for null, so isRouter_=_true
    // defines the rule "isRouter = true".
    Lines out = run({"sniffer open", "sniffer open", "sniffer add routers the_routers isRouter_=_true",
                     "sniffer add nodesc - isRouter_=_false", "sniffer info routers", "sniffer info nosuch",
                     "sniffer resolve routers", "sniffer resolve none", "sniffer of " + std::to_string(r1_),
                     "sniffer of 999999", "sniffer delete nodesc", "sniffer delete nodesc"});
    // Asked through the test's own connection, which also shows that the collection added in the
    // VM reached the daemon.
    const std::vector<QZwObjectId> order = members("routers");
    ASSERT_EQ(2u, order.size());
    auto member = [&](int i, QZwObjectId id) {
        return " [" + std::to_string(i) + " " + std::to_string(id) + " " +
               (id == r1_ ? "2 10.1.0.1 r1.example.net]" : "4 10.1.0.2 r2.example.net]");
    };
    ASSERT_EQ(12u, out.size()) << qztest::readFile("/usr/QZ/log/zrcold.log");
    EXPECT_EQ("sniffer open = 0", out[0]);
    // Already open.
    EXPECT_EQ("sniffer open = 1", out[1]);
    EXPECT_EQ("sniffer add routers the_routers isRouter_=_true = 0", out[2]);
    EXPECT_EQ("sniffer add nodesc - isRouter_=_false = 0", out[3]);
    // The name shows as "?" because getInfo sets the description, rule and service flag but never
    // the name.
    EXPECT_EQ("sniffer info routers = 0 Kohort(?|the routers|isRouter = true|0)", out[4]);
    EXPECT_EQ(0u, out[5].find("sniffer info nosuch = ")) << out[5];
    // The prefix up to and including the blank after "=" is 22 characters, so 23 take in the first
    // digit of the code. The test asks only that it is not 0.
    EXPECT_NE("sniffer info nosuch = 0", out[5].substr(0, 23));
    EXPECT_EQ("sniffer resolve routers = 0 calls count 2" + member(0, order[0]) + member(1, order[1]), out[6]);
    EXPECT_EQ("sniffer resolve none = 0 calls", out[7]);
    // Here the name is present, since it goes to the Kohort constructor. The element "before"
    // shows that the native appends to the Vector instead of replacing its contents.
    EXPECT_EQ("sniffer of " + std::to_string(r1_) + " = 0 [before, Kohort(routers|the routers|isRouter = true|0)]",
              out[8]);
    EXPECT_EQ(0u, out[9].find("sniffer of 999999 = ")) << out[9];
    EXPECT_NE(std::string::npos, out[9].find(" [before]")) << out[9];
    EXPECT_EQ("sniffer delete nodesc = 0", out[10]);
    // The first deletion removed the collection, so repeating it must fail.
    EXPECT_NE("sniffer delete nodesc = 0", out[11]);
    // The null description reached the daemon as none.
    char* d = nullptr;
    char* r = nullptr;
    EXPECT_NE(0, zrCollectionGetInfo("nodesc", &d, &r));
    free(d);
    free(r);
}

TEST_F(SetsJvm, TheServiceMonitorOpensWithItsDescriptorAndResolvesIds) {
    startZrcold();
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
    const std::vector<QZwObjectId> order = members("routers");
    ASSERT_EQ(2u, order.size());
    // The order matters: information and members are read before the deletion, and the last
    // resolve comes after done to meet a closed connection.
    Lines out = run({"servmon open", "servmon info routers", "servmon resolve routers", "servmon add web web_servers -",
                     "servmon delete routers", "servmon done", "servmon resolve routers"});
    ASSERT_EQ(7u, out.size());
    // The service monitor's open gives a descriptor whose number is not fixed, so it is parsed
    // from the 16th character on and only checked to be above 0.
    const int fd = atoi(out[0].c_str() + std::string("servmon open = ").size());
    EXPECT_GT(fd, 0) << out[0];
    EXPECT_EQ("servmon info routers = 0 ServiceKohort(the routers|isRouter = true)", out[1]);
    EXPECT_EQ("servmon resolve routers = 0 calls count 2 [0 " + std::to_string(order[0]) + "] [1 " +
                  std::to_string(order[1]) + "]",
              out[2]);
    // A null rule is refused by the API; its code comes back.
    EXPECT_NE("servmon add web web_servers - = 0", out[3]);
    EXPECT_EQ("servmon delete routers = 0", out[4]);
    EXPECT_EQ("servmon done = done", out[5]);
    EXPECT_EQ("servmon resolve routers = 4 calls", out[6]);
    // The deletion made in the VM is seen through the test's own connection, which is still open.
    EXPECT_TRUE(members("routers").empty());
}

}  // namespace
