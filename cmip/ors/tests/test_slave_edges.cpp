// The slave against a scripted master: the test itself bound as "QZORS_M"
// on its station answers every request of a real slave regsvcd on a second
// station as each row of a table says, in the shapes a master of this
// system sends and in others. Each row names what the peer does and what the
// slave must do: its database, its next request, its log line.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <memory>

#include "scripted_master.h"
#include "slave_pair.h"

namespace {

using namespace slavepair;
using orstest::CheckAnswer;
using orstest::ScriptedMaster;
using orstest::SlaveRequest;

std::string hex8(long v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(v) & 0xffffffffUL);
    return b;
}

// A recent-updates reply: a line and whether it is live.
Value reply(const std::string& line, bool live) {
    Value b;
    b.v.t = QZC_VAL_UNIV;
    b.v.u.univ.t = QZC_UNIV_BOOLEAN;
    b.v.u.univ.u.boolVal = live ? 1 : 0;
    return orstest::sequence({orstest::text(line), b});
}

// A TCP connection to address:port, or -1.
int connectTcp(const std::string& address, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

class SlaveEdges : public SlaveMode {
protected:
    void TearDown() override {
        master_.reset();
        SlaveMode::TearDown();
    }

    // pmd here with the test bound as the master, and the slave there.
    void startScripted(const qztest::Station& station, const std::vector<std::string>& env,
                       const std::string& firstLine = "") {
        bindAsMaster(station);
        if (HasFatalFailure()) return;
        master_.reset(new ScriptedMaster(bind_, sd_));
        startSlave(station, env, firstLine);
    }

    void ownInfo(std::string* sum, std::string* mod) const {
        ORSf copy(station_->path(kDb).c_str());
        ASSERT_EQ(0, copy.GetGlobalInfo(sum, nullptr, mod, nullptr));
    }
    // The copy's header agrees with its lines; its owner.
    std::string expectHeaderAgrees() const {
        ORSf copy(station_->path(kDb).c_str());
        std::string sum, owner;
        EXPECT_EQ(0, copy.GetGlobalInfo(&sum, nullptr, nullptr, &owner));
        EXPECT_EQ(std::string(copy.CsumFile()), sum);
        return owner;
    }
    std::string ownSum() const {
        std::string s, m;
        ownInfo(&s, &m);
        return s;
    }
    std::string ownMod() const {
        std::string s, m;
        ownInfo(&s, &m);
        return m;
    }
    static std::string otherThan(const std::string& sum) { return sum == "beef" ? "feeb" : "beef"; }

    // The slave's next request; uploads of its own entry are taken.
    SlaveRequest nextRequest() {
        SlaveRequest r;
        EXPECT_TRUE(master_->nextBesidesOwnEntry(&r)) << "no request from the slave\n" << slaveLogs();
        return r;
    }
    // The answer of a master whose copy equals the slave's.
    void answerAgreeing(const SlaveRequest& r) {
        CheckAnswer a;
        ownInfo(&a.sum, &a.lastUpdate);
        a.time = orstest::genTime(std::time(nullptr));
        EXPECT_EQ(0, master_->answerCheck(r, a));
    }
    // A check answered with another checksum, changed long ago.
    void answerDiffering(const SlaveRequest& r) {
        CheckAnswer a;
        std::string mod;
        ownInfo(&a.sum, &mod);
        a.sum = otherThan(a.sum);
        a.lastUpdate = mod;
        a.time = orstest::genTime(std::time(nullptr) + 3600);
        EXPECT_EQ(0, master_->answerCheck(r, a));
    }
    // The slave asked for a TCP download: a check with another checksum
    // after a transfer that did not make the copies equal.
    SlaveRequest reachDownload() {
        SlaveRequest r = nextRequest();
        EXPECT_EQ("get", r.what());
        answerDiffering(r);
        r = nextRequest();
        EXPECT_EQ(4, r.action) << r.what();
        EXPECT_EQ(0, master_->answerUpdates(r, {}));
        r = nextRequest();
        EXPECT_EQ("get", r.what());
        answerDiffering(r);
        r = nextRequest();
        EXPECT_EQ(5, r.action) << r.what() << slaveLogs();
        return r;
    }

    size_t logCount(const std::string& marker) const {
        std::string l = slaveLog();
        size_t n = 0;
        for (size_t at = l.find(marker); at != std::string::npos; at = l.find(marker, at + 1)) n++;
        return n;
    }

    // An event the master sends without confirmation.
    void sendEvent(int action, const std::string& identity, const Value& info) {
        Request r = toSlave(action, identity, &info, true);
        r.confirmed = false;
        EXPECT_GE(send(r), 0);
    }
    // A confirmed request of the master to the slave: its error (0 none).
    int confirmedToSlave(int action, const std::string& identity, const Value* info) {
        int id = send(toSlave(action, identity, info, true));
        return id < 0 ? 201 : master_->confirmOf(id);
    }
    // The same from a client on the slave's station.
    int confirmedFromStation(int action, const std::string& identity, const Value* info) {
        return qztest::inChild([&] {
            if (!station_->join()) return 250;
            bind_ = QZcOpen(nullptr, "slave-tester", nullptr, nullptr, &sd_);
            if (bind_ <= 0) return 251;
            return errorOf(toSlave(action, identity, info, false));
        });
    }

    // The live lines of a database that this node's file would hold.
    std::string masterFile(const std::vector<std::string>& instances) {
        const std::string path = "/tmp/scripted-master-db";
        unlink(path.c_str());
        unlink(ORSf::LockPath(path).c_str());
        {
            ORSfrw db(path.c_str());
            EXPECT_TRUE(db.IsOpen());
            EXPECT_EQ(0, db.SetOwner(me_));
            EXPECT_GE(db.AddLine(masterLine(me_), true), 0);
            for (const std::string& i : instances) EXPECT_GE(db.AddLine(lineOf(entryFields(i, me_)), true), 0);
        }
        return qztest::readFile(path);
    }

    std::unique_ptr<ScriptedMaster> master_;
};

// ---- the check ---------------------------------------------------------------

TEST_F(SlaveEdges, TheCheckActsOnlyOnAWellFormedAnswer) {
    NEED_STATION(station, 31);
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_RESYNC_SETTLE=2", "QZORS_REQUEST_DEADLINE=30"}));
    SlaveRequest r = nextRequest();
    ASSERT_EQ("get", r.what()) << slaveLogs();
    std::string lastGood = ownMod();
    answerAgreeing(r);
    // A master's event whose checksum is not the slave's: a check follows
    // at the next settle time, whatever the check before decided.
    const Value bad = orstest::sequence({orstest::text("zzzz"), orstest::sequence({})});
    sendEvent(7, "MASTER" + me_, bad);
    r = nextRequest();
    ASSERT_EQ("get", r.what()) << slaveLogs();
    ASSERT_NE(std::string::npos, slaveLog().find("INFO 44:")) << slaveLogs();

    struct Row {
        const char* what;
        std::function<void(CheckAnswer&, long own)> shape;
        bool repairs;       // recent updates follow, else the next check
        bool agrees;        // the copy counts as current
        const char* log;    // a log line the answer brings, or nothing
    };
    const std::vector<Row> rows = {
        {"no checksum", [](CheckAnswer& a, long) { a.withSum = false; }, false, false, nullptr},
        {"no last update", [](CheckAnswer& a, long) { a.withLastUpdate = false; }, false, false, nullptr},
        {"no network kind", [](CheckAnswer& a, long) { a.withNetwork = false; }, false, false, nullptr},
        {"the network kind as a text", [](CheckAnswer& a, long) { a.networkAsText = true; }, false, false, nullptr},
        {"a last update that is no time", [](CheckAnswer& a, long) { a.lastUpdate = "later"; }, false, false,
         nullptr},
        {"a last update of nine digits", [](CheckAnswer& a, long) { a.lastUpdate += "0"; }, false, false, nullptr},
        {"an error instead of the attributes", [](CheckAnswer& a, long) { a.error = 2; }, false, false,
         "WARNING 40:"},
        {"another checksum, the change long ago", [](CheckAnswer&, long) {}, true, false, nullptr},
        {"another checksum, the change a second ago",
         [](CheckAnswer& a, long own) {
             a.lastUpdate = hex8(own + 10);
             a.time = orstest::genTime(own + 11);
         },
         false, false, nullptr},
        {"another checksum, the change two seconds ago",
         [](CheckAnswer& a, long own) {
             a.lastUpdate = hex8(own + 10);
             a.time = orstest::genTime(own + 12);
         },
         true, false, nullptr},
        {"another checksum, changed just now at the slave's own time",
         [](CheckAnswer& a, long own) { a.time = orstest::genTime(own); }, true, false, nullptr},
        {"another checksum, a current time before the epoch",
         [](CheckAnswer& a, long own) {
             a.lastUpdate = hex8(own + 10);
             a.time = orstest::genTime(own + 10);
             a.time.year = 1960;
         },
         true, false, "WARNING 39:"},
        {"another checksum and no current time",
         [](CheckAnswer& a, long own) {
             a.lastUpdate = hex8(own + 10);
             a.withTime = false;
         },
         true, false, nullptr},
        {"the same checksum", [](CheckAnswer& a, long) { a.sum = ""; }, false, true, nullptr},
        {"the same checksum, the master changed later",
         [](CheckAnswer& a, long own) {
             a.sum = "";
             a.lastUpdate = hex8(own + 20);
         },
         true, false, nullptr},
        {"the same checksum and that later change again",
         [](CheckAnswer& a, long own) {
             a.sum = "";
             a.lastUpdate = hex8(own + 20);
         },
         false, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ("get", r.what()) << slaveLogs();
        std::string sum, mod;
        ownInfo(&sum, &mod);
        const long own = std::strtol(mod.c_str(), nullptr, 16);
        CheckAnswer a;
        a.sum = otherThan(sum);
        a.lastUpdate = mod;
        a.time = orstest::genTime(own + 3600);
        row.shape(a, own);
        if (a.sum.empty()) a.sum = sum;
        const size_t logged = row.log ? logCount(row.log) : 0;
        ASSERT_EQ(0, master_->answerCheck(r, a));
        sendEvent(7, "MASTER" + me_, bad);
        r = nextRequest();
        if (row.repairs) {
            EXPECT_EQ("action 4 since " + lastGood, r.what()) << slaveLogs();
            if (r.action == 4) {
                // Refused: no transfer happened, the next repair asks again.
                EXPECT_EQ(0, master_->answerError(r, 2));
                r = nextRequest();
            }
        }
        EXPECT_EQ("get", r.what()) << slaveLogs();
        if (row.agrees) lastGood = mod;
        if (row.log) {
            EXPECT_LT(logged, logCount(row.log)) << slaveLogs();
        }
        EXPECT_EQ(sum, ownSum()) << "an answer changes nothing in the copy";
    }
}

// ---- the recent updates -------------------------------------------------------

TEST_F(SlaveEdges, TheRecentUpdatesTakeOnlyWellFormedLines) {
    NEED_STATION(station, 32);
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=30"}));
    // A line the copy holds, for a deletion among the replies.
    ASSERT_TRUE(qztest::eventually([&] { return ownSum().size() == 4; }, 20000));
    SlaveRequest r = nextRequest();
    ASSERT_EQ("get", r.what()) << slaveLogs();
    answerDiffering(r);
    r = nextRequest();
    ASSERT_EQ(4, r.action) << r.what() << slaveLogs();

    auto line = [&](const std::string& inst) { return lineOf(entryFields(inst, me_)); };
    std::string deleted = line("was=1");
    deleted[0] = '1';
    struct Row {
        const char* what;
        Value reply;
        const char* instance;  // its entry, live in the copy after the transfer or not
        bool live;
        bool malformed;        // message 37
    };
    const std::vector<Row> rows = {
        {"a live line", reply(line("good=1"), true), "good=1", true, false},
        {"the same line again", reply(line("good=1"), true), "good=1", true, false},
        {"a line without its line end", reply(line("bare=1").substr(0, line("bare=1").size() - 1), true), "bare=1",
         true, false},
        {"a live line deleted later", reply(line("gone=1"), true), "gone=1", false, false},
        {"its deletion", reply(line("gone=1"), false), "gone=1", false, false},
        {"the deletion of a line never held", reply(line("never=1"), false), "never=1", false, false},
        {"a deleted line said to be live", reply(deleted, true), "was=1", false, false},
        {"a text alone", orstest::text(line("alone=1")), "alone=1", false, true},
        {"a counter for the flag", orstest::sequence({orstest::text(line("count=1")), orstest::counterValue(1)}),
         "count=1", false, true},
        {"two lines in one", reply(line("two=1") + line("two=2"), true), "two=2", false, true},
        {"no line of the file's form", reply("good=2 and more\n", true), "good=2", false, true},
        {"three elements", orstest::sequence({orstest::text(line("three=1")), orstest::text("1"), orstest::text("")}),
         "three=1", false, true},
    };
    std::vector<Value> replies;
    for (const Row& row : rows) replies.push_back(row.reply);
    const size_t malformedBefore = logCount("WARNING 37:");
    ASSERT_EQ(0, master_->answerUpdates(r, replies));
    r = nextRequest();
    EXPECT_EQ("get", r.what()) << "the closing reply asks for a check\n" << slaveLogs();
    std::vector<std::string> live;
    size_t goodLines = 0;
    for (const auto& e : orstest::entriesOf(station.path(kDb))) {
        live.push_back(e.first);
        goodLines += e.first == "good=1";
    }
    size_t malformed = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.live, std::find(live.begin(), live.end(), row.instance) != live.end()) << slaveLogs();
        malformed += row.malformed;
    }
    EXPECT_EQ(1u, goodLines);
    EXPECT_EQ(malformedBefore + malformed, logCount("WARNING 37:")) << slaveLogs();
    std::string sum;
    {
        ORSf copy(station.path(kDb).c_str());
        ASSERT_EQ(0, copy.GetGlobalInfo(&sum, nullptr, nullptr, nullptr));
        EXPECT_EQ(std::string(copy.CsumFile()), sum) << "the header agrees with the lines";
    }
    // Still another checksum after a transfer: the whole file is asked for.
    answerDiffering(r);
    r = nextRequest();
    EXPECT_EQ(5, r.action) << r.what() << slaveLogs();
    EXPECT_EQ(1, r.network);
}

