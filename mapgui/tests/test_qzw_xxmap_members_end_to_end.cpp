// XX Map's members against the real map program and the real manager:
// where members sit (by the layout, at their stored positions, at the
// centre of a star), the arcs drawn between them, root graphs, and the
// objects that access points merge and split, as the probe lists them.
#include "station/xxmap_station.h"

#include <algorithm>
#include <regex>

#include "qzguitest.h"
#include "station/operator_input.h"

namespace {

using namespace xxmapstation;

const int kIp = 56;

vadoProtocolType vertexEnd(int p) {
    vadoProtocolType v;
    v.vertexProtocol = p;
    return v;
}

void ok(const char* what) { EXPECT_EQ(0u, vadoErrno) << what << ": " << vadoGetErrorMsg(vadoErrno); }

// A graph's root flag or layout changed through the graph table's handler.
void changeGraph(const char* protocol, const char* name, vadoAttributeBitmapType bits,
                 const std::function<void(vadoGraphAttrType&)>& set) {
    vadoGraph g;
    memset(&g, 0, sizeof g);
    g.operation = AVC_OPERATION;
    g.validAttributes = 0x3 | bits;
    g.graphAttr.graphType = GRAPH;
    g.graphAttr.graphProtocol = const_cast<char*>(protocol);
    g.graphAttr.graphName = const_cast<char*>(name);
    set(g.graphAttr);
    EXPECT_EQ(0u, vadoGraphHandler(&g)) << name << ": " << vadoGetErrorMsg(vadoErrno);
}

// The lines for a golden: object ids differ from run to run.
std::string withoutObjects(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += std::regex_replace(l, std::regex(" obj=[0-9]+"), "") + "\n";
    return out;
}

// The line of the symbol at path; empty when none.
std::string lineOf(const std::vector<std::string>& lines, const std::string& path) {
    for (const std::string& l : lines)
        if (l.compare(0, path.size() + 8, "symbol " + path + " ") == 0) return l;
    return "";
}

std::string objectOf(const std::vector<std::string>& lines, const std::string& path) {
    std::smatch m;
    const std::string l = lineOf(lines, path);
    return std::regex_search(l, m, std::regex(" obj=([0-9]+)")) ? m[1].str() : "";
}

class XxmapMembers : public XxmapStation {
protected:
    // A root star with a vertex, a row/column graph at its centre with an
    // arc between its two vertices, and a graph without layout whose two
    // vertices have stored positions and an arc of their own.
    static void buildTopology() {
        changeTopology([] {
            vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, "world.gif", nullptr, "Net", nullptr);
            ok("root graph");
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, "alpha", nullptr, "Alpha", nullptr,
                                    STATUS_NORMAL);
            ok("alpha");
            vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kSegment), "sub", ROWCOL_LAYOUT,
                                   nullptr, nullptr, "Sub", nullptr);
            ok("sub");
            vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kSegment), "free", NONE_LAYOUT,
                                   nullptr, nullptr, "Free", nullptr);
            ok("free");
            vadoSetCenterGraphForGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kSegment), "sub");
            ok("centre");
            for (const char* v : {"gamma", "delta"}) {
                vadoCreateVertexInGraph(const_cast<char*>(kSegment), "sub", kEthernet, v, nullptr, nullptr, nullptr,
                                        STATUS_NORMAL);
                ok(v);
            }
            vadoCreateArcInGraph(const_cast<char*>(kSegment), "sub", ARC_VERTEX_VERTEX_NAME_BINDING,
                                 vertexEnd(kEthernet), "gamma", vertexEnd(kEthernet), "delta", 1, nullptr, "GD",
                                 nullptr, STATUS_NORMAL);
            ok("arc gamma-delta");
            const vadoPositionType at[] = {{100, 200, 1000, 1000}, {300, 400, 1000, 1000}};
            const char* const names[] = {"eps", "zeta"};
            for (int i = 0; i < 2; ++i) {
                vadoCreateVertexInGraph(const_cast<char*>(kSegment), "free", kEthernet, names[i], nullptr, nullptr,
                                        nullptr, STATUS_NORMAL);
                ok(names[i]);
                vadoChangeVertexPositionInGraph(const_cast<char*>(kSegment), "free", kEthernet, names[i], at[i]);
                ok("position");
            }
            // No label: the arc's own name labels it.
            vadoCreateArcInGraph(const_cast<char*>(kSegment), "free", ARC_VERTEX_VERTEX_NAME_BINDING,
                                 vertexEnd(kEthernet), "eps", vertexEnd(kEthernet), "zeta", 1, nullptr, nullptr,
                                 nullptr, STATUS_NORMAL);
            ok("arc eps-zeta");
        });
    }

    // A second root graph holding an IP host.
    static void buildIpHost() {
        vadoCreateRootGraph(const_cast<char*>(kNet), "ipnet", ROWCOL_LAYOUT, nullptr, nullptr, "IpNet", nullptr);
        ok("ip root graph");
        vadoCreateVertexInGraph(const_cast<char*>(kNet), "ipnet", kIp, "10.1.1.1", nullptr, "Host", nullptr,
                                STATUS_NORMAL);
        ok("ip host");
    }

    // Waits until the placed listing has a line starting with prefix (or
    // none, with present false); the last listing on failure.
    ::testing::AssertionResult placedEventually(const std::string& prefix, bool present = true) {
        std::vector<std::string> last;
        auto found = [&] {
            last = placed();
            return std::any_of(last.begin(), last.end(),
                               [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
        };
        if (qztest::eventually([&] { return found() == present; }, 60000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (present ? "never shown: " : "still shown: ") << prefix << "\n"
                                             << withoutObjects(last);
    }

    static std::string goldenPath(const std::string& name) {
        return std::string(MAPGUI_TEST_DIR) + "/golden/xxmap_members_" + name + ".txt";
    }
};

// The opened map: the star's centre, the row/column graph, the stored
// positions, both member arcs between their ends, the background.
TEST_F(XxmapMembers, TheOpenedMapPlacesMembersAndDrawsTheirArcs) {
    buildTopology();
    // An IP host that uses alpha as its access point: one object by then.
    changeTopology([] {
        buildIpHost();
        EXPECT_EQ(0u, vadoCreateUsingSap(kIp, "10.1.1.1", kEthernet, "alpha"));
    });
    openMap();
    ASSERT_TRUE(placedEventually("symbol /Net/Free/eps zeta 1 "));
    ASSERT_TRUE(placedEventually("symbol /Net/Sub/GD "));
    // Each root graph is filled in its turn: the second one too.
    ASSERT_TRUE(placedEventually("symbol /IpNet/Host "));
    // The lines waited for show that XX Map reached each graph, not that the
    // map has taken every request it sent: a member of a graph without a
    // layout is made at the map's default place and moved to its stored
    // place by a later request, and a loaded map may be read between the
    // two. The map is compared once it has settled (or as it was last read).
    const std::string settled = qztest::readFile(goldenPath("opened"));
    std::vector<std::string> opened;
    qztest::eventually([&] { return withoutObjects(opened = placed()) == settled; }, 60000);
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("opened"), withoutObjects(opened)));
    EXPECT_NE("", objectOf(opened, "/IpNet/Host"));
    EXPECT_EQ(objectOf(opened, "/IpNet/Host"), objectOf(opened, "/Net/Alpha")) << "merged by the access point";
    // The operator opens the star: its window lays it out round the centre.
    OperatorInput hands(xvfb_.display());
    FoundWidget root;
    std::vector<Point> icons;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            if (!hands.submapDrawing("", &root)) return false;
            // No window manager: nothing may cover the drawing read.
            XRaiseWindow(hands.display(), root.shell.window);
            XSync(hands.display(), False);
            icons = hands.patches(root.widget, "green");
            return icons.size() == 2;
        },
        30000));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xxmap-members-root.png"));
    ASSERT_EQ(2u, icons.size()) << "the two root graphs";
    hands.click(icons[0], 1, 2);
    // The background named is not installed; the map says so.
    EXPECT_TRUE(hands.answerBoxWhenShown("ERROR"));
    EXPECT_TRUE(placedEventually("symbol /Net/Sub type=Network:Generic status=2 at=3,"));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xxmap-members-star.png"));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// Member arcs follow their rows: relabelled, one drawn to a member that
