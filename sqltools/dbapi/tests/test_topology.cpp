// The IP-topology selections through the layer, against the conversion
// tests' fixture topology put into the relational store by qztopoconv -R:
// by criteria, by parent (by object id and by name), the counts, the date
// literals and the refusals, with one golden for both engines.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "conv_fixture.h"
#include "layer_env.h"
#include "topo_handle.h"

namespace {

using layertest::LayerTest;

// A long text as its head and its length, so a cut shows without the whole.
std::string t(const std::string& s) {
    if (s.size() <= 40) return s;
    return s.substr(0, 16) + "...(" + std::to_string(s.size()) + ")";
}

std::string line(const zrNetRow& r) {
    std::ostringstream o;
    o << "net " << r.objid << "|" << t(r.ip_network_name) << "|" << r.ctime << "|" << r.mtime << "|" << r.stime << "|"
      << r.ip_status << "|" << r.flags << "|" << r.ip_address << "|" << r.ip_subnet_mask << "|" << r.topm_interface_ct
      << "|" << r.topm_segment_ct << "|" << r.topm_default_segid;
    return o.str();
}

std::string line(const zrSegRow& r) {
    std::ostringstream o;
    o << "seg " << r.objid << "|" << t(r.selection_name) << "|" << r.ctime << "|" << r.mtime << "|" << r.stime << "|"
      << r.ip_status << "|" << r.flags << "|" << r.topm_interface_ct;
    return o.str();
}

std::string line(const zrNodeRow& r) {
    std::ostringstream o;
    o << "node " << r.objid << "|" << t(r.ip_hostname) << "|" << r.ctime << "|" << r.mtime << "|" << r.stime << "|"
      << r.ip_status << "|" << r.flags << "|" << t(r.snmp_sysdescr) << "|" << t(r.snmp_syslocation) << "|"
      << t(r.snmp_syscontact) << "|" << r.topm_interface_ct << "|" << t(r.snmp_sysobjid) << "|" << r.ipforwarding
      << "|" << r.snmpaddr;
    return o.str();
}

std::string line(const zrIfRow& r) {
    std::ostringstream o;
    o << "if " << r.objid << "|" << t(r.snmp_ifdescr) << "|" << r.ctime << "|" << r.mtime << "|" << r.stime << "|"
      << r.ip_status << "|" << r.flags << "|" << r.ip_address << "|" << r.ip_subnet_mask << "|" << r.ifnumber << "|"
      << r.snmp_iftype << "|" << r.snmp_ifphysaddr << "|" << r.ifAlias << "|" << r.ifStateBits;
    return o.str();
}

// The caller's own fields of an interface row, which a fetch leaves alone.
void prime(zrIfRow& r) {
    r.ifAlias = "kept";
    r.ifStateBits = 4;
}
template <class Row>
void prime(Row&) {}

class Topology : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "source", nullptr);
        ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
        std::string failed = convtest::storeFixture(th);
        closeTopologyHandle(th);
        ASSERT_EQ(failed, "");
        qztest::RunResult r = convtest::qztopoconv({"-R"}, "source");
        ASSERT_EQ(r.exitCode(), 0) << r.err;
        open(ZR_TRACE_SELECT | ZR_TRACE_ERROR);
    }

    // Runs a selection and its fetches into the report: a heading, the
    // rows in the store's order (sorted here: the views give no order), or
    // the error.
    template <class Row, class Filter>
    void run(const std::string& heading, int (*select)(zrDbHandle*, Filter*), Filter f,
             int (*fetch)(zrDbHandle*, Row*)) {
        out_ << "== " << heading << "\n";
        int rc = select(&h_, &f);
        if (rc != 0) {
            out_ << "error " << h_.errorNumber << ": " << h_.errorText << "\n";
            return;
        }
        std::vector<std::string> lines;
        int count = h_.rowCount;
        Row row;
        prime(row);
        int n;
        while ((n = fetch(&h_, &row)) == 0) lines.push_back(line(row));
        EXPECT_EQ(n, 100) << heading;
        EXPECT_EQ(fetch(&h_, &row), 100) << "the end stays the end";
        EXPECT_EQ(int(lines.size()), count) << heading;
        std::sort(lines.begin(), lines.end());
        for (const std::string& l : lines) out_ << l << "\n";
        zrCancelSelect(&h_);
    }

    std::ostringstream out_;
};

zrNetFilter net(const char* objid, const char* name) {
    zrNetFilter f;
    f.objid = objid;
    f.ip_network_name = name;
    return f;
}

