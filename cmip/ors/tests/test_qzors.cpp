// qzors, the operator's command for the node's registration database: every
// display as a golden over a database made here, the node types -s tells
// apart, the usage and the exit statuses, and the requests for real against
// a master regsvcd behind pmd.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "qzhost.h"
#include "qztest.h"

namespace {

const char* kDb = "/usr/QZ/conf/qzors";

qztest::RunResult qzors(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> argv = {qztest::binPath("qzors")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, input, {"TZ=UTC"}, 120000);
}

std::string nodeName() {
    char host[257] = {0};
    gethostname(host, sizeof host - 1);
    struct hostent* h = gethostbyname_new(host);
    return h && h->h_name ? h->h_name : host;
}

std::string utc(uint32_t t) {
    time_t tt = t;
    struct tm tmv{};
    gmtime_r(&tt, &tmv);
    char b[64];
    std::strftime(b, sizeof b, "%a %b %d, %Y, %H:%M:%S", &tmv);
    return b;
}

QZsOrsEntry entry(const std::string& oc, const std::string& inst, const std::string& host,
                  const std::string& password = "") {
    QZsOrsEntry e;
    e.objectClass = oc;
    e.objectInstance = inst;
    e.operations = "YNNNNNYNNNN";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = oc == ORS_MASTER_CLASS || oc == ORS_SLAVE_CLASS ? "QZORS_M" : "AGENT";
    e.password = password;
    e.targetHost = host;
    e.hostName = host;
    return e;
}

class Qzors : public ::testing::Test {
protected:
    void SetUp() override {
        unlink(kDb);
        me_ = nodeName();
    }
    // A database of a master (or of owner), a slave and two entries.
    void makeDatabase(const std::string& owner, const std::string& master, bool deleted) {
        ORSfrw db(kDb);
        ASSERT_TRUE(db.IsOpen());
        if (!master.empty()) {
            ASSERT_EQ(0, db.AddEntry("5f5e1000", entry(ORS_MASTER_CLASS, "*", master)));
        }
        ASSERT_EQ(0, db.AddEntry("5f5e1001", entry(ORS_SLAVE_CLASS, "1.3.6.1.4.1.59413.2.2.3.35=s1", "s1")));
        ASSERT_EQ(0, db.AddEntry("5f5e1002", entry("1.2.3", "one=1", "s1", "hush-hush")));
        ASSERT_EQ(0, db.AddEntry("5f5e1003", entry("1.2.4", "two=2", me_)));
        if (deleted) {
            std::string line;
            ASSERT_TRUE(ORSfrw::FormatLine('0', "5f5e1003", entry("1.2.4", "two=2", me_), &line, nullptr));
            ASSERT_EQ(0, db.DeleteLine(line, "5f5e2000"));
        }
        ASSERT_EQ(0, db.SetOwner(owner));
    }
    uint32_t modTime() {
        ORSf db(kDb);
        std::string mod;
        EXPECT_EQ(0, db.GetGlobalInfo(nullptr, nullptr, &mod, nullptr));
        return static_cast<uint32_t>(std::stoul(mod, nullptr, 16));
    }
    std::string me_;
};

TEST_F(Qzors, UsageAndItsStatus) {
    // The program's name as it was called heads the messages and the usage.
    const std::string p = qztest::binPath("qzors");
    const std::string usage = "Usage:\n\t" + p + " -d\n\t" + p + " -f\n\t" + p + " -g\n\t" + p + " -h\n\t" + p +
                              " -m <master node>\n\t" + p + " -r\n\t" + p + " -s\n";
    struct Case {
        std::vector<std::string> args;
        std::string before;  // what comes ahead of the usage
    };
    const std::vector<Case> cases = {
        {{}, p + ": exactly one action must be specified\n"},
        {{"-s", "-d"}, p + ": exactly one action must be specified\n"},
        {{"-g", "-g"}, p + ": exactly one action must be specified\n"},
        {{"-d", "extra"}, p + ": extra stuff specified!\n"},
        {{"-m", ""}, p + ": bad name specified for master node\n"},
        {{"-x"}, ""},
        {{"-m"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "nothing" : c.args[0]);
        auto r = qzors(c.args);
        EXPECT_EQ(9, r.exitCode());
        EXPECT_EQ(c.before + usage, r.err);
        EXPECT_EQ("", r.out);
    }
}

TEST_F(Qzors, ListsEveryLiveEntryAndNeverThePassword) {
    makeDatabase(me_, me_, true);
    auto r = qzors({"-d"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    const std::string p = qztest::binPath("qzors");
    auto block = [&](int n, const std::string& t, const QZsOrsEntry& e, const std::string& shown) {
        return "Entry # " + std::to_string(n) + ":\n  Time added:\t\t" + utc(static_cast<uint32_t>(std::stoul(t, nullptr, 16))) +
               "\n  Object class:\t\t" + e.objectClass + "\n  Object instance:\t" + e.objectInstance +
               "\n  Operation:\t\t" + e.operations + "\n  Protocol Stack:\t" + e.stack +
               "\n  Quality of service:\t" + e.qos + "\n  Agent name:\t\t" + e.agent + "\n  Password:\t\t" + shown +
               "\n  Target host:\t\t" + e.targetHost + "\n  Host name:\t\t" + e.hostName + "\n\n";
    };
    const std::string want = p + ": The database contains the following entries:\n\n" +
                             block(1, "5f5e1000", entry(ORS_MASTER_CLASS, "*", me_), "") +
                             block(2, "5f5e1001", entry(ORS_SLAVE_CLASS, "1.3.6.1.4.1.59413.2.2.3.35=s1", "s1"), "") +
                             block(3, "5f5e1002", entry("1.2.3", "one=1", "s1", "hush-hush"), "********") +
                             "Total number of entries found: 3\n";
    EXPECT_EQ(want, r.out);
    EXPECT_EQ(std::string::npos, r.out.find("hush")) << "the password is never shown";
    EXPECT_EQ("", r.err);

    // No database: an empty listing.
    unlink(kDb);
    r = qzors({"-d"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(p + ": The database contains the following entries:\n\nTotal number of entries found: 0\n", r.out);
}

TEST_F(Qzors, ShowsTheMasterAndItsSlaves) {
    makeDatabase(me_, me_, false);
    {
        ORSfrw db(kDb);
        ASSERT_EQ(0, db.AddEntry("5f5e1009", entry(ORS_SLAVE_CLASS, "1.3.6.1.4.1.59413.2.2.3.35=s2", "s2")));
    }
    const std::string p = qztest::binPath("qzors");
    auto r = qzors({"-h"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(p + ": The database contains the following master/slave heirarchy:\n\n\tMaster ORS node is:\n" + me_ +
                  "\n\n\tThe following nodes are registered as slave ORS entries:\ns1\ns2\n\n"
                  "The total number of slave entries found is 2.\n",
              r.out);
    EXPECT_EQ("", r.err);

    unlink(kDb);
    makeDatabase(me_, "", false);
    r = qzors({"-h"});
    ASSERT_EQ(0, r.exitCode());
    EXPECT_EQ(p + ": The database contains the following master/slave heirarchy:\n\n"
                  "\tThe following nodes are registered as slave ORS entries:\ns1\n\n"
                  "The total number of slave entries found is 1.\n",
              r.out);
    EXPECT_EQ(p + ": WARNING: This database contains no master ORS entry.\n\n", r.err);
}

// The state of the database for each kind of node.
TEST_F(Qzors, TheStateOfEachKindOfNode) {
    struct Case {
        const char* what;
        std::string owner, master;
        bool ownSlave;  // a slave entry of this node
        std::string says;
        std::string warns;
    };
    const std::string p = qztest::binPath("qzors");
    const std::vector<Case> cases = {
        {"this node owns it as master", me_, me_, false, "This is the master database node.\n", ""},
        {"this node owns it as slave", me_, "m1", false,
         "This is a slave database node.\nThe master database is located at node m1.\n", ""},
        {"read-only, owned by the master", "m1", "m1", false,
         "This node has read-only access to the database\nbelonging to node m1.\nm1 is the master database node.\n",
         ""},
        {"read-only, owned by the master, this node a slave", "m1", "m1", true,
         "This node has read-only access to the database\nbelonging to node m1.\nm1 is the master database node.\n",
         p + ": WARNING: This node should be a slave,\nbut has only read-only access to the database.\n"
             "This should be fixed as soon as possible.\n"},
        {"read-only, naming this node master", "s9", me_, false,
         "This node has read-only access to the database\nbelonging to node s9.\ns9 is a slave database node.\n"
         "The master database is located at node " + me_ + ".\n",
         p + ": WARNING: This node should be the master,\nbut has only read-only access to the database.\n"
             "This should be fixed as soon as possible.\n"},
        {"read-only, no master known", "s9", "", false,
         "This node has read-only access to the database\nbelonging to node s9.\n"
         "Master or slave status of node s9 can not be\ndetermined at this point in time.\n",
         ""},
        {"nobody owns it", "", me_, false,
         "Controlling node for this database has not yet\nbeen determined.  Master or slave status is unknown.\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kDb);
        {
            ORSfrw db(kDb);
            if (!c.master.empty()) {
                ASSERT_EQ(0, db.AddEntry("5f5e1000", entry(ORS_MASTER_CLASS, "*", c.master)));
            }
            if (c.ownSlave) {
                ASSERT_EQ(0, db.AddEntry("5f5e1001", entry(ORS_SLAVE_CLASS, "x=" + me_, me_)));
            }
            ASSERT_EQ(0, db.AddEntry("5f5e1002", entry("1.2.9", "any", "s1")));
            ASSERT_EQ(0, db.SetOwner(c.owner));
        }
        auto r = qzors({"-s"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        const std::string tail = "\nThe database was last modified " + utc(modTime()) +
                                 ",\nand has never had a garbage collection.\nThe database contains 0 bytes of "
                                 "deleted entries,\nwhich represents 0% of the entire database.\n\n";
        EXPECT_EQ("\n" + c.says + tail, r.out);
        EXPECT_EQ(c.warns, r.err);
    }
}

TEST_F(Qzors, GarbageAndEmptiness) {
    makeDatabase(me_, me_, true);
    {
        ORSfrw db(kDb);
        ASSERT_EQ(0, db.SetGCTime("5f5e3000"));
    }
    auto r = qzors({"-s"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // The deleted line's share of all the lines' bytes.
    std::string text = qztest::readFile(kDb);
    size_t total = text.size() - (text.find('\n') + 1), deleted = 0;
    for (size_t at = text.find('\n') + 1; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (text[at] == '1') deleted += nl + 1 - at;
        at = nl + 1;
    }
    char share[32];
    std::snprintf(share, sizeof share, "%.0f", deleted * 100.0 / total);
    EXPECT_EQ("\nThis is the master database node.\n\nThe database was last modified " + utc(modTime()) +
                  ",\nand its garbage was last collected " + utc(0x5f5e3000) + ".\nThe database contains " +
                  std::to_string(deleted) + " bytes of deleted entries,\nwhich represents " + share +
                  "% of the entire database.\n\n",
              r.out);

    unlink(kDb);
    {
        ORSfrw db(kDb);
        ASSERT_EQ(0, db.SetOwner(me_));
    }
    r = qzors({"-s"});
    ASSERT_EQ(0, r.exitCode());
    EXPECT_NE(std::string::npos, r.out.find("The database is unusually empty.\n")) << r.out;

    unlink(kDb);
    r = qzors({"-s"});
    EXPECT_EQ(2, r.exitCode());
    EXPECT_EQ(qztest::binPath("qzors") + ": unable to access database\n", r.err);
}

TEST_F(Qzors, ActionsThatNeedTheSuperuser) {
    makeDatabase(me_, me_, false);
    // A user outside qz, who cannot read the database as it is kept, is
    // refused for not being the superuser all the same.
    for (unsigned mode : {0644u, 0640u}) {
        ASSERT_EQ(0, chmod(kDb, mode));
        for (const char* a : {"-g", "-r", "-f", "-mother"}) {
            SCOPED_TRACE(std::string(a) + " mode " + std::to_string(mode));
            auto r = qztest::runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         qztest::binPath("qzors"), a});
            EXPECT_EQ(1, r.exitCode());
            EXPECT_EQ(qztest::binPath("qzors") + ": only superuser may invoke this action.\n", r.err);
        }
    }
    auto r = qzors({"-f"});
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ(qztest::binPath("qzors") + ": the cache has been flushed.\n", r.out);
}

// The node's type decides what may be asked, before anything is sent.
TEST_F(Qzors, ActionsRefusedByTheNodesType) {
    struct Case {
        std::string owner, master;
        const char* action;
        std::string err;
    };
    const std::string p = qztest::binPath("qzors");
    const std::vector<Case> cases = {
        {me_, me_, "-r", p + ": this action only allowed on slave node.\n"},
        {"m1", "m1", "-r", p + ": this action only allowed on slave node.\n"},
        {"m1", "m1", "-g", p + ": this action not allowed on read only node.\n"},
        {"m1", "m1", "-mx", p + ": this action not allowed on read only node.\n"},
        {"", "", "-g", p + ": can not do this action on uninitialized database\n"},
        {"", "", "-mx", p + ": can not do this action on uninitialized database\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner + " " + c.action);
        unlink(kDb);
        makeDatabase(c.owner, c.master, false);
        auto r = qzors({c.action});
        EXPECT_EQ(2, r.exitCode());
        EXPECT_EQ(c.err, r.err);
    }
}

TEST_F(Qzors, NoPostmaster) {
    makeDatabase(me_, me_, false);
    auto r = qzors({"-g"}, "yes\n");
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(qztest::binPath("qzors") + ": Are you sure you want to collect the garbage on master node?\n"
                                         "(Enter yes to confirm.)\n" +
                  qztest::binPath("qzors") + ": unable to access NM Server\n",
              r.err);
}

class QzorsMaster : public orstest::MasterTest {};

TEST_F(QzorsMaster, AsksTheMaster) {
    startAll();
    if (HasFatalFailure()) return;
    const std::string p = qztest::binPath("qzors");
    const std::string question =
        p + ": Are you sure you want to collect the garbage on master node?\n(Enter yes to confirm.)\n";
    for (const char* answer : {"no\n", "YES\n", "yes \n", "", "yes"}) {
        SCOPED_TRACE(answer);
        auto r = qzors({"-g"}, answer);
        EXPECT_EQ(2, r.exitCode());
        EXPECT_EQ(question + p + ": not confirmed, garbage not collected.\n", r.err);
    }
    auto r = qzors({"-g"}, "yes\n");
    EXPECT_EQ(0, r.exitCode()) << r.err << log();
    EXPECT_EQ(p + ": the garbage has been collected.\n", r.out);
    EXPECT_EQ(question, r.err);
    EXPECT_NE(std::string::npos, log().find("INFO 35:")) << log();

    // This node named: sent at once, neither verified nor asked.
    r = qzors({"-m", me_});
    EXPECT_EQ(0, r.exitCode()) << r.err << log();
    EXPECT_EQ(p + ": the change of master node has been requested.\n", r.out);
    EXPECT_EQ("", r.err);

    // A node nobody answers for: the operator decides.
    r = qzors({"-m", "ghost.invalid"}, "no\n");
    EXPECT_EQ(1, r.exitCode()) << r.out << r.err;
    EXPECT_EQ(p + ": trying to contact master node ghost.invalid.\n", r.out);
    EXPECT_EQ(p + ": WARNING: can not find ghost.invalid\n in host database, proceeding regardless.\n", r.err.substr(0, r.err.find('\n', r.err.find('\n') + 1) + 1));
    EXPECT_NE(std::string::npos, r.err.find(p + ": Unable to verify master ORS running on ghost.invalid.\n" + p +
                                            ": Are you sure you want to make this the master node right now?\n"
                                            "(Enter yes to confirm.)\n" +
                                            p + ": not confirmed, master node not changed.\n"))
        << r.err;
    EXPECT_EQ(me_, [&] {
        ORSf db("/usr/QZ/conf/qzors");
        std::string owner;
        db.GetGlobalInfo(nullptr, nullptr, nullptr, &owner);
        return owner;
    }()) << "the master stays";
}

}  // namespace