// ---- the download --------------------------------------------------------------

TEST_F(SlaveEdges, OnlyAWholeStreamFromTheMasterBecomesTheCopy) {
    NEED_STATION(station, 33);
    ASSERT_NO_FATAL_FAILURE(
        startScripted(station, {"QZORS_REQUEST_DEADLINE=30", "QZORS_DOWNLOAD_IDLE=2", "QZORS_RESYNC_SETTLE=1"}));
    const std::string file = masterFile({"dl=1", "dl=2", "dl=3"});
    const size_t lastLineStart = file.rfind('\n', file.size() - 2) + 1;
    ASSERT_GT(lastLineStart, file.find('\n'));

    auto connectTo = [&](int port) { return connectTcp(station.address(), port); };
    auto sendAll = [](int fd, const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    };
    // A peer on the slave's own station connects first: it is sent away
    // (it reads the end of the stream at once).
    auto stranger = [&](int port) {
        return qztest::inChild([&] {
            if (!station.join()) return 250;
            int fd = connectTcp(station.address(), port);
            if (fd < 0) return 252;
            if (write(fd, "0:stranger\n", 11) < 0) return 253;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 30000) != 1) return 254;
            char c;
            return read(fd, &c, 1) <= 0 ? 0 : 255;
        });
    };
    struct Row {
        const char* what;
        std::function<void(const SlaveRequest&, int* held)> peer;
        bool replaced;  // the stream became the copy; else the download over CMIS follows
    };
    // One connection from this station that sends these bytes and closes.
    auto streamed = [&](const SlaveRequest& r, const std::string& bytes) {
        int fd = connectTo(callBackPort(r));
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(sendAll(fd, bytes));
        close(fd);
    };
    const std::string cut = file.substr(0, lastLineStart);
    const std::vector<Row> rows = {
        {"the download refused", [&](const SlaveRequest& r, int*) { master_->answerError(r, 104); }, false},
        {"a connection closed at once",
         [&](const SlaveRequest& r, int*) {
             master_->answerOk(r);
             streamed(r, "");
         },
         false},
        {"a stream cut at a line end",
         [&](const SlaveRequest& r, int*) {
             master_->answerOk(r);
             streamed(r, cut);
         },
         false},
        {"a stream cut within a line",
         [&](const SlaveRequest& r, int*) {
             master_->answerOk(r);
             streamed(r, file.substr(0, file.size() - 3));
         },
         false},
        {"a stream that stalls",
         [&](const SlaveRequest& r, int* held) {
             master_->answerOk(r);
             *held = connectTo(callBackPort(r));
             EXPECT_TRUE(sendAll(*held, cut));
         },
         false},
        {"a master that never connects", [&](const SlaveRequest& r, int*) { master_->answerOk(r); }, false},
        {"lines without a header",
         [&](const SlaveRequest& r, int*) {
             master_->answerOk(r);
             streamed(r, file.substr(file.find('\n') + 1));
         },
         false},
        {"a stranger first, then the master's whole stream",
         [&](const SlaveRequest& r, int*) {
             master_->answerOk(r);
             EXPECT_EQ(0, stranger(callBackPort(r)));
             streamed(r, file);
         },
         true},
        {"the whole stream before the confirm",
         [&](const SlaveRequest& r, int*) {
             streamed(r, file);
             master_->answerOk(r);
         },
         true},
    };
    SlaveRequest r = reachDownload();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(5, r.action) << r.what() << slaveLogs();
        const std::string before = station.readFile(kDb);
        int held = -1;
        row.peer(r, &held);
        r = nextRequest();
        if (held >= 0) close(held);
        if (!row.replaced) {
            EXPECT_EQ("action 4 since 00000000", r.what()) << "the download over CMIS follows\n" << slaveLogs();
            EXPECT_EQ(before, station.readFile(kDb)) << "the copy stays as it was";
            // Refused too: the next check asks for the TCP download again.
            if (r.action == 4) master_->answerError(r, 104);
            r = nextRequest();
            EXPECT_EQ("get", r.what()) << slaveLogs();
            answerDiffering(r);
            r = nextRequest();
            continue;
        }
        EXPECT_EQ("get", r.what()) << slaveLogs();
        std::vector<std::string> got;
        // (The own slave entry may be on its way back already.)
        for (const auto& e : orstest::entriesOf(station.path(kDb)))
            if (e.first != "slave") got.push_back(e.first + " " + e.second);
        EXPECT_EQ((std::vector<std::string>{"master " + me_, "dl=1 " + me_, "dl=2 " + me_, "dl=3 " + me_}), got);
        ORSf copy(station.path(kDb).c_str());
        std::string owner, gc;
        ASSERT_EQ(0, copy.GetGlobalInfo(nullptr, &gc, nullptr, &owner));
        EXPECT_EQ(kSlave, owner);
        EXPECT_EQ("00000000", gc);
        struct stat st{};
        ASSERT_EQ(0, stat(station.path(kDb).c_str(), &st));
        EXPECT_EQ(0640u, st.st_mode & 0777u);
        answerDiffering(r);
        r = nextRequest();
    }
    // The download over CMIS: only the live lines of the replies, in their
    // order, with this node as owner.
    ASSERT_EQ(5, r.action) << r.what() << slaveLogs();
    master_->answerError(r, 104);
    r = nextRequest();
    ASSERT_EQ("action 4 since 00000000", r.what()) << slaveLogs();
    std::string dead = lineOf(entryFields("cm=0", me_));
    dead[0] = '1';
    ASSERT_EQ(0, master_->answerUpdates(r, {reply(masterLine(me_), true), reply(lineOf(entryFields("cm=2", me_)), true),
                                            reply(dead, false), reply(lineOf(entryFields("cm=1", me_)), true)}));
    r = nextRequest();
    EXPECT_EQ("get", r.what()) << slaveLogs();
    std::vector<std::string> got;
    for (const auto& e : orstest::entriesOf(station.path(kDb)))
        if (e.first != "slave") got.push_back(e.first);
    EXPECT_EQ((std::vector<std::string>{"master", "cm=2", "cm=1"}), got) << slaveLogs();
    ORSf copy(station.path(kDb).c_str());
    std::string owner, sum;
    ASSERT_EQ(0, copy.GetGlobalInfo(&sum, nullptr, nullptr, &owner));
    EXPECT_EQ(kSlave, owner);
    EXPECT_EQ(std::string(copy.CsumFile()), sum);
}

