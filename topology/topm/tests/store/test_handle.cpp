// Topology handles: opening by store kind, the common opener, closing and the
// current handle, and the texts of the error table.
#include "store_fixture.h"

#include "qztest.h"
#include "qzwdb.h"

#include <cerrno>

using namespace topmtest;

namespace {

// What the last opener call was given. A string cannot tell a null name from an empty one, hence
// the separate flag.
std::string g_openerName;
bool g_openerGotNull = false;

int recordingOpener(TopoHandle th, const char* name) {
    g_openerGotNull = name == nullptr;
    g_openerName = name ? name : "";
    // Static because the handle keeps a pointer to the switch after this function returns. Only
    // close is filled in, so handles from this opener can be opened and closed but not read or
    // written.
    static TopoStoreSwitch sw = {};
    sw.close = [](TopoHandle h) { free(h); };
    th->swtch = &sw;
    return 0;
}

int failingOpener(TopoHandle th, const char*) {
    // The error is put on the handle that is about to be discarded. The common opener has to bring
    // it to the process's pair, where the test looks for it.
    topoSetError(th, TOPO_E_OPEN, ENOENT);
    return -1;
}

class Handle : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes, the error pair and the default flags are shared by the whole process, so each
        // test starts by setting them back.
        topmfake::neighbours().reset();
        topoSetError(nullptr, 0, 0);
        defaultGlobalTopologyFlags = TOPO_GF_SEND_EVENTS;
    }
};

}  // namespace

TEST_F(Handle, StoreKindsThatCannotBeOpenedGiveError3) {
    for (topoDbType kind : {TOPO_DB_SQL, TOPO_DB_NDBM1, TOPO_DB_SYSQL, TOPO_DB_INSQL, TOPO_DB_RQ9SQL, TOPO_DB_OCSQL,
                            static_cast<topoDbType>(9)}) {
        // A detail of 99 is planted first, so the later check for 0 shows that the refusal writes
        // both halves of the pair.
        topoSetError(nullptr, 0, 99);
        EXPECT_EQ(openTopologyDatabase(kind, "x", nullptr), nullptr) << kind;
        EXPECT_EQ(topo_errstat, TOPO_E_BADTYPE) << kind;
        EXPECT_EQ(topo_errno, 0) << kind;
    }
    // With a handle open, the refusal lands in it too.
    TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "handletest", nullptr);
    ASSERT_NE(th, nullptr) << topoErrorText(nullptr);
    EXPECT_EQ(openTopologyDatabase(TOPO_DB_OCSQL, "x", nullptr), nullptr);
    EXPECT_EQ(th->errstat, TOPO_E_BADTYPE);
    closeTopologyHandle(th);
}

// Both openers are fakes that fail, each with its own error code, so the code tells which one was
// reached. The list of calls then shows that each ran once and nothing else did.
TEST_F(Handle, TheClientAndRelationalKindsGoToTheirOpeners) {
    EXPECT_EQ(openTopologyDatabase(TOPO_DB_CLNT, nullptr, nullptr), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_CONNECT);
    EXPECT_EQ(openTopologyDatabase(TOPO_DB_QDL, nullptr, nullptr), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_SQLCONNECT);
    // db_type keeps the kind last asked for, even though the open failed.
    EXPECT_EQ(db_type, TOPO_DB_QDL);
    EXPECT_EQ(topmfake::neighbours().calls,
              (std::vector<std::string>{"openTopologyClntDatabase", "openTopologySQLDatabase"}));
}

// The name comes from the argument, else from TOPM_DATABASE, else the opener gets null and not an
// empty string. The variable is unset at both ends so that the caller's environment cannot decide
// the result.
TEST_F(Handle, TheOpenerReceivesTheNameOrTheEnvironmentsOrNone) {
    unsetenv("TOPM_DATABASE");
    TopoHandle th = openTopologyHandle(nullptr, nullptr, recordingOpener);
    ASSERT_NE(th, nullptr);
    EXPECT_TRUE(g_openerGotNull);
    EXPECT_EQ(db_th, th);
    // A new handle takes its global flags from defaultGlobalTopologyFlags as it is at the time of
    // the open.
    EXPECT_EQ(th->gflags, TOPO_GF_SEND_EVENTS);
    EXPECT_EQ(th->lflags, 0x80000u);
    closeTopologyHandle(th);

    setenv("TOPM_DATABASE", "fromenv", 1);
    th = openTopologyHandle(nullptr, nullptr, recordingOpener);
    ASSERT_NE(th, nullptr);
    EXPECT_FALSE(g_openerGotNull);
    EXPECT_EQ(g_openerName, "fromenv");
    closeTopologyHandle(th);

    th = openTopologyHandle("given", nullptr, recordingOpener);
    EXPECT_EQ(g_openerName, "given");
    closeTopologyHandle(th);
    unsetenv("TOPM_DATABASE");

    // A failing opener leaves no handle and its error in the process's pair.
    EXPECT_EQ(openTopologyHandle("x", nullptr, failingOpener), nullptr);
    EXPECT_EQ(topo_errstat, TOPO_E_OPEN);
    EXPECT_EQ(topo_errno, ENOENT);
}