zrSegFilter seg(const char* objid, const char* name) {
    zrSegFilter f;
    f.objid = objid;
    f.selection_name = name;
    return f;
}

zrNodeFilter node(const char* objid, const char* name) {
    zrNodeFilter f;
    f.objid = objid;
    f.ip_hostname = name;
    return f;
}

TEST_P(Topology, SelectionsByCriteriaAndByParent) {
    run("all networks", zrPreSelNetDb, zrNetFilter(), zrFetchNetDb);
    zrNetFilter n = net("", "backbone");
    run("network backbone", zrPreSelNetDb, n, zrFetchNetDb);
    n = zrNetFilter();
    n.ip_address = "10.1.0.0";
    n.ip_status = 2;
    run("network 10.1.0.0 status 2", zrPreSelNetDb, n, zrFetchNetDb);
    n = zrNetFilter();
    n.mtime_to = "090920010400";
    run("networks changed until 9 Sep 2001 04:00", zrPreSelNetDb, n, zrFetchNetDb);
    n.mtime_to = "090920010249";
    run("networks changed until 9 Sep 2001 02:49", zrPreSelNetDb, n, zrFetchNetDb);
    n.mtime_to.clear();
    n.mtime_from = "090920010249";
    run("networks changed since 9 Sep 2001 02:49", zrPreSelNetDb, n, zrFetchNetDb);
    n = zrNetFilter();
    n.flags = 16;
    run("networks with flags 16", zrPreSelNetDb, n, zrFetchNetDb);
    n.flags = 0;
    run("networks with flags 0", zrPreSelNetDb, n, zrFetchNetDb);

    run("all segments", zrPreSelSegDb, zrSegFilter(), zrFetchSegDb);
    zrSegFilter sg = seg("", "labnet.Segment2");
    run("segment labnet.Segment2", zrPreSelSegDb, sg, zrFetchSegDb);
    run("all nodes", zrPreSelNodeDb, zrNodeFilter(), zrFetchNodeDb);
    zrNodeFilter nd = node("", "hub.example");
    run("node hub.example", zrPreSelNodeDb, nd, zrFetchNodeDb);
    nd = zrNodeFilter();
    nd.ipforwarding = 0;
    run("nodes not forwarding", zrPreSelNodeDb, nd, zrFetchNodeDb);
    nd = zrNodeFilter();
    nd.snmpaddr = "10.1.0.1";
    run("node of SNMP address 10.1.0.1", zrPreSelNodeDb, nd, zrFetchNodeDb);
    run("all interfaces", zrPreSelIfDb, zrIfFilter(), zrFetchIfDb);
    zrIfFilter i;
    i.ip_address = "192.168.7.1";
    run("interface 192.168.7.1", zrPreSelIfDb, i, zrFetchIfDb);

    run("segments of network 101", zrPreSelNetSegDb, net("101", "ignored"), zrFetchSegDb);
    run("segments of network backbone", zrPreSelNetSegDb, net("", "backbone"), zrFetchSegDb);
    run("nodes of network 101", zrPreSelNetNodeDb, net("101", ""), zrFetchNodeDb);
    run("nodes of network backbone", zrPreSelNetNodeDb, net("", "backbone"), zrFetchNodeDb);
    run("nodes of segment labnet.Segment2", zrPreSelSegNodeDb, seg("", "labnet.Segment2"), zrFetchNodeDb);
    run("nodes of segment 201", zrPreSelSegNodeDb, seg("201", ""), zrFetchNodeDb);
    run("interfaces of node hub.example", zrPreSelNodeIfDb, node("", "hub.example"), zrFetchIfDb);
    run("interfaces of node 302", zrPreSelNodeIfDb, node("302", ""), zrFetchIfDb);
    run("interfaces of network backbone", zrPreSelNetIfDb, net("", "backbone"), zrFetchIfDb);
    run("interfaces of network 101", zrPreSelNetIfDb, net("101", ""), zrFetchIfDb);
    run("interfaces of segment 202", zrPreSelSegIfDb, seg("202", ""), zrFetchIfDb);
    run("interfaces of segment backbone.Segment1", zrPreSelSegIfDb, seg("", "backbone.Segment1"), zrFetchIfDb);
    run("segments of a network without segments", zrPreSelNetSegDb, net("999", ""), zrFetchSegDb);

    zrTopoCounts counts;
    ASSERT_EQ(zrGetTopoInfoDb(&h_, &counts), 0) << h_.errorText;
    out_ << "== counts\n" << counts.gwcnt << " " << counts.topm_network_ct << " " << counts.topm_segment_ct << " "
         << counts.topm_node_ct << " " << counts.topm_interface_ct << "\n";
    std::string id;
    ASSERT_EQ(zrGetSegId(&h_, "labnet.Segment2", &id), 0);
    out_ << "== id of labnet.Segment2\n" << id << "\n";
    ASSERT_EQ(zrGetNodeId(&h_, "hub.example", &id), 0);
    out_ << "== id of hub.example\n" << id << "\n";

    std::string golden = qztest::readFile(QZ_SOURCE_DIR "/sqltools/dbapi/tests/goldens/topology.txt");
    EXPECT_EQ(out_.str(), golden) << out_.str();
    EXPECT_EQ(h_.state->levelIndex, -1);
}