// ---- the upload --------------------------------------------------------------------

TEST_F(SlaveEdges, AnUploadRefusedIsSentAgainOrSetAsideByItsError) {
    NEED_STATION(station, 34);
    const std::string ul = "/usr/QZ/conf/qzors.ul";
    {
        ORSfrw up(station.path(ul).c_str());
        ASSERT_TRUE(up.IsOpen());
        for (const char* inst : {"u=1", "u=2", "u=3", "u=4"})
            ASSERT_GE(up.AddLine(lineOf(entryFields(inst, kSlave)), true), 0);
    }
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=2", "QZORS_HANDOVER_RESEND=3600"}));
    // The checks agree throughout; only the uploads are scripted.
    auto nextUpload = [&] {
        SlaveRequest r;
        for (;;) {
            EXPECT_TRUE(master_->next(&r)) << slaveLogs();
            if (r.fu != QZC_FU_GET) return r;
            answerAgreeing(r);
        }
    };
    const std::string own = kSlaveInst + kSlave;
    struct Row {
        const char* what;
        const char* sent;    // the instance the request carries
        int error;           // -1: taken; -2: no answer at all
        bool withInfo;
        const char* next;    // the instance of the next upload; nullptr: none
        const char* log;
    };
    const std::vector<Row> rows = {
        {"the own entry, an error without the information", own.c_str(), 15, false, own.c_str(), "WARNING 40:"},
        {"the own entry, a failure of the master", own.c_str(), 110, false, own.c_str(), "WARNING 40:"},
        {"the own entry, no answer", own.c_str(), -2, false, own.c_str(), "WARNING 40:"},
        {"the own entry, refused for rights", own.c_str(), 2, false, own.c_str(), nullptr},
        {"the own entry, taken", own.c_str(), -1, false, "u=1", "INFO 44:"},
        {"an entry, an error without the information", "u=1", 15, false, "u=1", "WARNING 40:"},
        {"the entry, refused for rights", "u=1", 2, false, "u=2", "WARNING 52:"},
        {"an entry, a conflict", "u=2", 15, true, "u=3", nullptr},
        {"an entry, no answer", "u=3", -2, false, "u=3", "WARNING 40:"},
        {"the entry, taken", "u=3", -1, false, "u=4", nullptr},
        {"the last entry, taken", "u=4", -1, false, nullptr, nullptr},
    };
    SlaveRequest r = nextUpload();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(10, r.action) << r.what() << slaveLogs();
        ASSERT_EQ(9u, r.fields.size());
        EXPECT_EQ(row.sent, r.fields[1]);
        EXPECT_EQ("SLAVE" + kSlave, r.identity);
        const size_t logged = row.log ? logCount(row.log) : 0;
        const std::string reply = "0000abcd";
        if (row.error == -1) master_->answerOk(r, &reply);
        else if (row.error >= 0) master_->answerError(r, row.error, row.withInfo);
        if (!row.next) {
            EXPECT_TRUE(qztest::eventually([&] { return station.readFile(ul).empty(); }, 30000)) << slaveLogs();
            break;
        }
        r = nextUpload();
        EXPECT_EQ(row.next, r.fields.size() == 9 ? r.fields[1] : r.what()) << slaveLogs();
        if (row.log) {
            EXPECT_LT(logged, logCount(row.log)) << slaveLogs();
        }
    }
    std::vector<std::pair<std::string, std::string>> aside = orstest::entriesOf(station.path(ul + ".bad"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"u=1", kSlave}}), aside);
    // The own entry came into the copy with the time the master gave.
    ORSf copy(station.path(kDb).c_str());
    QZsOrsEntry e;
    bool found = false;
    copy.Top();
    while (copy.Get(&e) == 0)
        if (e.objectClass == ORS_SLAVE_CLASS && e.hostName == kSlave) {
            found = true;
            EXPECT_EQ(0xabcdL, static_cast<long>(e.time));
        }
    EXPECT_TRUE(found) << slaveLogs();
}

