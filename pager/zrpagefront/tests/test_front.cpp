// The paging service: its request reader, and the front for real with the
// clients, the queue and the pager daemon.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "request.h"
#include "shares.h"

namespace {

struct Framing {
    std::string bytes;
    long length;  // pageRequestLength of the whole text
};

TEST(PageRequestReader, FramesEachKindAndWaitsForTheRest) {
    const std::string page("page\nann\n-p 3 5551212 hi\0", 25);
    const Framing cases[] = {
        {"pa", 0},
        {"page\nann", 0},
        {"page\nann\n-p 3 555", 0},
        {page, 25},
        {page + "trailing", 25},
        {"page\nann\nsummary\n", 17},
        {"page\nann\nsumm", 0},
        {std::string("ann\0status\0", 11), 11},
        {std::string("ann\0sta", 7), 0},
        {std::string(kPageRequestMax, 'x'), -1},
        {"page\n" + std::string(kPageRequestMax, 'y'), -1},
    };
    for (const Framing& c : cases)
        EXPECT_EQ(c.length, pageRequestLength(c.bytes.data(), c.bytes.size())) << c.bytes.substr(0, 30);
}

TEST(PageRequestReader, ReadsPriorityTouchToneAddressAndMessage) {
    struct Case {
        std::string bytes;
        PageRequest::Kind kind;
        int priority;
        bool touchTone;
        const char* address;
        const char* message;
    } cases[] = {
        {std::string("page\nann\n-p 0 5551212 hello  world\0", 35), PageRequest::Page, 0, false, "5551212",
         "hello  world"},
        {std::string("page\nann\n1234@Metro x\0", 22), PageRequest::Page, -1, false, "1234@Metro", "x"},
        {std::string("page\nann\n-n 1234@Metro 55\0", 26), PageRequest::Page, -1, true, "1234@Metro", "55"},
        {std::string("page\nann\n-p 5 -n 1@M \0", 22), PageRequest::Page, 5, true, "1@M", ""},
        {std::string("page\nann\n-p 6 1 x\0", 18), PageRequest::Bad, -1, false, "", ""},
        {std::string("page\nann\n-p -1 1 x\0", 19), PageRequest::Bad, -1, false, "", ""},
        {std::string("page\nann\n\0", 10), PageRequest::Bad, -1, false, "", ""},
        {"page\nann\nsummary\n", PageRequest::Summary, -1, false, "", ""},
        {std::string("ann\0status\0", 11), PageRequest::Status, -1, false, "", ""},
        {std::string("ann\0other\0", 10), PageRequest::Bad, -1, false, "", ""},
    };
    for (const Case& c : cases) {
        const PageRequest r = parsePageRequest(c.bytes.data(), c.bytes.size());
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.kind, r.kind) << r.error;
        if (c.kind != PageRequest::Page) continue;
        EXPECT_EQ("ann", r.sender);
        EXPECT_EQ(c.priority, r.priority);
        EXPECT_EQ(c.touchTone, r.touchTone);
        EXPECT_EQ(c.address, r.address);
        EXPECT_EQ(c.message, r.message);
    }
}

