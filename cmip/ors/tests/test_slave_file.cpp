// What a slave makes of its database at start: the master it follows, its
// own slave entry, and the databases slave mode must not run on; and the
// master entry it writes when it adopts a master.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "qztest.h"
#include "regsvcd.h"
#include "slave_file.h"

namespace {

// A slave entry carries its host in its instance as well, so those of s1 and s2 are distinct
// objects; the other classes use "*".
QZsOrsEntry of(const std::string& oc, const std::string& host) {
    QZsOrsEntry e;
    e.objectClass = oc;
    e.objectInstance = oc == ORS_SLAVE_CLASS ? "1.3.6.1.4.1.59413.2.2.3.35=" + host : "*";
    e.operations = "YYYYYYYYNNY";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = oc == "1.2.3" ? "A" : "QZORS_M";
    e.targetHost = e.hostName = host;
    return e;
}

const std::string M = ORS_MASTER_CLASS, S = ORS_SLAVE_CLASS;

// Writes a fresh database in a directory of its own and returns its path; the writer is closed on
// return, before a test opens the file. Deleted entries go in first, each added live and then
// deleted one second later, followed by the live ones in the order given, which the cases on the
// first master entry depend on.
std::string database(const std::vector<QZsOrsEntry>& entries, const std::vector<QZsOrsEntry>& deleted = {}) {
    const std::string path = qztest::makeTempDir("slavefile") + "/qzors";
    ORSfrw db(path.c_str());
    for (const QZsOrsEntry& e : deleted) {
        std::string line;
        EXPECT_TRUE(ORSfrw::FormatLine('0', "5f000000", e, &line, nullptr));
        EXPECT_EQ(0, db.AddLine(line, false));
        EXPECT_EQ(0, db.DeleteLine(line, "5f000001"));
    }
    for (const QZsOrsEntry& e : entries) EXPECT_EQ(0, db.AddEntry("5f000002", e));
    return path;
}

class SlaveFile : public ::testing::Test {
protected:
    // The code under test takes this node's name from the global, so the tests here all run as
    // "s1".
    void SetUp() override { std::strcpy(G_MyHostName, "s1"); }
};

TEST_F(SlaveFile, WhatTheDatabaseSays) {
    struct Case {
        const char* what;
        std::vector<QZsOrsEntry> entries;
        std::vector<QZsOrsEntry> deleted;
        int result;
        std::string master;
        bool needSlaveEntry;
    };
    // Result 1 means slave mode can run, 0 that it must not. In the last case "S1" is not "s1":
    // the master is taken for another node, and the slave entry for another slave's, so this one's
    // own is still needed.
    const std::vector<Case> cases = {
        {"a master and this slave", {of("1.2.3", "x"), of(M, "m1"), of(S, "s2"), of(S, "s1")}, {}, 1, "m1", false},
        {"this slave before the master", {of(S, "s1"), of(M, "m1")}, {}, 1, "m1", false},
        {"a master, this slave missing", {of(M, "m1"), of(S, "s2")}, {}, 1, "m1", true},
        {"the first master entry names it", {of(M, "m1"), of(M, "m2"), of(S, "s1")}, {}, 1, "m1", false},
        {"an empty master name leaves it to the next", {of(M, ""), of(M, "m2"), of(S, "s1")}, {}, 1, "m2", false},
        {"this slave, no master", {of(S, "s1"), of("1.2.3", "x")}, {}, 1, "", false},
        {"this node is the master", {of(S, "s1"), of(M, "s1")}, {}, 0, "", false},
        {"neither", {of(S, "s2"), of("1.2.3", "x")}, {}, 0, "", false},
        {"nothing at all", {}, {}, 0, "", false},
        {"a deleted master entry names nobody", {of(S, "s1")}, {of(M, "m1")}, 1, "", false},
        {"the name is compared as it is", {of(M, "S1"), of(S, "S1")}, {}, 1, "S1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ORSf db(database(c.entries, c.deleted).c_str());
        // Both outputs start out wrong on purpose: a function that left them alone would fail,
        // even where the expected master is empty.
        std::string master = "stale";
        bool need = !c.needSlaveEntry;
        EXPECT_EQ(c.result, slaveParseFile(db, &master, &need));
        // With result 0 the outputs are not looked at, so nothing is promised about them.
        if (c.result == 1) {
            EXPECT_EQ(c.master, master);
            EXPECT_EQ(c.needSlaveEntry, need);
        }
    }
}

TEST_F(SlaveFile, OwnSlaveEntry) {
    ORSf with(database({of(M, "m1"), of("1.2.3", "s1"), of(S, "s1")}).c_str());
    EXPECT_TRUE(ownSlaveEntryPresent(with));
    // The entry of s1 is there but deleted, and the live one is of s2: neither counts.
    ORSf without(database({of(M, "m1"), of(S, "s2")}, {of(S, "s1")}).c_str());
    EXPECT_FALSE(ownSlaveEntryPresent(without));
}

TEST_F(SlaveFile, AnAdoptedMasterIsWrittenAndFollowed) {
    const std::string path = database({of(S, "s1")});
    std::string master;
    {
        // The inner block closes the writer before the file is opened again for reading.
        ORSfrw db(path.c_str());
        ASSERT_EQ(1, adoptNewMaster(db, "m9", &master));
    }
    EXPECT_EQ("m9", master);
    ORSf db(path.c_str());
    bool need = true;
    std::string found;
    EXPECT_EQ(1, slaveParseFile(db, &found, &need));
    EXPECT_EQ("m9", found);
    EXPECT_FALSE(need);
    // The entry as the master writes its own, with the time it was adopted.
    QZsOrsEntry e;
    // slaveParseFile has already read through this database, so reading goes back to the top
    // first.
    ASSERT_EQ(0, db.Top());
    std::vector<QZsOrsEntry> all;
    while (db.Get(&e) == 0) all.push_back(e);
    // The slave's own entry stays first and the adopted master's comes after it, as all[1].
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(M, all[1].objectClass);
    EXPECT_EQ("*", all[1].objectInstance);
    EXPECT_EQ("YYYYYYYYNNY", all[1].operations);
    EXPECT_EQ("QZs_ACMOT", all[1].stack);
    EXPECT_EQ("QZs_CMOT_TCP", all[1].qos);
    EXPECT_EQ("QZORS_M", all[1].agent);
    EXPECT_EQ("m9", all[1].targetHost);
    EXPECT_EQ("m9", all[1].hostName);
    // The entry must carry the time of the adoption; up to 60 seconds are allowed for a slow run.
    EXPECT_LE(static_cast<long>(std::time(nullptr)) - static_cast<long>(all[1].time), 60);

    // A name the file cannot hold is no master.
    ORSfrw w(path.c_str());
    // Set to a known name to show that a refused adoption leaves the caller's master as it was.
    master = "m9";
    EXPECT_EQ(0, adoptNewMaster(w, "bad:name", &master));
    EXPECT_EQ("m9", master);
}

}  // namespace