// A former master, a slave now, still holds its own slave entry with the
// time it gave it as master; the master's line of it has the master's
// time. When the master takes it from the upload file, the copy takes the
// time the reply names; when the master held it already, or names no time,
// a check follows at once, not at the end of the resynchronisation period.
TEST_F(SlaveEdges, AFormerMastersOwnEntryTakesTheMastersTimeOrACheckFollows) {
    NEED_STATION(station, 38);
    const std::string ul = "/usr/QZ/conf/qzors.ul";
    const std::string own = kSlaveInst + kSlave;
    const std::vector<std::string> ownFields = {ORS_SLAVE_CLASS, own,   "YYYYYYYYNNY", "QZs_ACMOT", "QZs_CMOT_TCP",
                                                "QZORS_M",       "",    kSlave,        kSlave};
    auto ownLine = [&](const std::string& time) {
        std::string l = lineOf(ownFields);
        return l.replace(2, 8, time);
    };
    struct Row {
        const char* what;
        const char* fileTime;  // the time of the entry in the upload file
        int error;             // -1: taken
        bool withInfo;
        const char* reply;     // the create's reply; nullptr: none
        bool checkFollows;
    };
    const std::vector<Row> rows = {
        {"held by the master already", "00001000", 15, true, nullptr, true},
        {"taken, the reply without a time", "00002000", -1, false, nullptr, true},
        {"taken, the reply naming the master's time", "00003000", -1, false, "0000abcd", false},
    };
    {
        ORSfrw up(station.path(ul).c_str());
        ASSERT_TRUE(up.IsOpen());
        for (const Row& row : rows) ASSERT_GE(up.AddLine(ownLine(row.fileTime), true), 0);
        ORSfrw copy(station.path(kDb).c_str());
        ASSERT_TRUE(copy.IsOpen());
        ASSERT_GE(copy.AddLine(ownLine("00001000"), true), 0);
    }
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=30", "QZORS_HANDOVER_RESEND=3600"}));
    SlaveRequest r;
    ASSERT_TRUE(master_->next(&r)) << slaveLogs();
    ASSERT_EQ("get", r.what());
    answerAgreeing(r);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(master_->next(&r)) << slaveLogs();
        ASSERT_EQ(10, r.action) << r.what() << slaveLogs();
        ASSERT_EQ(9u, r.fields.size());
        EXPECT_EQ(own, r.fields[1]);
        if (row.error >= 0) {
            ASSERT_EQ(0, master_->answerError(r, row.error, row.withInfo));
        } else {
            const std::string reply = row.reply ? row.reply : "";
            ASSERT_EQ(0, master_->answerOk(r, row.reply ? &reply : nullptr));
        }
        if (row.checkFollows) {
            ASSERT_TRUE(master_->next(&r)) << "no check came\n" << slaveLogs();
            ASSERT_EQ("get", r.what()) << slaveLogs();
            answerAgreeing(r);
        }
    }
    EXPECT_TRUE(qztest::eventually([&] { return station.readFile(ul).empty(); }, 30000)) << slaveLogs();
    // One own slave entry in the copy, with the master's time, and a header
    // that agrees with the lines.
    std::vector<long> times;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            times.clear();
            ORSf copy(station.path(kDb).c_str());
            QZsOrsEntry e;
            copy.Top();
            while (copy.Get(&e) == 0)
                if (e.objectClass == ORS_SLAVE_CLASS && e.hostName == kSlave) times.push_back(static_cast<long>(e.time));
            return times == std::vector<long>{0xabcd};
        },
        30000))
        << times.size() << " own entries, the first at " << (times.empty() ? 0 : times[0]) << "\n"
        << slaveLogs();
    expectHeaderAgrees();
}