// The queue of 500: 8 entries kept for pages going back, 100 before them for
// root and the operators, 20 pages per user, 50 per station, 125 per
// operator.
TEST(QueueShares, EachSenderHasAShareAndTheLastRoomIsRootsAndTheOperators) {
    const QueueShares q = queueShares(500);
    const PageSender root{PageSender::Root, "root"};
    const PageSender op{PageSender::Operator, "op1"};
    const PageSender user{PageSender::User, "nobody"};
    const PageSender station{PageSender::Station, "ann@10.1.2.3"};
    struct Case {
        const PageSender* who;
        int waiting, own;
        const char* refusal;  // "" to be queued
    } cases[] = {
        {&user, 0, 0, ""},
        {&user, 100, 19, ""},
        {&user, 100, 20, "20 pages of nobody wait, as many as one sender may queue"},
        {&user, 391, 0, ""},
        {&user, 392, 0, "the page queue is full but for root and the operators"},
        {&station, 300, 49, ""},
        {&station, 300, 50, "50 pages of @10.1.2.3 wait, as many as one sender may queue"},
        {&station, 392, 0, "the page queue is full but for root and the operators"},
        {&op, 392, 0, ""},
        {&op, 491, 124, ""},
        {&op, 300, 125, "125 pages of op1 wait, as many as one sender may queue"},
        {&op, 492, 0, "the page queue is full"},
        {&root, 491, 491, ""},
        {&root, 492, 0, "the page queue is full"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.refusal, shareRefusal(*c.who, c.waiting, c.own, q))
            << c.who->from << " " << c.waiting << " " << c.own;

    // A station's claim is its word: its pages share the station's address.
    EXPECT_EQ("@10.1.2.3", pageSenderKey("bob@10.1.2.3"));
    EXPECT_EQ("nobody", pageSenderKey("nobody"));
    EXPECT_TRUE(senderSees(station, "bob@10.1.2.3"));
    EXPECT_FALSE(senderSees(station, "ann@10.1.2.4"));
    EXPECT_TRUE(senderSees(user, "nobody"));
    EXPECT_FALSE(senderSees(user, "root"));
    EXPECT_FALSE(senderSees(user, "nobody@10.1.2.3"));
    EXPECT_TRUE(senderSees(op, "root"));
    EXPECT_TRUE(senderSees(root, "nobody@10.1.2.3"));
}

}  // namespace

// ---- the front for real --------------------------------------------------------

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <regex>

#include "gone_peer.h"
#include "idlers.h"
#include "line_fixture.h"
#include "planted.h"
#include "page_journal.h"
#include "zrsec.h"

namespace {

class Front : public pagertest::LineFixture<::testing::Test> {
protected:
    void SetUp() override {
        // The group is there before the front makes the queue, as the install
        // leaves it: the queue's objects are the group's from the start.
        ASSERT_TRUE(qztest::overlayGroup("qz", qztest::kPlantingGroup));
        pagertest::LineFixture<::testing::Test>::SetUp();
        if (HasFatalFailure()) return;
        setDevice(device_);
        port_ = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrpagerd " + std::to_string(port_) + "/tcp\n"));
        for (const char* d : {"/usr/QZ/pids", "/usr/QZ/security", "/usr/QZ/security/C", "/usr/QZ/security/C/Users"})
            mkdir(d, 0755);
        startPeer("{}");
        front_ = qztest::startProgram({qztest::binPath("zrpagefront")},
                                      {"ZRPAGER_TIME_SCALE=5", "ZRPAGEFRONT_RESTART_MS=200"});
        ASSERT_GT(front_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 30000)) << qztest::readFile("/usr/QZ/log/zrpagefront.log");
    }
    void TearDown() override {
        if (front_ > 0) qztest::stopProgram(front_);
        pagertest::LineFixture<::testing::Test>::TearDown();
    }
    qztest::RunResult run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {qztest::binPath(args[0])};
        argv.insert(argv.end(), args.begin() + 1, args.end());
        return qztest::runProgram(argv, "", {}, 60000);
    }
    static std::string pagerLog() { return qztest::readFile("/usr/QZ/log/zrpager.log"); }
    static std::string frontLog() { return qztest::readFile("/usr/QZ/log/zrpagefront.log"); }
    static void setDevice(const std::string& device) {
        std::string config = pagertest::fixture("zrpager.config");
        config.replace(config.find("Default Device: null"), 20, "Default Device: " + device);
        qztest::writeFile("/usr/QZ/conf/zrpager.config", config);
    }
    // One request as the clients send it, over loopback: the texts of the
    // answer up to its verdict.
    std::string ask(const std::string& bytes) const {
        const int fd = qztest::connectLoopback(port_);
        if (fd < 0) return "no connection";
        std::string answer;
        if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
            char b[4096];
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 60000) <= 0) break;
                const ssize_t n = recv(fd, b, sizeof b, 0);
                if (n <= 0) break;
                answer.append(b, static_cast<size_t>(n));
                if (answer.find("GOOD_REQUEST") != std::string::npos || answer.find("BAD_REQUEST") != std::string::npos)
                    break;
            }
        }
        close(fd);
        for (char& c : answer)
            if (c == 0) c = '|';
        return answer;
    }
    static std::string page(const std::string& claim, const std::string& text) {
        return "page\n" + claim + "\n1234@Metro " + text + std::string(1, '\0');
    }
    static std::string summary(const std::string& claim) { return "page\n" + claim + "\nsummary\n"; }
    // Pages from the caller until one is refused (at most `most`): how many
    // were queued, and the refusal written to refusalFile when one is named.
    int pageUntilRefused(int most, const std::string& refusalFile = "") const {
        int queued = 0;
        std::string last;
        for (int i = 0; i < most; ++i) {
            const std::string a = ask(page("root", "flood " + std::to_string(i)));
            if (a.find("GOOD_REQUEST") == std::string::npos) {
                last = a;
                break;
            }
            ++queued;
        }
        if (!refusalFile.empty()) qztest::writeFile(refusalFile, last);
        return queued;
    }
    bool delivered(const std::string& text) {
        return qztest::eventually([&] { return transcript().find(text) != std::string::npos; }, 60000);
    }
    uint16_t port_ = 0;
    pid_t front_ = -1;
};

