// What the store's installer makes for the SQL tools, on both engines: the
// trap-log table with its columns and its index on the time, and the six
// parents' views with the columns the selections ask for; running it again
// keeps the rows.
#include <string>

#include "layer_env.h"

namespace {

using layertest::LayerTest;

class Schema : public LayerTest {
protected:
    // The columns of a table or view, one "name" a line, in their order.
    std::string columns(const std::string& table) {
        if (sqlite()) return sql("SELECT name FROM pragma_table_info('" + table + "');");
        return sql("SELECT column_name FROM information_schema.columns WHERE table_name = '" + table +
                   "' ORDER BY ordinal_position;");
    }
};

TEST_P(Schema, TrapLogTableAndParentsViews) {
    EXPECT_EQ(columns("trapdlog"),
              "epochtime\ntrap_category\ntrap_create_time\nip_hostname\ntrap_source\ndescription\n");
    if (sqlite()) {
        EXPECT_EQ(sql("SELECT type FROM pragma_table_info('trapdlog');"),
                  "INTEGER\nINTEGER\nTIMESTAMP\nVARCHAR(256)\nVARCHAR(2)\nVARCHAR(256)\n");
        EXPECT_EQ(sql("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'trapdlog';"),
                  "trapdlog_epochtime\n");
    } else {
        EXPECT_EQ(sql("SELECT data_type, coalesce(character_maximum_length, 0) FROM information_schema.columns "
                      "WHERE table_name = 'trapdlog' ORDER BY ordinal_position;"),
                  "integer|0\ninteger|0\ntimestamp without time zone|0\ncharacter varying|256\n"
                  "character varying|2\ncharacter varying|256\n");
        EXPECT_EQ(sql("SELECT indexdef FROM pg_indexes WHERE tablename = 'trapdlog';"),
                  "CREATE INDEX trapdlog_epochtime ON public.trapdlog USING btree (epochtime)\n");
    }
    const std::string seg = "s.objid\ns.selection_name\ns.ctime\ns.mtime\ns.stime\ns.ip_status\ns.flags\n"
                            "s.topm_interface_ct\n";
    const std::string node = "n.objid\nn.ip_hostname\nn.ctime\nn.mtime\nn.stime\nn.ip_status\nn.flags\n"
                             "n.snmp_sysdescr\nn.snmp_syslocation\nn.snmp_syscontact\nn.topm_interface_ct\n"
                             "n.snmp_sysobjid\nn.ipforwarding\nn.snmpaddr\n";
    const std::string ifs = "objid\nsnmp_ifdescr\nctime\nmtime\nstime\nip_status\nflags\nip_address\n"
                            "ip_subnet_mask\nifnumber\nsnmp_iftype\nsnmp_ifphysaddr\n";
    EXPECT_EQ(columns("segmentclass1_view"), "objid\n" + seg);
    EXPECT_EQ(columns("nodeclass1_view"), "objid\n" + node);
    EXPECT_EQ(columns("nodeclass2_view"), "objid\n" + node);
    EXPECT_EQ(columns("interfacecls1_view"), "memberofobjid\n" + ifs);
    EXPECT_EQ(columns("interfacecls2_view"), "coupledwithobjid1\n" + ifs);
    EXPECT_EQ(columns("interfacecls3_view"), "coupledwithobjid1\n" + ifs);

    sql("INSERT INTO trapdlog (epochtime, trap_category, ip_hostname) VALUES (7, 1, 'kept');"
        "INSERT INTO networkclass (objid, ip_network_name) VALUES ('n1', 'kept');");
    qztest::RunResult again = qztest::runProgram({qztest::binPath("qztoposchema"), "topotest"});
    EXPECT_EQ(again.exitCode(), 0) << again.err;
    EXPECT_EQ(sql("SELECT ip_hostname FROM trapdlog;"), "kept\n");
    EXPECT_EQ(sql("SELECT ip_network_name FROM networkclass;"), "kept\n");
    EXPECT_EQ(columns("segmentclass1_view"), "objid\n" + seg) << "the views are made again the same";
}

LAYER_INSTANTIATE(Schema);

}  // namespace