// Named the new master, the slave levels its copy with the old master
// first; the master entry for itself that the old master wrote when it gave
// the role away comes with the changes, and it stays as the old master
// wrote it, its time included: the old master's copy holds the same line,
// so the two copies agree however late in the second the role moved.
TEST_F(SlaveEdges, TheNewMasterKeepsTheMasterEntryTheOldMasterWrote) {
    NEED_STATION(station, 39);
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=30", "QZORS_LEVEL_WAIT=120"}));
    SlaveRequest r = nextRequest();
    ASSERT_EQ("get", r.what());
    answerAgreeing(r);
    ASSERT_TRUE(master_->next(&r)) << slaveLogs();
    ASSERT_EQ(10, r.action) << r.what() << slaveLogs();
    const std::string taken = "00004000";
    ASSERT_EQ(0, master_->answerOk(r, &taken));
    ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 44:") != std::string::npos; }, 30000))
        << slaveLogs();
    std::string oldMaster;
    for (const std::string& l : orstest::liveLinesOf(station.readFile(kDb)))
        if (l.find(ORS_MASTER_CLASS) != std::string::npos) oldMaster = l;
    ASSERT_NE(std::string::npos, oldMaster.find(":" + me_ + ":\n")) << oldMaster;
    std::string handedOver = masterLine(kSlave).replace(2, 8, "00005000");
    sendEvent(9, "MASTER" + me_, orstest::text(kSlave));
    // The levelling: a check, the old master's changes since.
    r = nextRequest();
    ASSERT_EQ("get", r.what()) << slaveLogs();
    answerDiffering(r);
    r = nextRequest();
    ASSERT_EQ(4, r.action) << r.what() << slaveLogs();
    ASSERT_EQ(0, master_->answerUpdates(r, {reply(handedOver, true), reply(oldMaster, false)}));
    // Level: the slave leaves the old master and takes the role.
    r = nextRequest();
    EXPECT_EQ(6, r.action) << r.what() << slaveLogs();
    ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 32:") != std::string::npos; }, 30000))
        << slaveLogs();
    std::vector<std::string> masters;
    for (const std::string& l : orstest::liveLinesOf(station.readFile(kDb)))
        if (l.find(ORS_MASTER_CLASS) != std::string::npos) masters.push_back(l);
    EXPECT_EQ(std::vector<std::string>{handedOver}, masters) << slaveLogs();
    EXPECT_EQ(kSlave, expectHeaderAgrees());
}