TEST_F(Front, PagesFromTheShellReachTheCarrierAndTheStatusAnswers) {
    const qztest::RunResult sent = run({"pagesend", "1234@Metro", "disk", "full"});
    EXPECT_EQ(0, sent.exitCode()) << sent.out << sent.err;
    EXPECT_NE(std::string::npos, sent.out.find("Page queued as ID 1\nMessage sent successfully.")) << sent.out;
    EXPECT_TRUE(delivered("block 1234 disk full")) << transcript() << pagerLog();
    EXPECT_TRUE(qztest::eventually([] { return pagerLog().find("[root] 1234@Metro: disk full") != std::string::npos; },
                                   60000))
        << pagerLog();

    const qztest::RunResult tones = run({"pagesend", "-p", "5", "5551212", "911"});
    EXPECT_EQ(0, tones.exitCode()) << tones.out;
    EXPECT_TRUE(delivered("tones 911#")) << transcript();

    const qztest::RunResult status = run({"pagestatus"});
    EXPECT_EQ(0, status.exitCode()) << status.out;
    EXPECT_NE(std::string::npos, status.out.find("Pager daemon zrpagerd:")) << status.out;
    EXPECT_TRUE(qztest::eventually([&] { return run({"pagesend", "-s"}).out.find("Pages queued: 0") != std::string::npos; },
                                   60000));
}

TEST_F(Front, RefusesWhatItCannotQueue) {
    struct Case {
        std::vector<std::string> args;
        const char* why;
    } cases[] = {
        {{"pagesend", "1@Nowhere", "x"}, "Page refused: unknown carrier Nowhere"},
        {{"pagesend", "-n", "12a@Metro", "5"}, "Page refused: not a touch-tone number"},
        {{"pagesend", "nosuchone", "x"}, "Page refused: no such user"},
        {{"pagesend", "555;ATH", "x"}, "Page refused: no such user"},
    };
    for (const Case& c : cases) {
        const qztest::RunResult r = run(c.args);
        EXPECT_EQ(1, r.exitCode()) << c.args[1] << r.out;
        EXPECT_NE(std::string::npos, r.out.find(std::string(c.why) + "\nMessage failed.")) << r.out;
    }
}

void saveUser(const char* id, const char* numeric, const char* alpha, const char* carrier) {
    ZRUser u(id);
    u.InsertGroup("operators");
    u.InsertClient("*");
    u.InsertManager("*");
    u.setPermissibleTime("00:00", "24:00", 127);
    u.AdminSetPassKey("pw");
    u.SetPKTimeChg();
    u.setNumericPagerId(numeric);
    u.setAlphNumPagerId(alpha);
    u.setPagerCarrierName(carrier);
    ASSERT_EQ(1, u.SaveUserProfile()) << id;
    ZRUser back(id);
    ASSERT_FALSE(back.IsNewUser()) << id;
    ASSERT_EQ(0, back.ParserError()) << id;
}