// Integer criteria out of range, a parent named neither way or not there,
// texts over their limits, the wrong fetch, and unread rows.
TEST_P(Topology, Refusals) {
    struct Case {
        const char* name;
        std::function<int()> call;
        int error;
    };
    auto netWith = [](int status, int flags) {
        zrNetFilter f;
        f.ip_status = status;
        f.flags = flags;
        return f;
    };
    const Case cases[] = {
        {"network status 0", [&] { zrNetFilter f = netWith(0, -1); return zrPreSelNetDb(&h_, &f); }, 67},
        {"network status 9", [&] { zrNetFilter f = netWith(9, -1); return zrPreSelNetDb(&h_, &f); }, 67},
        {"network flags 64", [&] { zrNetFilter f = netWith(-1, 64); return zrPreSelNetDb(&h_, &f); }, 68},
        {"segment flags 256",
         [&] {
             zrSegFilter f;
             f.flags = 256;
             return zrPreSelSegDb(&h_, &f);
         },
         68},
        {"node flags 512",
         [&] {
             zrNodeFilter f;
             f.flags = 512;
             return zrPreSelNodeDb(&h_, &f);
         },
         68},
        {"node ip forwarding 3",
         [&] {
             zrNodeFilter f;
             f.ipforwarding = 3;
             return zrPreSelNodeDb(&h_, &f);
         },
         72},
        {"interface flags 60928",
         [&] {
             zrIfFilter f;
             f.flags = 60928;
             return zrPreSelIfDb(&h_, &f);
         },
         68},
        {"interface type 0",
         [&] {
             zrIfFilter f;
             f.snmp_iftype = 0;
             return zrPreSelIfDb(&h_, &f);
         },
         71},
        {"interface type 29",
         [&] {
             zrIfFilter f;
             f.snmp_iftype = 29;
             return zrPreSelIfDb(&h_, &f);
         },
         71},
        {"mtime of 14 characters",
         [&] {
             zrNetFilter f;
             f.mtime_from = "01012000000000";
             return zrPreSelNetDb(&h_, &f);
         },
         28},
        {"physical address of 38",
         [&] {
             zrIfFilter f;
             f.snmp_ifphysaddr = std::string(38, 'a');
             return zrPreSelIfDb(&h_, &f);
         },
         28},
        {"parent with neither id nor name",
         [&] {
             zrNetFilter f;
             return zrPreSelNetSegDb(&h_, &f);
         },
         70},
        {"interfaces of no node",
         [&] {
             zrNodeFilter f;
             return zrPreSelNodeIfDb(&h_, &f);
         },
         70},
        {"parent that is not there",
         [&] {
             zrSegFilter f = seg("", "no'such");
             return zrPreSelSegNodeDb(&h_, &f);
         },
         65},
        {"lookup of a missing network",
         [&] {
             std::string id = "unchanged";
             int rc = zrGetNetId(&h_, "nowhere", &id);
             EXPECT_EQ(id, "unchanged");
             return rc;
         },
         65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h_.errorNumber = 0;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(h_.errorNumber, c.error) << h_.errorText;
        EXPECT_EQ(h_.state->levelIndex, -1);
        EXPECT_EQ(h_.state->selectionKind, ZR_SEL_NONE);
    }
    // Limits that pass.
    struct Pass {
        const char* name;
        std::function<int()> call;
    } const passes[] = {
        {"segment flags 255", [&] { zrSegFilter f; f.flags = 255; return zrPreSelSegDb(&h_, &f); }},
        {"node flags 511", [&] { zrNodeFilter f; f.flags = 511; return zrPreSelNodeDb(&h_, &f); }},
        {"interface flags 60927", [&] { zrIfFilter f; f.flags = 60927; return zrPreSelIfDb(&h_, &f); }},
        {"interface type 28", [&] { zrIfFilter f; f.snmp_iftype = 28; return zrPreSelIfDb(&h_, &f); }},
        {"mtime of 13 characters", [&] { zrNetFilter f; f.mtime_from = "0101200000000"; return zrPreSelNetDb(&h_, &f); }},
        {"29 February 2000", [&] { zrNetFilter f; f.mtime_from = "290220000000"; return zrPreSelNetDb(&h_, &f); }},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.call(), 0) << h_.errorText;
        zrCancelSelect(&h_);
    }
    zrNetFilter bad;
    bad.mtime_from = "310220000000";
    EXPECT_EQ(zrPreSelNetDb(&h_, &bad), -1);
    EXPECT_NE(log().find("\n310220000000 is not a valid time string in the command."), std::string::npos);

    // The wrong fetch, and a selection while rows wait.
    zrNetFilter all;
    ASSERT_EQ(zrPreSelNetDb(&h_, &all), 0);
    ASSERT_EQ(h_.rowCount, 2);
    zrSegFilter segs;
    EXPECT_EQ(zrPreSelSegDb(&h_, &segs), -1);
    EXPECT_EQ(h_.errorNumber, 10);
    zrNetRow nr;
    EXPECT_EQ(zrFetchNetDb(&h_, &nr), 0) << "the first selection's rows stay";
    zrSegRow sr;
    EXPECT_EQ(zrFetchSegDb(&h_, &sr), -1);
    EXPECT_EQ(h_.errorNumber, 25);
    EXPECT_EQ(zrPreSelSegDb(&h_, &segs), -1);
    EXPECT_EQ(h_.errorNumber, 16) << "the wrong fetch closed the handle";
}