// A reply to the own entry that is no time of the file's form (a colon and
// a line end in its eight bytes): the entry is kept with the slave's own
// time rather than lost from its copy.
TEST_F(SlaveEdges, TheOwnEntryIsKeptWhenTheMastersTimeIsNoTime) {
    NEED_STATION(station, 36);
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=30"}));
    const long before = static_cast<long>(std::time(nullptr));
    SlaveRequest r;
    for (;;) {
        ASSERT_TRUE(master_->next(&r)) << slaveLogs();
        if (r.fu != QZC_FU_GET) break;
        answerAgreeing(r);
    }
    ASSERT_EQ(10, r.action) << r.what();
    const std::string reply = "1:2\n3:45";
    ASSERT_EQ(8u, reply.size());
    ASSERT_EQ(0, master_->answerOk(r, &reply));
    ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 44:") != std::string::npos; }, 30000))
        << slaveLogs();
    QZsOrsEntry e;
    bool found = false;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            ORSf copy(station.path(kDb).c_str());
            copy.Top();
            while (copy.Get(&e) == 0)
                if (e.objectClass == ORS_SLAVE_CLASS && e.hostName == kSlave) return found = true;
            return false;
        },
        30000))
        << slaveLogs();
    if (found) {
        EXPECT_LE(before, static_cast<long>(e.time));
        EXPECT_GE(static_cast<long>(std::time(nullptr)), static_cast<long>(e.time));
    }
    expectHeaderAgrees();
}