TEST_F(Front, PageActionPagesRegisteredUsersByTheirProfiles) {
    saveUser("ann", "4321", "NONE", "Metro");
    saveUser("bob", "NONE", "5678", "Metro");
    saveUser("cat", "NONE", "NONE", "NONE");
    const qztest::RunResult ann = run({"pageAction", "ann", "router", "down"});
    EXPECT_EQ(0, ann.exitCode()) << ann.out;
    EXPECT_NE(std::string::npos, ann.out.find(":\tpager dialed: 4321@Metro router down")) << ann.out;
    EXPECT_TRUE(delivered("block 4321 router down")) << transcript();

    const qztest::RunResult bob = run({"pageAction", "bob", "link", "up"});
    EXPECT_EQ(0, bob.exitCode()) << bob.out;
    EXPECT_TRUE(qztest::eventually(
        [&] { return std::regex_search(transcript(), std::regex("block 5678 [0-2][0-9]:[0-5][0-9] link up")); },
        60000))
        << transcript();

    const qztest::RunResult cat = run({"pageAction", "cat", "x"});
    EXPECT_EQ(255, cat.exitCode());
    EXPECT_NE(std::string::npos, cat.out.find("No pager ID found for userid:cat")) << cat.out;
    const qztest::RunResult dan = run({"pageAction", "dan", "x"});
    EXPECT_EQ(255, dan.exitCode());
    EXPECT_NE(std::string::npos, dan.out.find("userid: dan is not a registered user. Paging terminated")) << dan.out;
    const qztest::RunResult annCase = run({"pageAction", "Ann", "x"});
    EXPECT_EQ(255, annCase.exitCode()) << annCase.out;
}

// pageAction's exit code is its page sender's result: against a server
// scripted behind socat, each answer and no server at all.
TEST(PageActionExits, WithTheSendersResult) {
    for (const char* d : {"/usr/QZ/security", "/usr/QZ/security/C", "/usr/QZ/security/C/Users"}) mkdir(d, 0755);
    saveUser("eve", "NONE", "2468", "Metro");
    const uint16_t port = qztest::freeLoopbackPort();
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrpagerd " + std::to_string(port) + "/tcp\n"));
    const std::string dir = qztest::makeTempDir("answers");
    const auto server = [&](const char* mode) {
        return qztest::startProgram({"/usr/bin/socat",
                                     "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                                     "EXEC:/usr/bin/python3 " + std::string(PAGER_TEST_DIR) + "/answer_peer.py " + dir +
                                         "/request " + mode});
    };
    const auto listening = [&] {
        return qztest::eventually(
            [&] { return qztest::runProgram({"/usr/bin/ss", "-ltn"}).out.find(":" + std::to_string(port) + " ") != std::string::npos; },
            20000);
    };
    struct Case {
        const char* mode;  // nullptr: no server
        int exitCode;
        const char* logged;
    } cases[] = {
        {"good", 0, " Pager response:  RC=0"},
        {"info", 0, " Pager response: queued\n RC=0"},
        {"bad", 3, " RC=3"},
        {"close", 2, " RC=2"},
        {nullptr, 1, " Pager response: Could not connect to localhost : "},
    };
    for (const Case& c : cases) {
        pid_t peer = -1;
        if (c.mode != nullptr) {
            peer = server(c.mode);
            ASSERT_GT(peer, 0);
            ASSERT_TRUE(listening()) << c.mode;
        }
        const qztest::RunResult r =
            qztest::runProgram({qztest::binPath("pageAction"), "eve", "disk", "full"}, "", {"ZRPAGE_CLIENT_TIMEOUT=5"}, 60000);
        EXPECT_EQ(c.exitCode, r.exitCode()) << (c.mode ? c.mode : "none") << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find(c.logged)) << r.out;
        if (c.mode != nullptr) {
            const std::string request = qztest::readFile(dir + "/request");
            ASSERT_FALSE(request.empty()) << c.mode;
            EXPECT_EQ('\0', request.back()) << c.mode;
            EXPECT_TRUE(std::regex_match(request.substr(0, request.size() - 1),
                                         std::regex("page\n[^\n]+\n2468@Metro [0-2][0-9]:[0-5][0-9] disk full")))
                << request;
            qztest::stopProgram(peer);
        }
    }
}

