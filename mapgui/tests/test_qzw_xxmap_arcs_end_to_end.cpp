// XX Map's arcs and simple connections against the real map program and
// the real manager: arcs made of serial and of parallel underlying arcs,
// simple connections detailing and carrying them, arcs between graphs, an
// arc among its own underlying arcs, a bundle turned into a row, an end
// that goes while the queue holds. The probe lists what each arc's (or
// connection's) own submap holds: connections with their ends,
// meta-connections and their contents.
#include "station/xxmap_station.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace xxmapstation;

vadoProtocolType ether() {
    vadoProtocolType p;
    p.vertexProtocol = kEthernet;
    return p;
}

// An arc or an underlying arc: its two vertices, its index and, for an
// underlying arc, the label it has in the arc it makes up.
struct Ul {
    const char* a;
    const char* z;
    int index;
    const char* label;
};

bool startsAny(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

class XxmapArcs : public XxmapStation {
protected:
    // The root graph "net" (star layout) with these vertices as members.
    static void netWith(std::initializer_list<const char*> names) {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        // Labelled as members of the graph: elsewhere a vertex shows its
        // name.
        for (const char* n : names) {
            std::string label = n;
            label[0] = static_cast<char>(toupper(label[0]));
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, n, nullptr, label.c_str(), nullptr,
                                    STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << n << ": " << vadoGetErrorMsg(vadoErrno);
        }
    }
    static void arc(const char* a, const char* z, int index) {
        vadoCreateArcInGraph(const_cast<char*>(kNet), "net", ARC_VERTEX_VERTEX_NAME_BINDING, ether(), a, ether(), z,
                             index, nullptr, nullptr, nullptr, STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << a << " " << z << ": " << vadoGetErrorMsg(vadoErrno);
    }
    static void serial(const Ul& parent, const Ul& ul, const Ul* after) {
        const int b = ARC_VERTEX_VERTEX_NAME_BINDING;
        vadoCreateSerialUnderlyingArc(b, ether(), parent.a, ether(), parent.z, parent.index, b, ether(), ul.a, ether(),
                                      ul.z, ul.index, nullptr, ul.label, after ? b : DONT_CARE_NAME_BINDING, ether(),
                                      after ? after->a : nullptr, ether(), after ? after->z : nullptr,
                                      after ? after->index : 0);
        EXPECT_EQ(0u, vadoErrno) << ul.a << " " << ul.z << ": " << vadoGetErrorMsg(vadoErrno);
    }
    static void parallel(const Ul& parent, const Ul& ul) {
        const int b = ARC_VERTEX_VERTEX_NAME_BINDING;
        vadoCreateParallelUnderlyingArc(b, ether(), parent.a, ether(), parent.z, parent.index, b, ether(), ul.a,
                                        ether(), ul.z, ul.index, nullptr, ul.label);
        EXPECT_EQ(0u, vadoErrno) << ul.a << " " << ul.z << ": " << vadoGetErrorMsg(vadoErrno);
    }
    // A simple connection of the vertex local to the vertex partner, in
    // normal state; with a label change only the label is sent.
    static void sconn(vadoOperationType op, const char* local, const char* partner, int index, const char* label) {
        vadoSimpleConnection sc;
        memset(&sc, 0, sizeof sc);
        sc.operation = op;
        sc.nameBinding = SIMPLE_CONN_VERTEX_NAME_BINDING;
        sc.scAttr.localEndpointProtocol = ether();
        sc.scAttr.localEndpointName = const_cast<char*>(local);
        sc.scAttr.simpleConnIndexId = index;
        sc.scAttr.simpleConnName = const_cast<char*>(label);
        sc.validAttributes = LOCALENDPOINTPROTOCOL_ATTR | LOCALENDPOINTNAME_ATTR | SIMPLECONNINDEXID_ATTR |
                             SIMPLECONNNAME_ATTR;
        if (op == CREATE_OPERATION) {
            sc.scAttr.simpleConnType = SIMPLE_CONN;
            sc.scAttr.nameBinding = VERTEX_NAME_BINDING;
            sc.scAttr.connectionPartnerProtocol = ether();
            sc.scAttr.connectionPartnerName = const_cast<char*>(partner);
            sc.scAttr.simpleConnOperationalState = ENABLED;
            sc.scAttr.simpleConnUnknownStatus = 2;
            sc.scAttr.simpleConnAvailabilityStatus = EMPTY_SET_AVAI_ST;
            sc.scAttr.simpleConnAlarmStatus = MINOR;
            sc.validAttributes |= CONNECTIONNAMEBINDING_ATTR | CONNECTIONPARTNERPROTOCOL_ATTR |
                                  CONNECTIONPARTNERNAME_ATTR | SIMPLECONNOPERATIONALSTATE_ATTR |
                                  SIMPLECONNUNKNOWNSTATUS_ATTR | SIMPLECONNAVAILABILITYSTATUS_ATTR |
                                  SIMPLECONNALARMSTATUS_ATTR | 0x8;
        }
        EXPECT_EQ(0u, vadoSimpleConnectionHandler(&sc)) << local << ": " << vadoGetErrorMsg(vadoErrno);
    }
    // The simple connection of local with index carrier carries the one
    // with index carried.
    static void carries(const char* local, int carrier, int carried) {
        vadoUnderlyingConnection u;
        memset(&u, 0, sizeof u);
        u.operation = CREATE_OPERATION;
        u.nameBinding = SIMPLE_CONN_VERTEX_NAME_BINDING;
        u.ulcAttr.ulcEndpointProtocol = ether();
        u.ulcAttr.ulcEndpointName = const_cast<char*>(local);
        u.ulcAttr.ulcEndpointId = carried;
        u.ulcAttr.underlyingConnectionKind = PARALLEL;
        u.ulcAttr.nameBinding = SIMPLE_CONN_VERTEX_NAME_BINDING;
        u.ulcAttr.uconnEndpointProtocol = ether();
        u.ulcAttr.uconnEndpointName = const_cast<char*>(local);
        u.ulcAttr.uconnSimpleConnId = carrier;
        u.validAttributes = ULCENDPOINTPROTOCOL_ATTR | ULCENDPOINTNAME_ATTR | ULCENDPOINTID_ATTR |
                            UNDERLYINGCONNECTIONKIND_ATTR | UCONNSIMPLECONNNAMEBINDING_ATTR |
                            UCONNENDPOINTPROTOCOL_ATTR | UCONNENDPOINTNAME_ATTR | UCONNSIMPLECONNID_ATTR;
        EXPECT_EQ(0u, vadoUnderlyingConnectionHandler(&u)) << vadoGetErrorMsg(vadoErrno);
    }
    // The arc's A details: the simple connection of its A end with that
    // index.
    static void details(const Ul& arcKey, int aDetails) {
        vadoArc a;
        memset(&a, 0, sizeof a);
        a.operation = AVC_OPERATION;
        a.nameBinding = ARC_VERTEX_VERTEX_NAME_BINDING;
        a.arcAttr.aEndpointProtocol = ether();
        a.arcAttr.aEndpointName = const_cast<char*>(arcKey.a);
        a.arcAttr.zEndpointProtocol = ether();
        a.arcAttr.zEndpointName = const_cast<char*>(arcKey.z);
        a.arcAttr.arcIndexId = arcKey.index;
        a.arcAttr.aDetailsIndexId = aDetails;
        a.validAttributes = AENDPOINTPROTOCOL_ATTR | 0x2 | AENDPOINTNAME_ATTR | 0x8 | ARCINDEXID_ATTR |
                            ADETAILSINDEXID_ATTR;
        EXPECT_EQ(0u, vadoArcHandler(&a)) << vadoGetErrorMsg(vadoErrno);
    }

    static std::vector<std::string> contents(const std::string& arcName) { return probe("contents " + arcName); }

    // Waits until every prefix is listed (or none is); the last listing on
    // failure.
    static ::testing::AssertionResult containsEventually(const std::string& arcName,
                                                         const std::vector<std::string>& prefixes,
                                                         bool present = true) {
        std::vector<std::string> last;
        auto all = [&] {
            last = contents(arcName);
            for (const std::string& p : prefixes)
                if (startsAny(last, p) != present) return false;
            return true;
        };
        if (qztest::eventually(all, 60000)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << (present ? "never all listed" : "still listed") << "\n"
                                             << joined(last);
    }
};

const Ul kTrunk{"alpha", "gamma", 1, nullptr};      // made of two serial legs
const Ul kFirstLeg{"alpha", "beta", 1, "First leg"}; // its own label, and details
const Ul kSecondLeg{"beta", "gamma", 1, nullptr};    // detailed by a connection
const Ul kBundle{"alpha", "delta", 1, nullptr};      // made of two parallel arcs

// At map open every arc's own submap holds its underlying arcs: serial
// ones in a row sharing their inner end, parallel ones side by side each
// between its own copies of the ends; the connection detailing a leg is
// drawn along it, which makes the pair a meta-connection. The leg that
// has a label of its own in the trunk is placed from the underlying row,
// which names no details: its details are those of its own arc row. Then, live: the
// connection's label and the leg's status follow the manager, and the
// connection and the leg go.
TEST_F(XxmapArcs, ArcsShowTheirUnderlyingArcsAndDetailsAndFollowTheirChanges) {
    changeTopology([] {
        netWith({"alpha", "beta", "gamma", "delta"});
        for (const Ul* a : {&kTrunk, &kFirstLeg, &kSecondLeg, &kBundle}) arc(a->a, a->z, a->index);
        arc("alpha", "delta", 2);
        arc("alpha", "delta", 3);
        sconn(CREATE_OPERATION, "beta", "gamma", 1, "Beta link");
        sconn(CREATE_OPERATION, "alpha", "beta", 1, "Alpha link");
        details(kSecondLeg, 1);
        details(kFirstLeg, 1);
        serial(kTrunk, kFirstLeg, nullptr);
        serial(kTrunk, kSecondLeg, &kFirstLeg);
        parallel(kBundle, {"alpha", "delta", 2, "Left"});
        parallel(kBundle, {"alpha", "delta", 3, "Right"});
    });
    openMap();
    const std::string meta = "/alpha gamma 1/beta to gamma", first = "/alpha gamma 1/alpha to beta";
    ASSERT_TRUE(containsEventually("alpha gamma 1", {"submap /alpha gamma 1 layout=1",
                                                     "conn " + first + "/First leg ends=alpha|beta ",
                                                     "conn " + first + "/Alpha link ends=alpha|beta ",
                                                     "meta " + meta + " ends=beta|gamma", "submap " + meta,
                                                     "conn " + meta + "/beta gamma 1 ends=beta|gamma ",
                                                     "conn " + meta + "/Beta link ends=beta|gamma "}));
    std::vector<std::string> trunk = contents("alpha gamma 1");
    // The serial legs share their inner end: one Beta on the trunk's
    // submap.
    EXPECT_EQ(1, std::count_if(trunk.begin(), trunk.end(), [](const std::string& l) {
                  return l.compare(0, 30, "icon /alpha gamma 1/beta type=") == 0;
              }))
        << joined(trunk);
    ASSERT_TRUE(containsEventually("alpha delta 1", {"submap /alpha delta 1 layout=6",
                                                     "conn /alpha delta 1/Left ends=alpha|delta ",
                                                     "conn /alpha delta 1/Right ends=alpha|delta "}));
    std::vector<std::string> bundle = contents("alpha delta 1");
    EXPECT_EQ(2, std::count_if(bundle.begin(), bundle.end(), [](const std::string& l) {
                  return l.compare(0, 31, "icon /alpha delta 1/alpha type=") == 0;
              })) << "each parallel arc between its own copies of the ends\n"
                  << joined(bundle);

    // The whole of both arcs' submaps as the map opened them, and the
    // trunk's submap on the screen for the artefacts.
    EXPECT_TRUE(qzgui::matchesGolden(std::string(MAPGUI_TEST_DIR) + "/golden/xxmap_arcs_opened.txt",
                                     joined(contents("alpha gamma 1")) + joined(contents("alpha delta 1"))));
    if (startsAny(probe("display alpha gamma 1"), "display rc=0"))
        qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xxmap-arcs-trunk.png");

    // Live: the detail connection relabelled, the leg's status, the
    // connection gone, the leg gone with what was drawn along it.
    changeTopology([] { sconn(AVC_OPERATION, "beta", nullptr, 1, "Beta trunk"); });
    EXPECT_TRUE(containsEventually("alpha gamma 1", {"conn " + meta + "/Beta trunk ends=beta|gamma "}));
    // A connection that comes to carry the detail connection: the detail
    // gets a submap of its own with it, side by side with its own ends.
    changeTopology([] {
        sconn(CREATE_OPERATION, "beta", "gamma", 2, "Beta spare");
        carries("beta", 2, 1);
    });
    EXPECT_TRUE(containsEventually("Beta trunk", {"submap /Beta trunk layout=6",
                                                  "conn /Beta trunk/Beta spare ends=beta|gamma "}));
    auto statusOf = [&](const std::string& prefix) {
        for (const std::string& l : contents("alpha gamma 1"))
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(l.find(" status=") + 8);
        return std::string();
    };
    const std::string legBefore = statusOf("conn " + first + "/First leg ");
    ASSERT_FALSE(legBefore.empty());
    changeTopology([] {
        vadoChangeArcStatus(ARC_VERTEX_VERTEX_NAME_BINDING, ether(), "alpha", ether(), "beta", 1, STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const std::string now = statusOf("conn " + first + "/First leg ");
            return !now.empty() && now != legBefore;
        },
        60000))
        << legBefore << "\n" << joined(contents("alpha gamma 1"));
    // The leg's own label in the trunk; a parallel arc taken out of the
    // bundle with its copies of the ends, the other one left.
    changeTopology([] {
        const int b = ARC_VERTEX_VERTEX_NAME_BINDING;
        vadoChangeUnderlyingArcLabel(b, ether(), "alpha", ether(), "gamma", 1, b, ether(), "alpha", ether(), "beta", 1,
                                     "First stretch");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoDeleteUnderlyingArc(b, ether(), "alpha", ether(), "delta", 1, b, ether(), "alpha", ether(), "delta", 3);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(containsEventually("alpha gamma 1", {"conn " + first + "/First stretch ends=alpha|beta "}));
    EXPECT_TRUE(containsEventually("alpha delta 1", {"conn /alpha delta 1/Right "}, false));
    bundle = contents("alpha delta 1");
    EXPECT_TRUE(startsAny(bundle, "conn /alpha delta 1/Left ends=alpha|delta ")) << joined(bundle);
    EXPECT_EQ(1, std::count_if(bundle.begin(), bundle.end(), [](const std::string& l) {
                  return l.compare(0, 31, "icon /alpha delta 1/alpha type=") == 0;
              })) << joined(bundle);
    changeTopology([] {
        vadoDeleteArc(ARC_VERTEX_VERTEX_NAME_BINDING, ether(), "beta", ether(), "gamma", 1);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(containsEventually("alpha gamma 1", {"conn " + meta + "/beta gamma 1 ", "conn " + meta + "/Beta trunk",
                                                     "conn /alpha gamma 1/beta gamma 1 "},
                                   false));
    EXPECT_TRUE(containsEventually("alpha gamma 1", {"conn " + first + "/First stretch "}));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// Two arcs each an underlying arc of the other, both with labels of their
// own: the map opens, each arc's submap shows the other once, and XX Map is
// still there to answer. Then two simple connections each carrying the
// other become in turn the details of the inner arc: the walk into what
// carries them stops where it began.
TEST_F(XxmapArcs, AnArcAmongItsOwnUnderlyingArcsOpensWithoutACrash) {
    const Ul outer{"alpha", "beta", 1, "Outer"}, inner{"alpha", "beta", 2, "Inner"};
    changeTopology([&] {
        netWith({"alpha", "beta"});
        arc("alpha", "beta", 1);
        arc("alpha", "beta", 2);
        parallel({"alpha", "beta", 1, nullptr}, inner);
        parallel({"alpha", "beta", 2, nullptr}, outer);
    });
    openMap();
    EXPECT_TRUE(containsEventually("alpha beta 1", {"submap /alpha beta 1 layout=6",
                                                    "conn /alpha beta 1/Inner ends=alpha|beta ",
                                                    "submap /alpha beta 1/Inner layout=6",
                                                    "conn /alpha beta 1/Inner/Outer ends=alpha|beta "}));
    EXPECT_TRUE(fileEventually(kLogFile, "The arc is among its own underlying arcs; not filled again.", 60000))
        << qztest::readFile(kLogFile);
    // Still there: a status change arrives.
    changeTopology([] {
        vadoChangeArcStatus(ARC_VERTEX_VERTEX_NAME_BINDING, ether(), "alpha", ether(), "beta", 2, STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    const bool arcStatusSeen = qztest::eventually(
        [&] {
            for (const std::string& l : contents("alpha beta 1"))
                if (l.compare(0, 27, "conn /alpha beta 1/Inner en") == 0 && l.find(" status=2") == std::string::npos)
                    return true;
            return false;
        },
        60000);
    EXPECT_TRUE(arcStatusSeen) << joined(contents("alpha beta 1"));
    changeTopology([&] {
        sconn(CREATE_OPERATION, "alpha", "beta", 1, "Near");
        sconn(CREATE_OPERATION, "alpha", "beta", 2, "Far");
        carries("alpha", 2, 1);
        carries("alpha", 1, 2);
    });
    // Each carries the other once, in a submap of its own.
    EXPECT_TRUE(containsEventually("Near", {"conn /Near/Far "}));
    EXPECT_TRUE(containsEventually("Far", {"conn /Far/Near "}));
    for (const char* own : {"Near", "Far"}) {
        const std::vector<std::string> in = contents(own);
        const std::string other = std::string("conn /") + own + "/" + (own[0] == 'N' ? "Far " : "Near ");
        EXPECT_EQ(1, std::count_if(in.begin(), in.end(),
                                   [&](const std::string& l) { return l.compare(0, other.size(), other) == 0; }))
            << joined(in);
    }
    for (int detail : {1, 2, 1}) {
        changeTopology([&] { details(inner, detail); });
        EXPECT_TRUE(containsEventually("alpha beta 1", {detail == 1 ? "conn /alpha beta 1/alpha to beta/Near "
                                                                    : "conn /alpha beta 1/alpha to beta/Far "}))
            << detail;
    }
    EXPECT_TRUE(fileEventually(kLogFile, "The connection is among its own underlying connections; not filled again.",
                               60000))
        << qztest::readFile(kLogFile);
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// A bundle of parallel arcs becomes a row of serial ones while the map is
// open: the new legs join the bundle's submap as they come, and the next
// map open, finding a row in a submap laid out side by side, makes the
// arc's submap again laid out in a row.
TEST_F(XxmapArcs, ABundleTurnedIntoARowGetsItsSubmapAgainAtTheNextOpen) {
    const int b = ARC_VERTEX_VERTEX_NAME_BINDING;
    changeTopology([] {
        netWith({"alpha", "beta", "delta"});
        arc("alpha", "delta", 1);
        arc("alpha", "delta", 2);
        parallel(kBundle, {"alpha", "delta", 2, "Left"});
    });
    openMap();
    ASSERT_TRUE(containsEventually("alpha delta 1", {"submap /alpha delta 1 layout=6",
                                                     "conn /alpha delta 1/Left ends=alpha|delta "}));
    changeTopology([&] {
        vadoDeleteUnderlyingArc(b, ether(), "alpha", ether(), "delta", 1, b, ether(), "alpha", ether(), "delta", 2);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        arc("alpha", "beta", 1);
        arc("beta", "delta", 1);
        const Ul first{"alpha", "beta", 1, "Near"}, second{"beta", "delta", 1, "Far"};
        serial(kBundle, first, nullptr);
        serial(kBundle, second, &first);
    });
    EXPECT_TRUE(containsEventually("alpha delta 1", {"conn /alpha delta 1/Near ends=alpha|beta ",
                                                     "conn /alpha delta 1/Far ends=beta|delta "}));
    reopenMap();
    EXPECT_TRUE(containsEventually("alpha delta 1", {"submap /alpha delta 1 layout=1",
                                                     "conn /alpha delta 1/Near ends=alpha|beta ",
                                                     "conn /alpha delta 1/Far ends=beta|delta "}));
    const std::vector<std::string> row = contents("alpha delta 1");
    EXPECT_FALSE(startsAny(row, "conn /alpha delta 1/Left ")) << joined(row);
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// Arcs between graphs: the ends are graphs (their protocols object
// identifiers), and the underlying arcs between them are drawn between
// the graphs' icons in the arc's own submap.
TEST_F(XxmapArcs, AnArcBetweenGraphsShowsItsUnderlyingArcsBetweenTheGraphIcons) {
    const char* const segment = "1.3.6.1.4.1.99.13.3";  // "IP Segment"
    vadoProtocolType seg;
    seg.graphProtocol = const_cast<char*>(segment);
    const int b = ARC_GRAPH_GRAPH_NAME_BINDING;
    changeTopology([&] {
        netWith({});
        for (const char* g : {"east", "west"}) {
            vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(segment), g, ROWCOL_LAYOUT,
                                   nullptr, nullptr, g, nullptr);
            EXPECT_EQ(0u, vadoErrno) << g << ": " << vadoGetErrorMsg(vadoErrno);
        }
        for (int index : {1, 2}) {
            vadoCreateArcInGraph(const_cast<char*>(kNet), "net", b, seg, "east", seg, "west", index, nullptr, nullptr,
                                 nullptr, STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << index << ": " << vadoGetErrorMsg(vadoErrno);
        }
        vadoCreateParallelUnderlyingArc(b, seg, "east", seg, "west", 1, b, seg, "east", seg, "west", 2, nullptr,
                                        "Lane");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    openMap();
    EXPECT_TRUE(containsEventually("east west 1", {"submap /east west 1 layout=6",
                                                   "conn /east west 1/Lane ends=east|west ",
                                                   "icon /east west 1/east type=Network:Generic ",
                                                   "icon /east west 1/west type=Network:Generic "}));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

// The queue held back (a long time-out, a trigger far off): the legs of
// an arc and their end icons wait in the queue when their middle vertex
// goes, and with it the legs the manager joined to it. Whichever comes
// first, the vertex's removal or the flush that the legs' removal forces,
// the map is left with neither the vertex nor a connection to it, and
// with the ends that stay. XX Map makes the trunk's submap before it
// walks the legs into it, asking the manager for each: the vertex goes
// only once XX Map has told of a later change, which it reads after its
// walk, else the walk meets a leg already gone and never queues its end.
TEST_F(XxmapArcs, AnEndThatGoesBeforeTheFlushTakesItsQueuedConnectionsWithIt) {
    std::string reg = qztest::readFile("/usr/QZ/registration/C/xxmap");
    for (const auto& field : {std::make_pair("\"XXMAP Flush Trigger\"", "1000"),
                              std::make_pair("\"XXMAP Flush TimeOut\"", "20")}) {
        const size_t at = reg.find("DefaultValue", reg.find(field.first));
        ASSERT_NE(std::string::npos, at) << field.first;
        const size_t end = reg.find(';', at);
        reg.replace(at, end - at, std::string("DefaultValue ") + field.second);
    }
    qztest::writeFile("/usr/QZ/registration/C/xxmap", reg);
    changeTopology([] {
        netWith({"alpha", "beta", "gamma", "delta"});
        for (const Ul* a : {&kTrunk, &kFirstLeg, &kSecondLeg}) arc(a->a, a->z, a->index);
        serial(kTrunk, kFirstLeg, nullptr);
        serial(kTrunk, kSecondLeg, &kFirstLeg);
    });
    openMap();
    // A vertex outside the trunk, already shown in the root graph,
    // relabelled: the new label on the map says the walk is over.
    ASSERT_TRUE(listsEventually("shown XX Map", "symbol /Net/Delta type=Cards:Generic status=2"));
    changeTopology([] {
        vadoChangeVertexLabel(kEthernet, "delta", "Delta Two");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    ASSERT_TRUE(listsEventually("shown XX Map", "symbol /Net/Delta Two type=Cards:Generic status=2"));
    // The trunk's submap is made at once; what it holds waits.
    ASSERT_TRUE(containsEventually("alpha gamma 1", {"submap /alpha gamma 1 layout=1"}));
    ASSERT_FALSE(startsAny(contents("alpha gamma 1"), "icon ")) << joined(contents("alpha gamma 1"));
    changeTopology([] {
        vadoDeleteVertex(kEthernet, "beta");
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(containsEventually("alpha gamma 1", {"icon /alpha gamma 1/alpha ", "icon /alpha gamma 1/gamma "}))
        << "the flush never came";
    EXPECT_TRUE(containsEventually("alpha gamma 1", {"icon /alpha gamma 1/beta ", "conn "}, false));
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

}  // namespace

namespace {

// A graph whose member arcs are drawn as multiple connections: a bus and a
// spoked ring, each inside the root graph with three vertices of its own
// and the member arcs between them. One arc is detailed by a simple
// connection of its first end and made of two serial legs through the
// third vertex, arcs of the graph too. In the graph's submap each arc and
// the detail connection run from their first end to the backbone, and
// those from the first vertex make a meta-connection; the arc's own submap
// holds its legs between their ends, wherever the arc went.
TEST_F(XxmapArcs, MemberArcsOfABusAndASpokedRingShowTheirDetailsAndUnderlyingArcs) {
    const struct {
        const char* graph;
        const char* label;
        vadoLayoutType layout;
        int submapLayout;
    } cases[] = {{"bus", "Bus", BUS_LAYOUT, 3}, {"ring", "Ring", SPOKED_RING_LAYOUT, 5}};
    changeTopology([&] {
        netWith({"hub"});
        for (const auto& c : cases) {
            vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kSegment), c.graph, c.layout,
                                   nullptr, nullptr, c.label, nullptr);
            EXPECT_EQ(0u, vadoErrno) << c.graph << ": " << vadoGetErrorMsg(vadoErrno);
            const std::string g = c.graph, one = g + "1", two = g + "2", mid = g + "3";
            for (const std::string& v : {one, two, mid}) {
                vadoCreateVertexInGraph(const_cast<char*>(kSegment), c.graph, kEthernet, v.c_str(), nullptr,
                                        v.c_str(), nullptr, STATUS_NORMAL);
                EXPECT_EQ(0u, vadoErrno) << v << ": " << vadoGetErrorMsg(vadoErrno);
            }
            const std::pair<std::string, std::string> arcs[] = {{one, two}, {one, mid}, {mid, two}};
            for (const auto& [a, z] : arcs) {
                const std::string label = a == one && z == two ? c.label + std::string(" arc") : a + "-" + z;
                vadoCreateArcInGraph(const_cast<char*>(kSegment), c.graph, ARC_VERTEX_VERTEX_NAME_BINDING, ether(),
                                     a.c_str(), ether(), z.c_str(), 1, nullptr, label.c_str(), nullptr, STATUS_NORMAL);
                EXPECT_EQ(0u, vadoErrno) << a << " " << z << ": " << vadoGetErrorMsg(vadoErrno);
            }
            sconn(CREATE_OPERATION, one.c_str(), two.c_str(), 1, (c.label + std::string(" link")).c_str());
            const Ul whole{one.c_str(), two.c_str(), 1, nullptr};
            details(whole, 1);
            const Ul first{one.c_str(), mid.c_str(), 1, "In"}, second{mid.c_str(), two.c_str(), 1, "Out"};
            serial(whole, first, nullptr);
            serial(whole, second, &first);
        }
    });
    openMap();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graph);
        const std::string g = c.graph, arcName = g + "1 " + g + "2 1", in = std::string("/Net/") + c.label,
                          meta = in + "/" + g + "1 connections";
        EXPECT_TRUE(containsEventually("Net", {"submap " + in + " layout=" + std::to_string(c.submapLayout),
                                               "meta " + meta + " ends=" + g + "1|",
                                               "conn " + meta + "/" + c.label + " arc ends=" + g + "1| ",
                                               "conn " + meta + "/" + c.label + " link ends=" + g + "1| ",
                                               "conn " + meta + "/" + g + "1-" + g + "3 ends=" + g + "1| ",
                                               "conn " + in + "/" + g + "3-" + g + "2 ends=" + g + "3| ",
                                               "conn " + meta + "/" + c.label + " arc/In ends=" + g + "1|" + g + "3 ",
                                               "conn " + meta + "/" + c.label + " arc/Out ends=" + g + "3|" + g + "2 "}));
        // The arc's own submap: a row of its legs, the middle vertex shared.
        EXPECT_TRUE(containsEventually(arcName, {"submap /" + arcName + " layout=1",
                                                 "conn /" + arcName + "/In ends=" + g + "1|" + g + "3 ",
                                                 "conn /" + arcName + "/Out ends=" + g + "3|" + g + "2 "}));
        const std::vector<std::string> own = contents(arcName);
        const std::string shared = "icon /" + arcName + "/" + g + "3 type=";
        EXPECT_EQ(1, std::count_if(own.begin(), own.end(),
                                   [&](const std::string& l) { return l.rfind(shared, 0) == 0; }))
            << joined(own);
    }
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

}  // namespace