// A slave that knows no master (its copy holds only its own slave entry)
// takes the first "MASTER" that names it in an event as its master only
// when that node is among its trusted hosts; the event's lines are not
// applied, and a check with the new master follows.
TEST_F(SlaveEdges, AMasterUnknownIsTakenOnlyFromTheTrustedHosts) {
    NEED_STATION(station, 37);
    std::string own = masterLine(kSlave);
    own.replace(own.find(ORS_MASTER_CLASS), std::string(ORS_MASTER_CLASS).size(), ORS_SLAVE_CLASS);
    own.replace(own.find(":*:"), 3, ":" + kSlaveInst + kSlave + ":");
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=30"}, own));
    station.writeFile("/etc/hosts", station.readFile("/etc/hosts") + station.localAddress() + " near.test\n");
    auto masters = [&] {
        std::vector<std::string> m;
        for (const auto& e : orstest::entriesOf(station.path(kDb)))
            if (e.first == "master") m.push_back(e.second);
        return m;
    };
    struct Row {
        const char* what;
        std::string trusted;  // the trusted hosts file; empty: none
        int action;
        std::string identity;
        int error;
        std::vector<std::string> masters;  // named by the copy afterwards
    };
    const std::string me = me_;
    const std::vector<Row> rows = {
        {"an event and no trusted hosts", "", 7, "MASTER" + me, 2, {}},
        {"an event from a node not trusted", "near.test\n", 7, "MASTER" + me, 2, {}},
        {"a new master from a node not trusted", "near.test\n", 9, "MASTER" + me, 2, {}},
        {"an event from a trusted node", "near.test\n" + me + "\n", 7, "MASTER" + me, 0, {me}},
        {"then an event from another trusted node", "near.test\n" + me + "\n", 7, "MASTERnear.test", 2, {me}},
    };
    const Value ne = neEvent("0000", lineOf(entryFields("carried=1", me)));
    const Value nm = orstest::text("near.test");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string trust = station.path("/usr/QZ/conf/orstrhost");
        if (row.trusted.empty()) unlink(trust.c_str());
        else station.writeFile("/usr/QZ/conf/orstrhost", row.trusted, 0644);
        auto sendRow = [&] { return confirmedToSlave(row.action, row.identity, row.action == 9 ? &nm : &ne); };
        // A name not looked up yet is refused too: sent again until placed.
        int got = sendRow();
        if (got != row.error) {
            qztest::eventually([&] { return (got = sendRow()) == row.error; }, 30000);
        }
        EXPECT_EQ(row.error, got) << slaveLogs();
        EXPECT_EQ(row.masters, masters()) << slaveLogs();
        for (const auto& e : orstest::entriesOf(station.path(kDb))) EXPECT_NE("carried=1", e.first);
    }
    // The new master is asked for its attributes.
    SlaveRequest r = nextRequest();
    EXPECT_EQ("get", r.what()) << slaveLogs();
}

// ---- the master's events and identities ------------------------------------------------