// The page of a daemon that died holding it is queued again by the front
// before it starts the next daemon.
TEST_F(Front, PutsBackTheJournalledPageOfADeadDaemon) {
    const int status = qztest::inChild([] {
        PageJournal j;
        std::string why;
        if (!j.open(PAGE_JOURNAL_DIR, &why)) return 2;
        PAGE_Q_ENTRY e{};
        e.id = 77;
        e.priority = 3;
        e.received = static_cast<int32_t>(time(nullptr));
        strcpy(e.person, "99@Metro");
        strcpy(e.direct_number, "99");
        strcpy(e.pager_id, "99");
        strcpy(e.carrier, "Metro");
        strcpy(e.message, "left behind");
        strcpy(e.from, "ghost");
        return j.record(e) ? 0 : 3;  // and dies holding it
    });
    ASSERT_EQ(0, status);
    const qztest::RunResult sent = run({"pagesend", "1234@Metro", "new"});
    EXPECT_EQ(0, sent.exitCode()) << sent.out;
    EXPECT_TRUE(delivered("block 99 left behind")) << transcript() << pagerLog();
    EXPECT_TRUE(delivered("block 1234 new")) << transcript();
}

// The front dies while its daemon delivers: the front that replaces it
// knows that daemon (it is no child of the new one) and starts a second
// only once the first has ended.
// The pager daemon's output goes to its log in the log directory, where a
// member of the station's group may make names: what the member put by the
// log's name before a page started the daemon (a link, a FIFO, a file of
// its own, a directory, a second name of a root file of the group) is moved
// aside, never written through nor waited on; the page is delivered and
// its line is in root's own log at the name.
TEST_F(Front, WhatAMemberPutsByThePagerDaemonsLogIsNeverWrittenNorWaitedOn) {
    const std::string log = "/usr/QZ/log/zrpager.log";
    const std::string groupFile = "/usr/QZ/log/group-file";
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    std::vector<qztest::PlantedThing> things = qztest::plantedThings();
    things.push_back({"a second name of a root file of the group", S_IFREG, [&](const std::string& p) {
                          return link(groupFile.c_str(), p.c_str());
                      }});
    int n = 0;
    for (const qztest::PlantedThing& c : things) {
        SCOPED_TRACE(c.what);
        // The daemon of the row before has ended: the next page starts one.
        ASSERT_TRUE(qztest::eventually(
            [&] { return run({"pagestatus"}).out.find("delivering") == std::string::npos; }, 60000));
        qztest::runProgram({"/bin/rm", "-rf", log, qztest::movedAside(log), log + ".planted-by-0", groupFile});
        qztest::writeFile(groupFile, "group's\n", 0660);
        ASSERT_EQ(0, chown(groupFile.c_str(), 0, qztest::kPlantingGroup));
        ASSERT_EQ(0, chmod(groupFile.c_str(), 0660));
        ASSERT_EQ(0, qztest::plantAsMember(c, log));
        const std::string text = "row" + std::to_string(n++);
        const qztest::RunResult sent = run({"pagesend", "1234@Metro", text});
        ASSERT_EQ(0, sent.exitCode()) << sent.out << sent.err;
        EXPECT_TRUE(delivered("block 1234 " + text)) << transcript() << frontLog();
        EXPECT_TRUE(qztest::eventually(
            [&] {
                struct stat st {};
                return lstat(log.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 &&
                       qztest::readRegular(log).find("[root] 1234@Metro: " + text) != std::string::npos;
            },
            60000))
            << frontLog();
        const bool second = std::string(c.what).find("second name") != std::string::npos;
        const std::string aside = second ? log + ".planted-by-0" : qztest::movedAside(log);
        EXPECT_EQ(c.type, qztest::typeAt(aside)) << frontLog();
        if (c.type == S_IFREG && !second) {
            EXPECT_EQ(qztest::plantedText(), qztest::readFile(aside)) << "the member's file written";
        }
        EXPECT_EQ("group's\n", qztest::readFile(groupFile));
        EXPECT_TRUE(qztest::linkTargetsUntouched());
        EXPECT_NE(std::string::npos, frontLog().find("the pager daemon's log " + log + ": ")) << frontLog();
    }
}

TEST_F(Front, ARestartedFrontKnowsTheDaemonStartedBefore) {
    // A carrier whose logons never succeed keeps the daemon busy for long.
    const qztest::RunResult slow = run({"pagesend", "9@Odd", "abc"});
    ASSERT_EQ(0, slow.exitCode()) << slow.out;
    pid_t daemon = 0;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::vector<pid_t> owners = pageJournalOwners(PAGE_JOURNAL_DIR);
            daemon = owners.empty() ? 0 : owners.front();
            return daemon > 0;
        },
        60000))
        << pagerLog();
    qztest::stopProgram(front_, SIGKILL);
    front_ = qztest::startProgram({qztest::binPath("zrpagefront")},
                                  {"ZRPAGER_TIME_SCALE=5", "ZRPAGEFRONT_RESTART_MS=200"});
    ASSERT_GT(front_, 0);
    ASSERT_TRUE(qztest::waitForTcpPort(port_, 30000));
    ASSERT_EQ(0, kill(daemon, 0)) << "the daemon ended with its front";

    const qztest::RunResult status = run({"pagestatus"});
    EXPECT_NE(std::string::npos, status.out.find("delivering (pid " + std::to_string(daemon) + ")")) << status.out;
    const qztest::RunResult sent = run({"pagesend", "1234@Metro", "meanwhile"});
    ASSERT_EQ(0, sent.exitCode()) << sent.out;
    // The daemon that runs takes the new page too; no second one starts.
    EXPECT_TRUE(delivered("block 1234 meanwhile")) << transcript() << pagerLog();
    EXPECT_EQ(std::vector<pid_t>{daemon}, pageJournalOwners(PAGE_JOURNAL_DIR));
    const std::string frontLog = qztest::readFile("/usr/QZ/log/zrpagefront.log");
    EXPECT_NE(std::string::npos, frontLog.find("(pid " + std::to_string(daemon) + ") started by an earlier front"))
        << frontLog;

    // Once it has gone (its page back in the queue), the new front starts one
    // of its own for the page that waits.
    kill(daemon, SIGTERM);
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const std::vector<pid_t> owners = pageJournalOwners(PAGE_JOURNAL_DIR);
            return !owners.empty() && owners.front() != daemon;
        },
        60000))
        << qztest::readFile("/usr/QZ/log/zrpagefront.log");
    EXPECT_TRUE(qztest::eventually(
        [&] { return run({"pagestatus"}).out.find("delivering (pid " + std::to_string(daemon) + ")") == std::string::npos; },
        60000));
}

