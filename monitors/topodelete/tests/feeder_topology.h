// The topology a feeder makes, for the tests of the programs that delete
// it: the object database with the station's fields, dadi, zrlockd and
// xxmd (which makes the objects of what dadi takes), the feeders' own
// applier to put records in, and counts of what a graph holds.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "om_applier.h"
#include "om_fields.h"
#include "om_record.h"
#include "qztest.h"
#include "qzwdb.h"
#include "vado.h"

namespace feedertopo {

inline bool hasVertex(char* protocol, const char* graph, const char* name) {
    vadoVertexList* l = vadoGetVerticesInGraph(protocol, graph);
    bool found = false;
    for (int i = 0; l && i < l->count; ++i)
        if (std::string(l->vertex[i].vertexAttr.vertexName) == name) found = true;
    if (l) vadoFreeVertexList(l);
    return found;
}
inline int arcsIn(char* protocol, const char* graph) {
    vadoArcList* l = vadoGetArcsInGraph(protocol, graph);
    int n = l ? l->count : 0;
    if (l) vadoFreeArcList(l);
    return n;
}
inline int boxesIn(char* protocol, const char* graph) {
    vadoBoxList* l = vadoGetBoxesInGraph(protocol, graph);
    int n = l ? l->count : 0;
    if (l) vadoFreeBoxList(l);
    return n;
}
inline int graphsIn(char* protocol, const char* graph) {
    vadoGraphList* l = vadoGetGraphsInGraph(protocol, graph);
    int n = l ? l->count : 0;
    if (l) vadoFreeGraphList(l);
    return n;
}

class FeederTopology {
public:
    // Everything up, or a failure reported.
    void start() {
        ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
        mkdir("/usr/QZ/log", 0755);
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                                  std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
                                                  std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        dadi_ = run({qztest::binPath("dadi")}, "/usr/QZ/sockets/gtm.socket", {"QZD_IDLE_DEADLINE_MS=600000"});
        lockd_ = run({qztest::binPath("zrlockd")}, "/usr/QZ/sockets/zrlockd.socket");
        xxmd_ = run({qztest::binPath("xxmd")}, "/usr/QZ/sockets/xxmd.socket");
        trace_.setErrorStream(nullptr);
        // The session of the records, with synchronous creation (the
        // results are the objects' ids).
        ASSERT_EQ(0, apply("%S01%P0%P1%P1%E"));
        ASSERT_EQ(0, apply("%S04%P5%E"));
    }
    void stop() {
        applier_.close();
        vadoDone();
        QZwDone();
        for (pid_t* p : {&xxmd_, &lockd_, &dadi_})
            if (*p > 0) qztest::stopProgram(*p);
    }
    // The record applied as the feeder applies it: its result.
    int apply(const std::string& record) {
        ParsedRecord rec;
        int rc = procrec(record, rec, trace_, true, nullptr);
        if (rc < 0 || rc == 999) return rc;
        return applier_.zrotcall(rec, record);
    }
    std::string appliedTrace() const { return qztest::readFile(tracePath_); }

private:
    pid_t run(const std::vector<std::string>& argv, const std::string& socket,
              const std::vector<std::string>& env = {}) {
        pid_t pid = qztest::startProgram(argv, env);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(qztest::waitForUnixSocket(socket, 30000)) << argv[0];
        return pid;
    }
    pid_t dadi_ = -1, lockd_ = -1, xxmd_ = -1;
    std::string tracePath_ = qztest::makeTempDir("feedertopo") + "/OMlan1.atrace";
    OmTrace trace_{"OMlan1", tracePath_};
    OmFields fields_{trace_};
    TopologyApplier applier_{trace_, fields_};
};

}  // namespace feedertopo