TEST_F(Handle, MirroringHandlesPrepareTheFieldBindingsOrAreClosed) {
    defaultGlobalTopologyFlags = TOPO_GF_SEND_EVENTS | TOPO_GF_MIRROR;
    TopoHandle th = openTopologyHandle("m", nullptr, recordingOpener);
    ASSERT_NE(th, nullptr);
    EXPECT_EQ(topmfake::neighbours().calls, (std::vector<std::string>{"initTopoQZwDbFields"}));
    closeTopologyHandle(th);

    // The opener itself succeeds this time and the field setup fails after it. The finished handle
    // must then be closed again and must not stay behind as the current one.
    topmfake::neighbours().initResult = -1;
    EXPECT_EQ(openTopologyHandle("m", nullptr, recordingOpener), nullptr);
    EXPECT_EQ(db_th, nullptr);
    defaultGlobalTopologyFlags = TOPO_GF_SEND_EVENTS;
}

TEST_F(Handle, ClosingClearsTheCurrentHandleWhicheverItWas) {
    TopoHandle a = openTopologyHandle("a", nullptr, recordingOpener);
    TopoHandle b = openTopologyHandle("b", nullptr, recordingOpener);
    ASSERT_EQ(db_th, b);
    closeTopologyHandle(nullptr);
    EXPECT_EQ(db_th, b);
    closeTopologyHandle(a);
    // Closing a clears db_th although b was the current handle. Handle b is still open and has to
    // be closed through its own pointer.
    EXPECT_EQ(db_th, nullptr);
    closeTopologyHandle(b);
    EXPECT_EQ(db_th, nullptr);
}

TEST_F(Handle, ErrorTextsByKind) {
    struct Case {
        int code;
        int detail;
        std::string text;
    };
    // The code decides how the detail is read: ignored, printed as a number, or turned into text
    // by strerror or QZwErrorMsg. A code outside the table prints both numbers.
    const Case cases[] = {
        {0, 0, "Topology OK -- no error"},
        {99, 5, "Unknown topology error 99, errno 5"},
        {21, -204, "SQL Database Error, sqlcode = -204"},
        {22, 3, "Error connecting to SQL database, code = 3"},
        {7, 111, std::string("Cannot connect to server: sys 111: ") + strerror(111)},
        {16, 23, std::string("QZW Database Failure: qzw 23: ") + QZwErrorMsg(23)},
        {26, 0, "Internal error:  XDR encode/decode problem"},
        {33, 0, "SQL Environment error:  RQ9AXEL directory does not exist"},
        {34, 0, "SQL Environment error:  Shell variable $RQ9INSTANCE must be set"},
        {35, 0, "Database full"},
    };
    for (const Case& c : cases) {
        topoSetError(nullptr, c.code, c.detail);
        EXPECT_EQ(std::string(topoErrorText(nullptr)), c.text) << c.code;
    }
    // The table holds 36 entries, 33 and 34 listed the other way round.
    EXPECT_EQ(topoErrorIndex(0), 0);
    // Texts have to be found through this index; using the code as the index would swap the
    // messages of 33 and 34. A code past the end gives -1.
    EXPECT_EQ(topoErrorIndex(34), 33);
    EXPECT_EQ(topoErrorIndex(33), 34);
    EXPECT_EQ(topoErrorIndex(35), 35);
    EXPECT_EQ(topoErrorIndex(36), -1);

    // A handle's own pair wins over the process's.
    topoHandle_struct h{};
    h.errstat = 4;
    topoSetError(nullptr, 9, 0);
    EXPECT_STREQ(topoErrorText(&h), "Requested object is unknown");
}