// A peer that connects and says nothing holds up nobody.
TEST_F(Front, ASilentPeerStallsNoOther) {
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port_);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(silent, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
    const qztest::RunResult status = run({"pagestatus"});
    EXPECT_EQ(0, status.exitCode()) << status.out;
    close(silent);
}

// A request that never ends, or a crowd of one user's connections, costs
// that peer its connections, and the service goes on answering.
TEST_F(Front, WhatOnePeerSendsIsBounded) {
    const int endless = qztest::connectLoopback(port_);
    ASSERT_GE(endless, 0);
    const std::string junk(8192, 'x');
    (void)!send(endless, junk.data(), junk.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(qztest::closedByPeer(endless, 20000)) << "an endless request was held";
    close(endless);

    std::vector<int> crowd;
    for (int i = 0; i < 20; ++i) crowd.push_back(qztest::connectLoopback(port_));
    int dropped = 0;
    for (int fd : crowd)
        if (fd < 0 || qztest::closedByPeer(fd, 2000)) ++dropped;
    EXPECT_GE(dropped, 20 - 8) << "one user held more than its share";
    const qztest::RunResult status = run({"pagestatus"});
    EXPECT_EQ(0, status.exitCode()) << status.out;
    for (int fd : crowd)
        if (fd >= 0) close(fd);
}

// Runs f in a child as the user uid of group gid (and gid alone).
int asUser(uid_t uid, gid_t gid, const std::function<int()>& f) {
    return qztest::inChild([&] {
        const gid_t groups[] = {gid};
        if (setgroups(1, groups) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) return 100;
        return f();
    });
}

const uid_t kNobody = 65534;
const uid_t kOperator = 1;  // "daemon", made a member of qz
const gid_t kQzGid = 4711;

// nobody pages over loopback as fast as it can (claiming to be root): it
// gets its share of the queue and no more, root and an operator still page,
// and what each is shown of the queue is its own unless it is root or an
// operator. No daemon runs meanwhile (no device is set), so nothing leaves
// the queue.
TEST_F(Front, OneUserFillsOnlyItsShareAndSeesOnlyItsOwnPages) {
    setDevice("none");
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, "daemon"));
    const std::string dir = qztest::makeTempDir("shares");
    ASSERT_EQ(0, chmod(dir.c_str(), 0777));

    EXPECT_EQ(20, asUser(kNobody, kNobody, [&] { return pageUntilRefused(520, dir + "/refusal"); }));
    EXPECT_EQ("Page refused: 20 pages of nobody wait, as many as one sender may queue\n|BAD_REQUEST|",
              qztest::readFile(dir + "/refusal"));
    const qztest::RunResult root = run({"pagesend", "1234@Metro", "root's", "own"});
    EXPECT_EQ(0, root.exitCode()) << root.out;
    EXPECT_EQ(30, asUser(kOperator, kOperator, [&] { return pageUntilRefused(30); })) << "an operator has a larger share";

    const auto shownTo = [&](uid_t uid) {
        const std::string file = dir + "/summary." + std::to_string(uid);
        EXPECT_EQ(0, asUser(uid, uid, [&] {
                      qztest::writeFile(file, ask(summary("root")));
                      return 0;
                  }));
        return qztest::readFile(file);
    };
    const std::string nobodys = shownTo(kNobody);
    EXPECT_NE(std::string::npos, nobodys.find("[nobody] 1234@Metro: flood 19\n")) << nobodys;
    EXPECT_EQ(std::string::npos, nobodys.find("root's own")) << nobodys;
    EXPECT_EQ(std::string::npos, nobodys.find("[daemon]")) << nobodys;
    EXPECT_NE(std::string::npos, nobodys.find("Pages queued: 20 of yours, 51 in all\n")) << nobodys;
    for (const std::string& all : {shownTo(kOperator), run({"pagesend", "-s"}).out}) {
        EXPECT_NE(std::string::npos, all.find("[root] 1234@Metro: root's own\n")) << all;
        EXPECT_NE(std::string::npos, all.find("[nobody] 1234@Metro: flood 0\n")) << all;
        EXPECT_NE(std::string::npos, all.find("[daemon] 1234@Metro: flood 29\n")) << all;
        EXPECT_NE(std::string::npos, all.find("Pages queued: 51\n")) << all;
    }
}