// arrived while the map is open, one taken out of its graph; a root graph
// takes the label its additional information gives it, and a vertex the
// symbol type its icon names.
TEST_F(XxmapMembers, MemberArcsAndRootLabelsFollowTheirRows) {
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/C"));
    qztest::writeFile("/usr/QZ/conf/C/oid_to_sym",
                      "1.3.6.1.4.1.9.1:Connector:Router\n1.3.6.1.4.1.9.9:Connector:Teleporter\n");
    buildTopology();
    openMap();
    ASSERT_TRUE(placedEventually("symbol /Net/Sub/GD type=Connection:Generic status=2 ends=gamma|delta"));
    changeTopology([] {
        EXPECT_EQ(0u, vadoChangeArcLabelInGraph(const_cast<char*>(kSegment), "sub", ARC_VERTEX_VERTEX_NAME_BINDING,
                                                vertexEnd(kEthernet), "gamma", vertexEnd(kEthernet), "delta", 1,
                                                "GD Two"));
        vadoCreateVertexInGraph(const_cast<char*>(kSegment), "sub", kEthernet, "omega", nullptr, nullptr, nullptr,
                                STATUS_NORMAL);
        ok("omega");
        vadoCreateArcInGraph(const_cast<char*>(kSegment), "sub", ARC_VERTEX_VERTEX_NAME_BINDING, vertexEnd(kEthernet),
                             "gamma", vertexEnd(kEthernet), "omega", 1, nullptr, "GO", nullptr, STATUS_NORMAL);
        ok("arc gamma-omega");
    });
    EXPECT_TRUE(placedEventually("symbol /Net/Sub/GD Two type=Connection:Generic status=2 ends=gamma|delta"));
    EXPECT_TRUE(placedEventually("symbol /Net/Sub/GO type=Connection:Generic status=2 ends=gamma|omega"));
    changeTopology([] {
        EXPECT_EQ(0u, vadoDeleteArcFromGraph(const_cast<char*>(kSegment), "sub", ARC_VERTEX_VERTEX_NAME_BINDING,
                                             vertexEnd(kEthernet), "gamma", vertexEnd(kEthernet), "delta", 1));
        EXPECT_EQ(0u, vadoChangeRootGraphLabel(const_cast<char*>(kNet), "net", "Net Root"));
        EXPECT_EQ(0u, vadoChangeVertexIcon(kEthernet, "alpha", "1.3.6.1.4.1.9.1"));
    });
    EXPECT_TRUE(placedEventually("symbol /Net Root/Alpha type=Connector:Router "));
    // An icon the table does not know gives the vertex's own default; so
    // does one the table names a type for that the map program lacks, which
    // it would refuse to draw.
    changeTopology([] { EXPECT_EQ(0u, vadoChangeVertexIcon(kEthernet, "alpha", "1.2.3")); });
    EXPECT_TRUE(placedEventually("symbol /Net Root/Alpha type=Cards:Generic "));
    changeTopology([] { EXPECT_EQ(0u, vadoChangeVertexIcon(kEthernet, "alpha", "1.3.6.1.4.1.9.1")); });
    EXPECT_TRUE(placedEventually("symbol /Net Root/Alpha type=Connector:Router "));
    changeTopology([] { EXPECT_EQ(0u, vadoChangeVertexIcon(kEthernet, "alpha", "1.3.6.1.4.1.9.9")); });
    EXPECT_TRUE(placedEventually("symbol /Net Root/Alpha type=Cards:Generic "));
    EXPECT_TRUE(placedEventually("symbol /Net Root/Sub/GD Two ", false));
    EXPECT_TRUE(placedEventually("symbol /Net Root/Sub/GO "));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// As notifications arrive: a member moved by its stored position, a
// layout change the daemon refuses, the root graph off and on again, and
// an access point that merges an IP host with the interface it uses and
// splits them when it goes.
TEST_F(XxmapMembers, LiveChangesMoveMembersAndMergeAndSplitObjects) {
    buildTopology();
    changeTopology([] {
        buildIpHost();
        vadoCreateGraph(const_cast<char*>(kNet), "loose", ROWCOL_LAYOUT, nullptr);
        ok("loose graph");
    });
    openMap();
    ASSERT_TRUE(placedEventually("symbol /Net/Free/eps type=Cards:Generic status=2 at=1,100,200 "));
    ASSERT_TRUE(placedEventually("symbol /IpNet/Host "));

    changeTopology([] {
        vadoChangeVertexPositionInGraph(const_cast<char*>(kSegment), "free", kEthernet, "eps", {500, 600, 1000, 1000});
        ok("move");
    });
    EXPECT_TRUE(placedEventually("symbol /Net/Free/eps type=Cards:Generic status=2 at=1,500,600 "));

    // The new layout is refused; the label that came with it is taken.
    changeTopology([] {
        changeGraph(kSegment, "sub", 0x8 | 0x800, [](vadoGraphAttrType& g) {
            g.layoutAlgorithm = BUS_LAYOUT;
            g.graphLabel = const_cast<char*>("Sub Two");
        });
        ok("layout change");
    });
    EXPECT_TRUE(placedEventually("submap /Net/Sub Two layout=2 "));

    // A graph on no map yet becomes a root graph and stops being one.
    changeTopology([] {
        changeGraph(kNet, "loose", 0x400, [](vadoGraphAttrType& g) { g.isRoot = 1; });
        ok("root on");
    });
    EXPECT_TRUE(placedEventually("symbol /loose "));
    changeTopology([] {
        changeGraph(kNet, "loose", 0x400, [](vadoGraphAttrType& g) { g.isRoot = 2; });
        ok("root off");
    });
    EXPECT_TRUE(placedEventually("symbol /loose ", false));
    // A root graph shown nowhere else goes from the root submap and comes
    // back with its submap and its members.
    changeTopology([] {
        changeGraph(kNet, "ipnet", 0x400, [](vadoGraphAttrType& g) { g.isRoot = 2; });
        ok("ip root off");
    });
    EXPECT_TRUE(placedEventually("symbol /IpNet ", false));
    changeTopology([] {
        changeGraph(kNet, "ipnet", 0x400, [](vadoGraphAttrType& g) { g.isRoot = 1; });
        ok("ip root on");
    });
    EXPECT_TRUE(placedEventually("symbol /IpNet/Host "));

    const std::string alpha = objectOf(placed(), "/Net/Alpha");
    ASSERT_FALSE(alpha.empty());
    changeTopology([] {
        EXPECT_EQ(0u, vadoCreateUsingSap(kIp, "10.1.1.1", kEthernet, "alpha"));
        ok("access point");
    });
    std::vector<std::string> now;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            now = placed();
            const std::string host = objectOf(now, "/IpNet/Host");
            return !host.empty() && host == objectOf(now, "/Net/Alpha");
        },
        60000))
        << "not merged: " << lineOf(now, "/IpNet/Host") << "\n" << lineOf(now, "/Net/Alpha");
    changeTopology([] {
        EXPECT_EQ(0u, vadoDeleteUsingSap(kIp, "10.1.1.1", kEthernet, "alpha"));
        ok("access point gone");
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            now = placed();
            const std::string host = objectOf(now, "/IpNet/Host"), again = objectOf(now, "/Net/Alpha");
            return !host.empty() && !again.empty() && host != again;
        },
        60000))
        << "not split: " << lineOf(now, "/IpNet/Host") << "\n" << lineOf(now, "/Net/Alpha");
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// A burst of members into a large graph while the map is open: each new
// member is placed alone. A walk of the whole graph for each of them would
// give back the label the operator gave an earlier member, and would cost
// the burst the square of the graph's size.
TEST_F(XxmapMembers, EachNewMemberIsPlacedWithoutRewalkingItsGraph) {
    const int kShown = 300, kBurst = 300;
    auto fill = [](const char* prefix, int from, int count) {
        for (int i = from; i < from + count; ++i) {
            const std::string name = std::string(prefix) + std::to_string(i);
            std::string label = name;
            label[0] = static_cast<char>(toupper(label[0]));
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "big", kEthernet, name.c_str(), nullptr, label.c_str(),
                                    nullptr, STATUS_NORMAL);
            ok(name.c_str());
        }
    };
    changeTopology([&] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "big", ROWCOL_LAYOUT, nullptr, nullptr, "Big", nullptr);
        ok("big");
        fill("v", 0, kShown);
    });
    openMap();
    ASSERT_TRUE(placedEventually("symbol /Big/V" + std::to_string(kShown - 1) + " "));
    ASSERT_EQ(std::vector<std::string>{"relabel V0 rc=0"}, probe("relabel V0 Mine XX Map"));
    ASSERT_TRUE(placedEventually("symbol /Big/Mine "));

    changeTopology([&] { fill("w", 0, kBurst); });
    ASSERT_TRUE(placedEventually("symbol /Big/W" + std::to_string(kBurst - 1) + " "));
    const std::vector<std::string> now = placed();
    EXPECT_NE("", lineOf(now, "/Big/Mine")) << "the operator's label was taken back";
    EXPECT_EQ("", lineOf(now, "/Big/V0"));
    for (int i = 0; i < kBurst; ++i) EXPECT_NE("", lineOf(now, "/Big/W" + std::to_string(i))) << i;
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// A row/column ring opened: its arcs go with their ends' queued creations,
// the ring's closing arc and a chord whose ends the queue holds apart among
// them, and every arc is drawn once between its ends.
TEST_F(XxmapMembers, TheOpenedRingDrawsEveryArcBetweenItsEnds) {
    const int kRing = 6;
    auto name = [](int i) { return "r" + std::to_string(i); };
    std::vector<std::pair<int, int>> arcs;
    for (int i = 0; i < kRing; ++i) arcs.emplace_back(i, (i + 1) % kRing);
    arcs.emplace_back(1, 4);
    changeTopology([&] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "ring", ROWCOL_LAYOUT, nullptr, nullptr, "Ring", nullptr);
        ok("ring");
        for (int i = 0; i < kRing; ++i) {
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "ring", kEthernet, name(i).c_str(), nullptr,
                                    name(i).c_str(), nullptr, STATUS_NORMAL);
            ok(name(i).c_str());
        }
        for (const auto& a : arcs) {
            const std::string label = "L" + name(a.first) + name(a.second);
            vadoCreateArcInGraph(const_cast<char*>(kNet), "ring", ARC_VERTEX_VERTEX_NAME_BINDING,
                                 vertexEnd(kEthernet), name(a.first).c_str(), vertexEnd(kEthernet),
                                 name(a.second).c_str(), 1, nullptr, label.c_str(), nullptr, STATUS_NORMAL);
            ok(label.c_str());
        }
    });
    openMap();
    for (const auto& a : arcs) {
        const std::string line = "symbol /Ring/L" + name(a.first) + name(a.second) +
                                 " type=Connection:Generic status=2 ends=" + name(a.first) + "|" + name(a.second);
        EXPECT_TRUE(placedEventually(line)) << line;
    }
    const std::vector<std::string> now = placed();
    const auto connections = std::count_if(now.begin(), now.end(), [](const std::string& l) {
        return l.compare(0, 13, "symbol /Ring/") == 0 && l.find("type=Connection") != std::string::npos;
    });
    EXPECT_EQ(static_cast<long>(arcs.size()), connections) << withoutObjects(now);
    for (int i = 0; i < kRing; ++i) EXPECT_NE("", lineOf(now, "/Ring/" + name(i))) << i;
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

}  // namespace