TEST_F(SlaveEdges, EventsAreTakenOnlyFromTheMasterInTheirShape) {
    NEED_STATION(station, 35);
    ASSERT_NO_FATAL_FAILURE(startScripted(station, {"QZORS_REQUEST_DEADLINE=30"}));
    // The node "near.test" is this station too: its name is believed, but
    // it is not the slave's master.
    station.writeFile("/etc/hosts", station.readFile("/etc/hosts") + station.localAddress() + " near.test\n");
    SlaveRequest r = nextRequest();
    ASSERT_EQ("get", r.what()) << slaveLogs();
    answerAgreeing(r);
    auto line = [&](const std::string& inst) { return lineOf(entryFields(inst, me_)); };
    auto deLine = [&](const std::string& l, const std::string& when) {
        return orstest::sequence({orstest::text(l), orstest::text(when)});
    };
    const Value held = neEvent("0000", line("held=1"));
    ASSERT_EQ(0, confirmedToSlave(7, "MASTER" + me_, &held));
    struct Row {
        const char* what;
        int action;
        std::string identity;
        bool fromStation;   // sent from the slave's own station
        Value info;
        int error;          // of the confirm
        std::vector<std::string> live;  // of the instances below, live afterwards
        const char* log;
    };
    const std::string me = me_;
    const std::vector<std::string> watched = {"held=1", "ne=1", "ne=2", "ne=3", "ne=4", "ne=5"};
    const std::vector<Row> rows = {
        {"a registrar's event", 7, "QZADDOBJ" + me, false, neEvent("0000", line("ne=1")), 2, {"held=1"}, nullptr},
        {"a slave's event", 7, "SLAVE" + me, false, neEvent("0000", line("ne=1")), 2, {"held=1"}, nullptr},
        {"the master's name from the slave's station", 7, "MASTER" + me, true, neEvent("0000", line("ne=1")), 2,
         {"held=1"}, nullptr},
        {"a master nobody named", 7, "MASTERnear.test", false, neEvent("0000", line("ne=1")), 2, {"held=1"},
         "WARNING 42:"},
        {"a name nobody can place", 7, "MASTERfar.test", false, neEvent("0000", line("ne=1")), 2, {"held=1"},
         nullptr},
        {"an identity without its prefix's rest", 7, "MASTER", false, neEvent("0000", line("ne=1")), 2, {"held=1"},
         nullptr},
        {"an event of one element", 7, "MASTER" + me, false, orstest::sequence({orstest::text("0000")}), 15,
         {"held=1"}, nullptr},
        {"a checksum that is no text", 7, "MASTER" + me, false,
         orstest::sequence({orstest::counterValue(1), orstest::sequence({orstest::text(line("ne=1"))})}), 15,
         {"held=1"}, nullptr},
        {"lines of other forms among good ones", 7, "MASTER" + me, false,
         orstest::sequence({orstest::text("0000"),
                            orstest::sequence({orstest::counterValue(3), orstest::text(line("ne=2")),
                                               orstest::text(line("ne=3") + line("ne=4")),
                                               orstest::rawOctets(line("ne=5")), orstest::text("junk")})}),
         0, {"held=1", "ne=2"}, nullptr},
        {"a deletion without its time", 8, "MASTER" + me, false,
         orstest::sequence({orstest::text("0000"), orstest::sequence({orstest::text(line("ne=2"))})}), 0,
         {"held=1", "ne=2"}, nullptr},
        {"a deletion with a time of other digits", 8, "MASTER" + me, false,
         orstest::sequence({orstest::text("0000"), orstest::sequence({deLine(line("ne=2"), "later!!!")})}), 0,
         {"held=1", "ne=2"}, nullptr},
        {"a deletion", 8, "MASTER" + me, false,
         orstest::sequence({orstest::text("0000"), orstest::sequence({deLine(line("ne=2"), "0000abcd")})}), 0,
         {"held=1"}, nullptr},
        {"a new master named by a forged master", 9, "MASTER" + me, true, orstest::text("near.test"), 2,
         {"held=1"}, nullptr},
        {"a new master named by another master", 9, "MASTERnear.test", false, orstest::text("near.test"), 2,
         {"held=1"}, "WARNING 42:"},
        {"a new master that is no text", 9, "MASTER" + me, false, orstest::counterValue(1), 15, {"held=1"},
         nullptr},
        {"a new master with a colon", 9, "MASTER" + me, false, orstest::text("near.test:x"), 15, {"held=1"},
         nullptr},
        {"the same master again", 9, "MASTER" + me, false, orstest::text(me), 0, {"held=1"}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t logged = row.log ? logCount(row.log) : 0;
        auto sendRow = [&] {
            return row.fromStation ? confirmedFromStation(row.action, row.identity, &row.info)
                                   : confirmedToSlave(row.action, row.identity, &row.info);
        };
        EXPECT_EQ(row.error, sendRow()) << slaveLogs();
        // A name the slave had not looked up yet is refused before it can
        // be placed; sent again, it is placed and named in the log.
        if (row.log) {
            EXPECT_TRUE(qztest::eventually([&] { return logCount(row.log) > logged || sendRow() != row.error; },
                                           30000))
                << slaveLogs();
        }
        std::vector<std::string> live;
        for (const auto& e : orstest::entriesOf(station.path(kDb)))
            if (std::find(watched.begin(), watched.end(), e.first) != watched.end()) live.push_back(e.first);
        EXPECT_EQ(row.live, live) << slaveLogs();
        if (row.log) {
            EXPECT_LT(logged, logCount(row.log)) << slaveLogs();
        }
        std::vector<std::string> masters;
        for (const auto& e : orstest::entriesOf(station.path(kDb)))
            if (e.first == "master") masters.push_back(e.second);
        EXPECT_EQ(std::vector<std::string>{me}, masters);
    }
    EXPECT_EQ(std::string::npos, slaveLog().find("INFO 25:")) << "the master never changed\n" << slaveLogs();
}

}  // namespace