// A name with a quote is looked up as it is.
TEST_P(Topology, QuotedNamesAreLookedUpLiterally) {
    sql("INSERT INTO networkclass (objid, ip_network_name) VALUES ('900', 'o''reilly net');"
        "INSERT INTO networkclass (objid, ip_network_name) VALUES ('901', 'o');");
    std::string id;
    ASSERT_EQ(zrGetNetId(&h_, "o'reilly net", &id), 0) << h_.errorText;
    EXPECT_EQ(id, "900");
    EXPECT_NE(trace().find("QDL_retrieve_rows( networkclass - objid where ip_network_name = 'o''reilly net'"),
              std::string::npos);
    ASSERT_EQ(zrGetNetId(&h_, "o' OR '1'='1", &id), -1);
    EXPECT_EQ(h_.errorNumber, 65);
}

// The date literal of each vendor for 4 March 2001, 05:06:07 local time.
TEST_P(Topology, DateLiteralsByVendor) {
    struct Case {
        const char* vendor;
        const char* literal;
    } const cases[] = {
        {"Oracle", "TO_DATE( '2001.03.04 05:06:07', 'YYYY.MM.DD HH24:MI:SS' )"},
        {"Sybase", "2001.03.04 05:06:07"},
        {"RQ9", "2001-03-04-05.06.07"},
        {"Informix", "2001-03-04 05:06:07"},
        {"SQLite", "2001-03-04 05:06:07"},
        {"PostgreSQL", "2001-03-04 05:06:07"},
        {"Ingres", "2001.03.04 05:06:07"},
    };
    std::string kept = h_.vendorName;
    for (const Case& c : cases) {
        h_.vendorName = c.vendor;
        std::string out;
        zrFormatDateSQL(&h_, &out, 983682367);
        EXPECT_EQ(out, c.literal) << c.vendor;
    }
    // The window as the trace shows it: the vendor's literals, quoted but Oracle's.
    zrNetFilter f;
    f.mtime_from = "040320010506";
    f.mtime_to = "050320010000";
    h_.vendorName = "Oracle";
    std::string shown;
    ASSERT_EQ(zrPreSelNetDb(&h_, &f), 0);
    zrCancelSelect(&h_);
    h_.vendorName = kept;
    ASSERT_EQ(zrPreSelNetDb(&h_, &f), 0);
    zrCancelSelect(&h_);
    std::string tr = trace();
    EXPECT_NE(tr.find("QDL_retrieve_rows( mtime >= TO_DATE( '2001.03.04 05:06:00', 'YYYY.MM.DD HH24:MI:SS' ) AND "
                      "mtime <= TO_DATE( '2001.03.05 00:00:00', 'YYYY.MM.DD HH24:MI:SS' ) )"),
              std::string::npos)
        << tr;
    EXPECT_NE(tr.find("QDL_retrieve_rows( mtime >= '2001-03-04 05:06:00' AND mtime <= '2001-03-05 00:00:00' )"),
              std::string::npos)
        << tr;
}

LAYER_INSTANTIATE(Topology);

}  // namespace