// nobody sends a page claiming to be root and closes before the front has
// accepted it: its socket is then an orphan the kernel tells as root's, yet
// the page waits as a loopback peer's whose user cannot be told, never as
// root's.
TEST_F(Front, APageOfAPeerGoneBeforeItsAcceptIsNoPageOfRoots) {
    setDevice("none");
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(front_, port_, page("root", "gone before its accept")));
    std::string all;
    ASSERT_TRUE(qztest::eventually(
        [&] { return (all = run({"pagesend", "-s"}).out).find("gone before its accept") != std::string::npos; },
        60000))
        << all << frontLog();
    EXPECT_EQ(std::string::npos, all.find("[root] 1234@Metro: gone before its accept")) << all;
    EXPECT_NE(std::string::npos, all.find("[root@127.0.0.1] 1234@Metro: gone before its accept")) << all;
}

// The daemon has taken a page out to deliver it and root fills the queue
// as far as the front lets it: the page still goes back when the daemon is
// stopped, where it was lost ("Cannot re-queue") in a full queue.
TEST_F(Front, APageTheDaemonTookGoesBackHoweverFullTheQueueIsMade) {
    // A carrier whose logons never succeed keeps the page in the daemon's hand.
    const qztest::RunResult slow = run({"pagesend", "9@Odd", "taken"});
    ASSERT_EQ(0, slow.exitCode()) << slow.out;
    pid_t daemon = 0;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::vector<pid_t> owners = pageJournalOwners(PAGE_JOURNAL_DIR);
            daemon = owners.empty() ? 0 : owners.front();
            return daemon > 0 && ask(summary("root")).find("Pages queued: 0\n") != std::string::npos;
        },
        60000))
        << pagerLog();
    const std::string refusal = qztest::makeTempDir("full") + "/refusal";
    const int queued = pageUntilRefused(600, refusal);
    EXPECT_LT(queued, 500) << "the last entries are not kept for the pages taken";
    EXPECT_EQ("Page refused: the page queue is full\n|BAD_REQUEST|", qztest::readFile(refusal));

    // With the front gone, nobody takes the page again once it is back.
    qztest::stopProgram(front_, SIGKILL);
    front_ = -1;
    ASSERT_EQ(0, kill(daemon, SIGTERM));
    ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(daemon); }, 60000));
    EXPECT_EQ(std::string::npos, pagerLog().find("Cannot re-queue")) << pagerLog();
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    int back = 0;
    page_q_each(q, [&](const PAGE_Q_ENTRY& e) {
        if (strcmp(e.person, "9@Odd") == 0 && strcmp(e.message, "taken") == 0) ++back;
    });
    page_q_detach(q);
    EXPECT_EQ(1, back) << pagerLog();
}

