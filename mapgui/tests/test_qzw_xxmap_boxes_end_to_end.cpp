// XX Map's boxes and the rules by which a notification reaches the open
// map, against the real map program, zrlockd, dadi and xxmd: a box known
// under two protocols is one computer whose submap holds the vertices of
// both and takes its status from them, and an unmanaged object is left as
// it is.
#include "station/xxmap_station.h"

namespace {

using namespace xxmapstation;

const char* const kNode = "1.3.6.1.4.1.99.13.4";  // "IP Node", the box's second protocol

class XxmapBoxes : public XxmapStation {
protected:
    // The first line XX Map shows that starts so; empty when none does.
    std::string shownLine(const std::string& prefix) {
        for (const std::string& l : shown())
            if (l.compare(0, prefix.size(), prefix) == 0) return l;
        return "";
    }
    std::string statusOf(const std::string& prefix) {
        const std::string l = shownLine(prefix);
        const size_t at = l.find(" status=");
        return at == std::string::npos ? "" : l.substr(at + 8);
    }
    ::testing::AssertionResult statusEventually(const std::string& prefix, const std::string& status) {
        if (qztest::eventually([&] { return statusOf(prefix) == status; }, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << prefix << " status " << statusOf(prefix) << ", not " << status;
    }
    std::vector<std::string> probe(const std::string& step) {
        std::vector<std::string> out = mapapp::MapApp("probe", kDir).step(step);
        if (!out.empty()) out.pop_back();
        return out;
    }
    // XX Map's registration with box statuses kept per protocol.
    static void keepBoxStatusesPerProtocol() {
        std::string reg = qztest::readFile("/usr/QZ/registration/C/xxmap");
        const std::string entry = "Field \"XXMAP Protocol Status\"\n        {\n            DefaultValue ";
        const size_t at = reg.find(entry);
        ASSERT_NE(std::string::npos, at) << reg;
        const size_t from = at + entry.size();
        reg.replace(from, reg.find(';', from) - from, "1");
        qztest::writeFile("/usr/QZ/registration/C/xxmap", reg);
    }
    // A root graph holding the box "rack" under both its protocols; the
    // vertex they share makes them one object.
    static void buildRack() {
        changeTopology([] {
            vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            for (const char* protocol : {kBox, kNode}) {
                vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(protocol), "rack", STAR_LAYOUT,
                                     nullptr, nullptr, "Rack", nullptr);
                EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
                vadoCreateVertexInBox(const_cast<char*>(protocol), "rack", kEthernet, "beta", nullptr, "Beta",
                                      nullptr, STATUS_NORMAL);
                EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            }
            vadoCreateVertexInBox(const_cast<char*>(kBox), "rack", kEthernet, "gamma", nullptr, "Gamma", nullptr,
                                  STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            vadoCreateVertexInBox(const_cast<char*>(kNode), "rack", kEthernet, "delta", nullptr, "Delta", nullptr,
                                  STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
    }
};

TEST_F(XxmapBoxes, ABoxUnderTwoProtocolsIsOneComputerWithTheVerticesOfBoth) {
    buildRack();
    openMap();
    ASSERT_TRUE(showsEventually("submap /Net/Rack layout=4 bg="));
    const std::vector<std::string> opened = shown();
    std::string all;
    for (const std::string& l : opened) all += l + "\n";
    EXPECT_EQ(1, std::count_if(opened.begin(), opened.end(),
                               [](const std::string& l) { return l.find("symbol /Net/Rack ") == 0; }))
        << all;
    EXPECT_NE("", shownLine("symbol /Net/Rack type=Computer:Generic")) << all;
    // Beta is under both protocols, Gamma only the first's, Delta only the
    // second's; Beta is one symbol.
    for (const char* v : {"symbol /Net/Rack/Beta ", "symbol /Net/Rack/Gamma ", "symbol /Net/Rack/Delta "})
        EXPECT_EQ(1, std::count_if(opened.begin(), opened.end(),
                                   [&](const std::string& l) { return l.compare(0, strlen(v), v) == 0; }))
            << v << "\n" << all;
    // The computer's status follows what its submap shows, there and back,
    // whichever protocol's vertex changes.
    const std::string calm = statusOf("symbol /Net/Rack ");
    ASSERT_NE("", calm);
    const struct {
        const char* vertex;
        std::string symbol;
    } changed[] = {{"gamma", "symbol /Net/Rack/Gamma "}, {"delta", "symbol /Net/Rack/Delta "}};
    for (const auto& c : changed) {
        SCOPED_TRACE(c.vertex);
        const char* v = c.vertex;
        const std::string& symbol = c.symbol;
        changeTopology([&] {
            vadoChangeVertexStatus(kEthernet, v, STATUS_CRITICAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
        ASSERT_TRUE(qztest::eventually(
            [&] { return statusOf(symbol) != calm && !statusOf(symbol).empty(); }, 60000));
        EXPECT_TRUE(qztest::eventually(
            [&] {
                const std::string now = statusOf("symbol /Net/Rack ");
                return !now.empty() && now != calm;
            },
            60000));
        changeTopology([&] {
            vadoChangeVertexStatus(kEthernet, v, STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
        EXPECT_TRUE(statusEventually("symbol /Net/Rack ", calm));
    }
    // A vertex put in the box later under its second protocol joins them.
    changeTopology([] {
        vadoCreateVertexInBox(const_cast<char*>(kNode), "rack", kEthernet, "epsilon", nullptr, "Epsilon", nullptr,
                              STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually([&] { return !shownLine("symbol /Net/Rack/Epsilon ").empty(); }, 60000));
    EXPECT_NE("", shownLine("symbol /Net/Rack/Delta "));
    EXPECT_NE("", shownLine("symbol /Net/Rack/Gamma "));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// With box statuses kept per protocol the map no longer compounds the
// computer's status: XX Map sets it from the members of the protocol's
// graph that holds the changed vertex.
TEST_F(XxmapBoxes, ABoxKeptPerProtocolTakesItsStatusFromTheChangedVertexsGraph) {
    keepBoxStatusesPerProtocol();
    buildRack();
    openMap();
    ASSERT_TRUE(qztest::eventually([&] { return !shownLine("symbol /Net/Rack/Gamma ").empty(); }, 60000));
    // From the open on, the computer shows the worst of its members: Gamma
    // when it is critical, the normal of them all when it is back.
    const std::string normal = statusOf("symbol /Net/Rack/Gamma ");
    EXPECT_TRUE(statusEventually("symbol /Net/Rack ", normal));
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "gamma", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    ASSERT_TRUE(qztest::eventually([&] { return statusOf("symbol /Net/Rack/Gamma ") != normal; }, 60000));
    EXPECT_TRUE(statusEventually("symbol /Net/Rack ", statusOf("symbol /Net/Rack/Gamma ")));
    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "gamma", STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(statusEventually("symbol /Net/Rack ", normal));
    // A critical vertex put in the box later makes the computer critical
    // at once, not at the vertex's next change.
    changeTopology([] {
        vadoCreateVertexInBox(const_cast<char*>(kBox), "rack", kEthernet, "zeta", nullptr, "Zeta", nullptr,
                              STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    ASSERT_TRUE(qztest::eventually([&] { return !statusOf("symbol /Net/Rack/Zeta ").empty(); }, 60000));
    ASSERT_NE(normal, statusOf("symbol /Net/Rack/Zeta "));
    EXPECT_TRUE(statusEventually("symbol /Net/Rack ", statusOf("symbol /Net/Rack/Zeta ")));
}

// The computer kept per protocol shows the worst of the members it has:
// a critical vertex that leaves the box, or goes from the topology, takes
// its status out of the computer's with it.
TEST_F(XxmapBoxes, AVertexLeavingABoxKeptPerProtocolTakesItsStatusOut) {
    const struct {
        const char* vertex;
        const char* label;
        std::function<void(const char*)> leave;
    } cases[] = {
        {"eta", "Eta",
         [](const char* v) {
             vadoDeleteVertexFromBox(const_cast<char*>(kBox), "rack", kEthernet, v);
             EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
         }},
        {"theta", "Theta",
         [](const char* v) {
             vadoDeleteVertex(kEthernet, v);
             EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
         }},
    };
    keepBoxStatusesPerProtocol();
    buildRack();
    openMap();
    ASSERT_TRUE(qztest::eventually([&] { return !shownLine("symbol /Net/Rack/Gamma ").empty(); }, 60000));
    const std::string normal = statusOf("symbol /Net/Rack/Gamma ");
    ASSERT_TRUE(statusEventually("symbol /Net/Rack ", normal));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertex);
        const std::string symbol = std::string("symbol /Net/Rack/") + c.label + " ";
        changeTopology([&] {
            vadoCreateVertexInBox(const_cast<char*>(kBox), "rack", kEthernet, c.vertex, nullptr, c.label, nullptr,
                                  STATUS_CRITICAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
        ASSERT_TRUE(qztest::eventually([&] { return !statusOf(symbol).empty(); }, 60000));
        const std::string critical = statusOf(symbol);
        ASSERT_NE(normal, critical);
        ASSERT_TRUE(statusEventually("symbol /Net/Rack ", critical));
        changeTopology([&] { c.leave(c.vertex); });
        EXPECT_TRUE(qztest::eventually([&] { return shownLine(symbol).empty(); }, 60000)) << "still shown";
        EXPECT_TRUE(statusEventually("symbol /Net/Rack ", normal)) << "the departed vertex's status stays";
    }
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// A graph's or a box's own icon, changed in its row, becomes the type of
// its symbol; one the table does not know gives back the default.
TEST_F(XxmapBoxes, AGraphsOwnIconBecomesItsSymbolType) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/C"));
    qztest::writeFile("/usr/QZ/conf/C/oid_to_sym", "1.3.6.1.4.1.9.1:Connector:Router\n");
    buildRack();
    openMap();
    ASSERT_TRUE(showsEventually("submap /Net/Rack layout=4 bg="));
    const struct {
        const char* what;
        std::function<void(const char*)> change;
        std::string symbol, type;
    } cases[] = {
        {"a graph", [](const char* icon) { EXPECT_EQ(0u, vadoChangeGraphIcon(const_cast<char*>(kNet), "net", icon)); },
         "symbol /Net ", "Network:Generic"},
        {"a box", [](const char* icon) { EXPECT_EQ(0u, vadoChangeBoxIcon(const_cast<char*>(kBox), "rack", icon)); },
         "symbol /Net/Rack ", "Computer:Generic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE("", shownLine(c.symbol + "type=" + c.type + " "));
        changeTopology([&] { c.change("1.3.6.1.4.1.9.1"); });
        EXPECT_TRUE(qztest::eventually([&] { return !shownLine(c.symbol + "type=Connector:Router ").empty(); },
                                       60000))
            << shownLine(c.symbol);
        changeTopology([&] { c.change("1.2.3"); });
        EXPECT_TRUE(qztest::eventually([&] { return !shownLine(c.symbol + "type=" + c.type + " ").empty(); }, 60000))
            << shownLine(c.symbol);
    }
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

TEST_F(XxmapBoxes, AnUnmanagedObjectIsLeftAlone) {
    buildRack();
    openMap();
    ASSERT_TRUE(showsEventually("submap /Net/Rack layout=4 bg="));
    // Gamma unmanaged on the map keeps its label; Beta, changed after it,
    // takes its own.
    EXPECT_EQ(std::vector<std::string>{"unmanage Gamma rc=0"}, probe("unmanage Gamma XX Map"));
    changeTopology([] {
        vadoChangeVertexLabel(kEthernet, "gamma", "Gamma Two");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoChangeVertexLabel(kEthernet, "beta", "Beta Two");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    ASSERT_TRUE(showsEventually("symbol /Net/Rack/Beta Two type=Cards:Generic status=2"));
    EXPECT_NE("", shownLine("symbol /Net/Rack/Gamma "));
    EXPECT_EQ("", shownLine("symbol /Net/Rack/Gamma Two "));
    // Managed again, it follows.
    EXPECT_EQ(std::vector<std::string>{"manage Gamma rc=0"}, probe("manage Gamma XX Map"));
    changeTopology([] {
        vadoChangeVertexLabel(kEthernet, "gamma", "Gamma Three");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually([&] { return !shownLine("symbol /Net/Rack/Gamma Three ").empty(); }, 60000));
}

}  // namespace