// One root program opens many connections and says nothing: root's next
// client is still served.
TEST_F(Front, RootsIdleConnectionsLeaveRootsNextClientASlot) {
    std::vector<int> idle;
    for (int i = 0; i < 150; ++i) {
        const int fd = qztest::connectLoopback(port_);
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    const qztest::RunResult status = run({"pagestatus"});
    EXPECT_EQ(0, status.exitCode()) << status.out << frontLog();
    EXPECT_NE(std::string::npos, status.out.find("Pager daemon zrpagerd: idle")) << status.out;
    for (int fd : idle) close(fd);
}

// Without a device the daemon is not started and the status says why; a
// device that cannot be opened ends each daemon before it takes a page, and
// after five the front stops starting it, with the reason, until told
// SIGHUP. The page waits untouched all along.
TEST_F(Front, ADeviceMissingOrUnusableIsReportedAndNotRetriedForEver) {
    setDevice("none");
    const qztest::RunResult sent = run({"pagesend", "1234@Metro", "patience"});
    ASSERT_EQ(0, sent.exitCode()) << sent.out;
    const char* const noDevice =
        "Pager daemon zrpagerd: not started: no paging device is set: name the modem's device as Default Device in "
        "/usr/QZ/conf/zrpager.config\n";
    EXPECT_TRUE(qztest::eventually([&] { return run({"pagestatus"}).out.find(noDevice) != std::string::npos; }, 60000))
        << run({"pagestatus"}).out;
    EXPECT_EQ(std::string::npos, frontLog().find("started /usr/QZ/bin/zrpagerd")) << frontLog();

    setDevice("no-such-line");
    ASSERT_EQ(0, kill(front_, SIGHUP));
    const std::string gaveUp =
        "Pager daemon zrpagerd: not started: it failed 5 times in a row, the last because the paging device "
        "/dev/no-such-line cannot be opened; mend that, then restart zrpagefront or send it SIGHUP\n";
    EXPECT_TRUE(qztest::eventually([&] { return run({"pagestatus"}).out.find(gaveUp) != std::string::npos; }, 60000))
        << run({"pagestatus"}).out << frontLog();
    EXPECT_NE(std::string::npos,
              pagerLog().find("Cannot open the paging device /dev/no-such-line: No such file or directory.\n"))
        << pagerLog();
    // Another page starts no sixth daemon.
    ASSERT_EQ(0, run({"pagesend", "1234@Metro", "more"}).exitCode());
    const qztest::RunResult again = run({"pagestatus"});
    EXPECT_NE(std::string::npos, again.out.find(gaveUp)) << again.out;
    const std::string log = frontLog();
    int starts = 0;
    for (size_t at = log.find("started /usr/QZ/bin/zrpagerd"); at != std::string::npos;
         at = log.find("started /usr/QZ/bin/zrpagerd", at + 1))
        ++starts;
    EXPECT_EQ(5, starts) << log;
    EXPECT_NE(std::string::npos, run({"pagesend", "-s"}).out.find("Tries 0 [root] 1234@Metro: patience\n"));

    setDevice(device_);
    ASSERT_EQ(0, kill(front_, SIGHUP));
    EXPECT_TRUE(delivered("block 1234 patience")) << transcript() << pagerLog();
}

}  // namespace
