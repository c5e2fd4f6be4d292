// Replication's promise under faults: three stations (a master and two
// slaves, each with its own process manager, pmd and regsvcd) routed to one
// another through the test's namespace. A client sends creates, deletes and
// wildcard deletes to the master from random stations and records each
// answer; meanwhile daemons and tools are killed outright and stations are
// cut off from one another, both ways or one way, also while a slave
// downloads, while the master collects its garbage and while the master role
// moves. Once everything is healed and restarted, every node must hold the
// same live lines, exactly the recorded model (a request without an answer
// either way), with headers that agree with their lines, and no daemon may
// have ended for its database.
//
// The runs are steered by printed seeds; QZORS_GUARANTEE_SEEDS="a b c"
// replaces the CI set and QZORS_GUARANTEE_STEPS lengthens each run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "qzcsession.h"
#include "qztest.h"
#include "require.h"
#include "station.h"

namespace {

using orstest::entryFields;
using orstest::liveLinesOf;
using orstest::Value;

const char* kDb = "/usr/QZ/conf/qzors";
const char* kOrsLog = "/usr/QZ/log/regsvcd.log";
const char* kManagerLog = "/usr/QZ/log/qzspmd.log";
const char* kRunner = "/usr/QZ/bin/regsvcd-guarantee";
const char* kPmdRunner = "/usr/QZ/bin/pmd-guarantee";
const char* kInjectPlan = "/usr/QZ/conf/guarantee.inject";
const char* kNft = "/usr/sbin/nft";
const char* kStrace = "/usr/bin/strace";
const std::vector<std::string> kNames = {"m.test", "s1.test", "s2.test"};
const std::vector<std::string> kAgents = {"AGA", "AGB", "AGC"};
constexpr int kAnswerMs = 20000;

// The outcome of one request as the client saw it.
enum Outcome { kConfirmed = 0, kRefused = 1, kInDoubt = 2 };


// Every registration the client asked for, and what must be left of it.
struct Entry {
    std::string instance, agent, host;
    Outcome create = kInDoubt;
    bool deleted = false;      // a delete covering it was confirmed after its create was
    bool deleteDoubt = false;  // one was sent and not answered
    std::string must() const {
        if (create == kRefused || (create == kConfirmed && deleted)) return "absent";
        if (create == kConfirmed && !deleteDoubt) return "present";
        return "either";
    }
};

class Guarantee : public orstest::MasterTest {
protected:
    void TearDown() override {
        for (size_t i = 0; i < st_.size(); i++)
            if (st_[i] && st_[i]->ok()) st_[i]->run({qztest::binPath("qzstop")}, "", {}, 60000);
        st_.clear();
        MasterTest::TearDown();
    }

    // The three stations, their start-up files and the master, then the
    // slaves joined to it.
    void bringUp(int firstIndex) {
        ASSERT_EQ(0, access(kNft, X_OK)) << "nftables (" << kNft
                                         << ") is not installed: tools/setup-deps.sh installs it";
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        qztest::StationOptions o;
        o.ownIpc = true;
        o.routed = true;
        for (size_t i = 0; i < kNames.size(); i++) {
            st_.push_back(std::make_unique<qztest::Station>(firstIndex + static_cast<int>(i), kNames[i], o));
            QZTEST_REQUIRE(st_.back()->ok(), "a station of the test's network", st_.back()->error());
            inet_pton(AF_INET, st_.back()->address().c_str(), &ip_[i]);
        }
        std::string hosts = "127.0.0.1 localhost\n", trusted;
        for (size_t i = 0; i < kNames.size(); i++) {
            hosts += st_[i]->address() + " " + kNames[i] + "\n";
            trusted += kNames[i] + "\n";
        }
        for (size_t i = 0; i < kNames.size(); i++) {
            const qztest::Station& s = *st_[i];
            std::string clients;
            for (size_t j = 0; j < kNames.size(); j++)
                if (j != i) clients += st_[j]->address() + "\n";
            s.writeFile("/etc/hosts", hosts);
            s.writeFile("/usr/QZ/conf/pmd.clients", clients, 0644);
            s.writeFile("/usr/QZ/conf/orstrhost", trusted, 0644);
            // The daemon with a resynchronisation every minute and garbage
            // collected as soon as it may be; once, when the test asks, run
            // under strace with the kill it names.
            s.writeFile(kRunner,
                        std::string("#!/bin/sh\n"
                                    "export QZORS_RESYNC_SETTLE=1 QZORS_SLAVE_WAKE=1 QZORS_UPLOAD_RETRY=1\n"
                                    "export QZORS_HANDOVER_RESEND=1 QZORS_HANDOVER_WAIT=20 QZORS_REQUEST_DEADLINE=10\n"
                                    "export QZORS_DOWNLOAD_IDLE=10 QZORS_SLAVE_VERIFY=5\n"
                                    "if [ -f ") +
                            kInjectPlan + " ]; then\n  plan=$(cat " + kInjectPlan + ")\n  rm -f " + kInjectPlan +
                            "\n  " + kStrace +
                            " -f -qq -o /usr/QZ/log/guarantee.strace $plan -p $$ &\n"
                            "  echo $! >/usr/QZ/log/guarantee.strace.pid\n"
                            "  while ! grep -q '^TracerPid:[[:space:]]*[1-9]' /proc/$$/status; do :; done\n"
                            "  # The leak check cannot run under a tracer: it would end the\n"
                            "  # daemon's exit with a status of its own.\n"
                            "  export ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"\n"
                            "fi\n"
                            "exec /usr/QZ/bin/regsvcd -r 1 -G 1 -T 1 -g 1 -t 1\n",
                        0755);
            // The postmaster gives a link up after two seconds without an
            // answer: a short partition loses what was on its way.
            s.writeFile(kPmdRunner,
                        "#!/bin/sh\nexec /usr/QZ/bin/pmd -link-user-timeout 2000 -link-connect-timeout 2000\n", 0755);
            for (const std::string& line :
                 {std::string("0:pmd:") + kPmdRunner + ":QZs_YES_START:::::::",
                  std::string("0:QZORS_M:") + kRunner + ":QZs_YES_START:pmd::::::"}) {
                auto r = s.run({qztest::binPath("qzsufreg"), "-f", "/usr/QZ/conf/qzsuf", line});
                ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
            }
        }
        ASSERT_NO_FATAL_FAILURE(start(0));
        ASSERT_TRUE(qztest::eventually([&] { return logOf(0).find("INFO 32:") != std::string::npos; }, 60000))
            << everything();
        for (size_t i = 1; i < kNames.size(); i++) {
            ORSfrw db(st_[i]->path(kDb).c_str());
            ASSERT_TRUE(db.IsOpen());
            ASSERT_GE(db.AddLine(masterLine(kNames[0]), true), 0);
        }
        for (size_t i = 1; i < kNames.size(); i++) ASSERT_NO_FATAL_FAILURE(start(i));
        for (size_t i = 1; i < kNames.size(); i++)
            ASSERT_TRUE(qztest::eventually([&] { return logOf(i).find("INFO 44:") != std::string::npos; }, 90000))
                << everything();
        ASSERT_TRUE(qztest::eventually([&] { return inStep(); }, 90000)) << everything();
    }

    static std::string masterLine(const std::string& node) {
        char b[16];
        std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(std::time(nullptr)));
        return std::string("0:") + b + ":" + ORS_MASTER_CLASS + ":*:YYYYYYYYNNY:QZs_ACMOT:QZs_CMOT_TCP:QZORS_M::" +
               node + ":" + node + ":\n";
    }

    // qzstart on the station: whatever of it is down comes up.
    void start(size_t node) {
        auto r = st_[node]->run({qztest::binPath("qzstart")}, "", {}, 120000);
        ASSERT_EQ(0, r.exitCode()) << kNames[node] << ": " << r.out << r.err;
    }

    pid_t runningPid(size_t node, const std::string& name) const {
        const std::string out = st_[node]->run({qztest::binPath("qzstatus")}).out;
        const std::string mark = name + ": running, pid ";
        size_t at = out.find(mark);
        return at == std::string::npos ? 0 : static_cast<pid_t>(std::atol(out.c_str() + at + mark.size()));
    }

    std::string logOf(size_t node) const { return st_[node]->readFile(kOrsLog); }
    std::string everything() const {
        std::string s = "journal:\n" + journal_.str();
        for (size_t i = 0; i < st_.size(); i++) {
            const std::string l = logOf(i);
            s += "\n--- " + kNames[i] + " regsvcd.log (last part):\n" + l.substr(l.size() > 12000 ? l.size() - 12000 : 0);
            s += "\n--- " + kNames[i] + " qzspmd.log:\n" + st_[i]->readFile(kManagerLog);
            const std::string db = st_[i]->readFile(kDb);
            s += "\n--- " + kNames[i] + " header: " + db.substr(0, db.find('\n'));
            s += "\n--- " + kNames[i] + " live lines:\n";
            for (const auto& line : liveLinesOf(st_[i]->readFile(kDb))) s += line;
        }
        return s;
    }

    bool inStep() const {
        const auto first = liveLinesOf(st_[0]->readFile(kDb));
        for (size_t i = 1; i < st_.size(); i++)
            if (liveLinesOf(st_[i]->readFile(kDb)) != first) return false;
        return true;
    }

    // The node every live master entry names, or -1 while they disagree.
    int agreedMaster() const {
        std::set<std::string> named;
        for (size_t i = 0; i < st_.size(); i++)
            for (const auto& e : orstest::entriesOf(st_[i]->path(kDb)))
                if (e.first == "master") named.insert(e.second);
        if (named.size() != 1) return -1;
        auto at = std::find(kNames.begin(), kNames.end(), *named.begin());
        return at == kNames.end() ? -1 : static_cast<int>(at - kNames.begin());
    }

    // A request from a client program on the station, to the master; the
    // client is killed at killAfterMs when that is not negative.
    Outcome request(size_t from, int action, const Value* info, const std::string& prefix, int killAfterMs = -1,
                    size_t to = SIZE_MAX) {
        const size_t target = to == SIZE_MAX ? static_cast<size_t>(master_) : to;
        std::fflush(nullptr);
        pid_t child = fork();
        if (child < 0) return kInDoubt;
        if (child == 0) {
            if (!st_[from]->join()) _exit(kRefused + 10);
            bind_ = QZcOpen(nullptr, "guarantee-client", nullptr, nullptr, &sd_);
            if (bind_ <= 0) _exit(kRefused + 10);
            orstest::Request r;
            r.action = action;
            r.info = info;
            r.identity = prefix + kNames[from];
            r.toIp = target == from ? 0 : ip_[target];
            int id = send(r);
            if (id < 0) _exit(kRefused + 10);
            orstest::Answer a = answer(id, kAnswerMs);
            _exit((!a.came ? kInDoubt : a.error < 0 ? kConfirmed : kRefused) + 10);
        }
        if (killAfterMs >= 0 && qztest::waitExit(child, killAfterMs) == -1) {
            kill(child, SIGKILL);
            qztest::waitExit(child, 30000);
            return kInDoubt;
        }
        int status = qztest::waitExit(child, kAnswerMs + 30000);
        if (status == -1) {
            kill(child, SIGKILL);
            qztest::waitExit(child, 30000);
            return kInDoubt;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) < 10 || WEXITSTATUS(status) > 12) return kInDoubt;
        return static_cast<Outcome>(WEXITSTATUS(status) - 10);
    }

    // ---- the client's operations, recorded ----
    void create(size_t from, int killAfterMs = -1) {
        Entry e;
        e.instance = "op=" + std::to_string(entries_.size());
        e.agent = kAgents[rng_() % kAgents.size()];
        e.host = kNames[from];
        const Value info = orstest::nineTexts(entryFields(e.instance, e.host, e.agent));
        e.create = request(from, 10, &info, "QZADDOBJ", killAfterMs);
        note("create " + e.instance + " " + e.agent + " " + e.host + " from " + kNames[from], e.create);
        entries_.push_back(e);
    }
    void remove(size_t from, int killAfterMs = -1) {
        std::vector<size_t> live;
        for (size_t i = 0; i < entries_.size(); i++)
            if (entries_[i].create == kConfirmed && !entries_[i].deleted && !entries_[i].deleteDoubt) live.push_back(i);
        if (live.empty()) return create(from, killAfterMs);
        Entry& e = entries_[live[rng_() % live.size()]];
        const Value info = orstest::nineTexts(entryFields(e.instance, e.host, e.agent));
        Outcome o = request(from, 6, &info, "QZADDOBJ", killAfterMs);
        note("delete " + e.instance + " from " + kNames[from], o);
        mark(&e, o);
    }
    void removeAll(size_t from, int killAfterMs = -1) {
        const std::string agent = kAgents[rng_() % kAgents.size()];
        const std::string host = kNames[rng_() % kNames.size()];
        const Value info = orstest::sequence({orstest::text(agent), orstest::text(host)});
        Outcome o = request(from, 3, &info, "QZADDOBJ", killAfterMs);
        note("wildcard delete " + agent + " " + host + " from " + kNames[from], o);
        for (Entry& e : entries_)
            if (e.agent == agent && e.host == host) mark(&e, o);
    }
    static void mark(Entry* e, Outcome o) {
        if (o == kConfirmed) e->deleted = true;
        if (o == kInDoubt) e->deleteDoubt = true;
    }
    void note(const std::string& what, Outcome o) {
        static const char* names[] = {"confirmed", "refused", "in doubt"};
        journal_ << what << ": " << names[o] << "\n";
    }

    // ---- faults ----
    void killDaemon(size_t node, const std::string& name) {
        pid_t p = runningPid(node, name);
        journal_ << "kill -9 " << name << " on " << kNames[node] << (p > 0 ? "" : " (not running)") << "\n";
        if (p > 0) kill(p, SIGKILL);
    }
    // Cuts node off from peer: what peer sends is dropped, and what node
    // sends too when both ways.
    void cut(size_t node, size_t peer, bool bothWays) {
        const std::string table = "qzcut" + std::to_string(peer);
        const std::string from = st_[peer]->address();
        std::string rules = "table ip " + table + " {\n chain in { type filter hook input priority 0; policy accept; ip saddr " +
                            from + " drop; }\n";
        if (bothWays)
            rules += " chain out { type filter hook output priority 0; policy accept; ip daddr " + from + " drop; }\n";
        rules += "}\n";
        st_[node]->run({kNft, "delete", "table", "ip", table});
        auto r = st_[node]->run({kNft, "-f", "-"}, rules);
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
        journal_ << "cut " << kNames[node] << " from " << kNames[peer] << (bothWays ? " both ways" : " one way") << "\n";
        cuts_.insert({node, peer});
    }
    void heal(size_t node, size_t peer) {
        st_[node]->run({kNft, "delete", "table", "ip", "qzcut" + std::to_string(peer)});
        journal_ << "heal " << kNames[node] << " from " << kNames[peer] << "\n";
        cuts_.erase({node, peer});
    }
    void healAll() {
        auto all = cuts_;
        for (const auto& c : all) heal(c.first, c.second);
    }
    // Everything cut is joined again and everything down started again.
    void restoreAll() {
        healAll();
        for (size_t i = 0; i < st_.size(); i++) ASSERT_NO_FATAL_FAILURE(start(i));
        for (size_t i = 0; i < st_.size(); i++)
            ASSERT_TRUE(qztest::eventually([&] { return runningPid(i, "QZORS_M") > 0 && runningPid(i, "pmd") > 0; },
                                           60000))
                << kNames[i] << everything();
    }
    size_t slave() { return (static_cast<size_t>(master_) + 1 + rng_() % 2) % kNames.size(); }

    // A slave's copy thrown away: it downloads the master's whole.
    void forceDownload(size_t node) {
        auto r = st_[node]->run({qztest::binPath("qzstop"), "QZORS_M"}, "", {}, 60000);
        journal_ << "qzstop QZORS_M on " << kNames[node] << ": " << r.exitCode() << "\n";
        {
            unlink(st_[node]->path(kDb).c_str());
            ORSfrw db(st_[node]->path(kDb).c_str());
            ASSERT_TRUE(db.IsOpen());
            ASSERT_GE(db.AddLine(masterLine(kNames[static_cast<size_t>(master_)]), true), 0);
        }
        journal_ << "copy of " << kNames[node] << " replaced by its master entry\n";
        ASSERT_NO_FATAL_FAILURE(start(node));
    }

    // After the heal: every node holds the same live lines, exactly the
    // model, with headers that agree; no daemon ended for its database.
    void expectOracle() {
        ASSERT_NO_FATAL_FAILURE(restoreAll());
        std::string last;
        auto holds = [&] {
            if (!inStep()) {
                last = "the nodes' live lines differ";
                return false;
            }
            std::map<std::string, bool> there;
            for (const auto& e : orstest::entriesOf(st_[0]->path(kDb)))
                if (e.first != "master" && e.first != "slave") there[e.first] = true;
            for (const Entry& e : entries_) {
                const std::string must = e.must();
                const bool is = there.erase(e.instance) > 0;
                if ((must == "present" && !is) || (must == "absent" && is)) {
                    last = e.instance + " must be " + must;
                    return false;
                }
            }
            if (!there.empty()) {
                last = there.begin()->first + " was never asked for";
                return false;
            }
            return agreedMaster() == master_;
        };
        // Two resynchronisation periods (-r 1) once everything runs again.
        const bool ok = qztest::eventually(holds, 150000);
        ASSERT_TRUE(ok) << "seed " << seed_ << ": " << last << "\n" << everything();
        for (size_t i = 0; i < st_.size(); i++) {
            ORSf db(st_[i]->path(kDb).c_str());
            std::string sum;
            ASSERT_EQ(0, db.GetGlobalInfo(&sum, nullptr, nullptr, nullptr)) << kNames[i];
            EXPECT_EQ(std::string(db.CsumFile()), sum) << "seed " << seed_ << ": " << kNames[i]
                                                       << "'s header disagrees with its lines";
            // A regsvcd whose pmd was killed under it waits for the new one
            // (or is stopped while pmd restarts, a clean end); it ends with 1
            // only after saying it gave up on the postmaster. Any other end
            // but a clean one is a fault.
            const std::string orsLog = st_[i]->readFile(kOrsLog);
            size_t postmasterLost = 0;
            for (size_t at = orsLog.find("can not talk to postmaster"); at != std::string::npos;
                 at = orsLog.find("can not talk to postmaster", at + 1))
                postmasterLost++;
            size_t endsOfOne = 0;
            std::istringstream manager(st_[i]->readFile(kManagerLog));
            for (std::string line; std::getline(manager, line);) {
                if (line.find("QZORS_M: pid") == std::string::npos || line.find("exit status") == std::string::npos)
                    continue;
                if (line.find("exit status 1") != std::string::npos && line.find("exit status 1") + 13 == line.size()) {
                    endsOfOne++;
                    continue;
                }
                EXPECT_NE(std::string::npos, line.find("exit status 0"))
                    << "seed " << seed_ << ": " << kNames[i] << ": " << line << "\n"
                    << everything();
            }
            EXPECT_LE(endsOfOne, postmasterLost) << "seed " << seed_ << ": " << kNames[i]
                                                 << ": ends with status 1 beyond the postmasters lost\n"
                                                 << everything();
        }
    }

    std::vector<std::unique_ptr<qztest::Station>> st_;
    uint32_t ip_[3] = {};
    int master_ = 0;
    std::vector<Entry> entries_;
    std::set<std::pair<size_t, size_t>> cuts_;
    std::mt19937 rng_;
    unsigned seed_ = 0;
    std::ostringstream journal_;
};

// Lets a fault fall at a chosen moment of what runs meanwhile: the delay
// is the fault's place in time, nothing is waited for.
void atMoment(int ms) { poll(nullptr, 0, ms); }

std::vector<unsigned> seeds() {
    std::vector<unsigned> out;
    if (const char* s = std::getenv("QZORS_GUARANTEE_SEEDS"); s && *s) {
        std::istringstream in(s);
        for (unsigned v; in >> v;) out.push_back(v);
        return out;
    }
    return {11, 29, 47};
}

int steps() {
    const char* s = std::getenv("QZORS_GUARANTEE_STEPS");
    return s && std::atoi(s) > 0 ? std::atoi(s) : 24;
}

TEST_F(Guarantee, ConfirmedChangesSurviveKillsAndPartitions) {
    int index = 40;
    for (unsigned seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::printf("guarantee: seed %u, %d steps\n", seed, steps());
        std::fflush(stdout);
        seed_ = seed;
        rng_.seed(seed);
        entries_.clear();
        journal_.str("");
        master_ = 0;
        st_.clear();
        ASSERT_NO_FATAL_FAILURE(bringUp(index));
        index += 3;
        std::map<int, std::vector<std::pair<size_t, size_t>>> healAt;  // step -> cuts to lift
        std::map<int, std::vector<size_t>> startAt;                   // step -> qzstart on these
        for (int step = 0; step < steps(); step++) {
            for (const auto& c : healAt[step]) heal(c.first, c.second);
            for (size_t n : startAt[step]) ASSERT_NO_FATAL_FAILURE(start(n));
            const size_t from = rng_() % kNames.size();
            const int kind = static_cast<int>(rng_() % 10);
            // A fault now and then, at a random moment of the next request.
            const int fault = static_cast<int>(rng_() % 12);
            const int moment = static_cast<int>(rng_() % 400);
            const size_t node = rng_() % kNames.size();
            const int later = step + 1 + static_cast<int>(rng_() % 5);
            int killClient = -1;
            switch (fault) {
                case 0: killDaemon(node, "QZORS_M"); startAt[later].push_back(node); break;
                case 1: killDaemon(node, "pmd"); startAt[later].push_back(node); break;
                case 2: killClient = moment; break;
                case 3:
                case 4: {
                    const size_t peer = (node + 1 + rng_() % 2) % kNames.size();
                    cut(node, peer, fault == 3);
                    healAt[later].push_back({node, peer});
                    break;
                }
                case 5: {
                    // A download cut short by a partition or a kill.
                    const size_t s = slave();
                    ASSERT_NO_FATAL_FAILURE(forceDownload(s));
                    atMoment(moment);
                    if (rng_() % 2) {
                        cut(s, static_cast<size_t>(master_), rng_() % 2);
                        healAt[later].push_back({s, static_cast<size_t>(master_)});
                    } else {
                        killDaemon(rng_() % 2 ? s : static_cast<size_t>(master_), "QZORS_M");
                        startAt[later].push_back(s);
                        startAt[later].push_back(static_cast<size_t>(master_));
                    }
                    break;
                }
                case 6: {
                    // A garbage collection with a fault in it.
                    const size_t m = static_cast<size_t>(master_);
                    const size_t s = slave();
                    if (rng_() % 2) {
                        cut(s, m, rng_() % 2);
                        healAt[later].push_back({s, m});
                        journal_ << "garbage collection: "
                                 << request(m, 2, nullptr, "QZORSUTIL", -1, m) << "\n";
                    } else {
                        journal_ << "garbage collection killed at " << moment << " ms: "
                                 << request(m, 2, nullptr, "QZORSUTIL", moment, m) << "\n";
                        killDaemon(rng_() % 2 ? m : s, "QZORS_M");
                        startAt[later].push_back(m);
                        startAt[later].push_back(s);
                    }
                    break;
                }
                case 7: {
                    // The role moves between reachable masters; a kill
                    // during it; the nodes settle who the master is.
                    ASSERT_NO_FATAL_FAILURE(restoreAll());
                    ASSERT_TRUE(qztest::eventually([&] { return inStep(); }, 150000)) << everything();
                    const size_t m = static_cast<size_t>(master_);
                    const size_t to = slave();
                    const Value name = orstest::text(kNames[to]);
                    Outcome o = request(m, 9, &name, "QZORSUTIL", -1, m);
                    note("hand-over from " + kNames[m] + " to " + kNames[to], o);
                    // The third node cut off from the new master meanwhile,
                    // or a daemon killed.
                    const size_t third = kNames.size() - m - to;
                    const size_t victim = rng_() % kNames.size();
                    const bool cutThird = rng_() % 2;
                    atMoment(moment);
                    if (cutThird) cut(third, to, rng_() % 2);
                    else killDaemon(victim, "QZORS_M");
                    atMoment(moment * 5);
                    ASSERT_NO_FATAL_FAILURE(restoreAll());
                    int agreed = -1;
                    ASSERT_TRUE(qztest::eventually([&] { return inStep() && (agreed = agreedMaster()) >= 0; }, 150000))
                        << "seed " << seed << ": the nodes never agreed on a master\n"
                        << everything();
                    if (o == kConfirmed) {
                        EXPECT_EQ(static_cast<int>(to), agreed) << "seed " << seed << everything();
                    }
                    master_ = agreed;
                    healAt.clear();
                    startAt.clear();
                    break;
                }
                default: break;
            }
            if (kind < 5) create(from, killClient);
            else if (kind < 8) remove(from, killClient);
            else removeAll(from, killClient);
        }
        ASSERT_NO_FATAL_FAILURE(expectOracle());
        std::printf("guarantee: seed %u held:\n%s", seed, journal_.str().c_str());
        if (HasFailure()) return;
        for (size_t i = 0; i < st_.size(); i++) st_[i]->run({qztest::binPath("qzstop")}, "", {}, 60000);
        st_.clear();
    }
}

// The slave's own writes, syncs and renames of its database and work
// files, each in turn made the last thing the slave does: strace kills it
// at the n-th such call of a kind while it applies events, wraps up a
// download, marks its upload file's entries and rebuilds its copy as the
// new master. Whatever it had confirmed or been sent must come back whole
// once it runs again. QZORS_GUARANTEE_KILLS raises the n tried (3).
TEST_F(Guarantee, TheSlaveKilledAtEachOfItsWritesSyncsAndRenamesLosesNothing) {
    ASSERT_EQ(0, access(kStrace, X_OK)) << "strace (" << kStrace << ") is not installed: tools/setup-deps.sh installs it";
    ASSERT_NO_FATAL_FAILURE(bringUp(60));
    const char* k = std::getenv("QZORS_GUARANTEE_KILLS");
    const int most = k && std::atoi(k) > 0 ? std::atoi(k) : 3;
    const size_t s1 = 1;
    std::string paths;
    for (const char* f : {"", ".gc", "DNLD", ".ul", ".ul.bad", ".ul.work"})
        paths += std::string(" -P ") + kDb + f;
    std::vector<std::string> scenarios = {"events", "download", "upload", "rebuild"};
    if (const char* only = std::getenv("QZORS_GUARANTEE_SCENARIO"); only && *only) scenarios = {only};
    const std::vector<std::string> calls = {"pwrite64", "write", "fsync", "rename"};
    int uploads = 0;
    for (const std::string& scenario : scenarios) {
        for (const std::string& call : calls) {
            for (int n = 1; n <= most; n++) {
                SCOPED_TRACE(scenario + ", kill at " + call + " " + std::to_string(n));
                journal_ << "--- " << scenario << ": kill at " << call << " " << n << "\n";
                auto stop = st_[s1]->run({qztest::binPath("qzstop"), "QZORS_M"}, "", {}, 60000);
                ASSERT_EQ(0, stop.exitCode()) << stop.out << stop.err;
                unlink(st_[s1]->path("/usr/QZ/log/guarantee.strace").c_str());
                unlink(st_[s1]->path("/usr/QZ/log/guarantee.strace.pid").c_str());
                st_[s1]->writeFile(kInjectPlan, paths + " -e trace=" + call + " -e inject=" + call +
                                                    ":signal=KILL:when=" + std::to_string(n) + "\n");
                if (scenario == "download") {
                    unlink(st_[s1]->path(kDb).c_str());
                    ORSfrw db(st_[s1]->path(kDb).c_str());
                    ASSERT_TRUE(db.IsOpen());
                    ASSERT_GE(db.AddLine(masterLine(kNames[0]), true), 0);
                } else if (scenario == "upload") {
                    ORSfrw up(st_[s1]->path(std::string(kDb) + ".ul").c_str());
                    ASSERT_TRUE(up.IsOpen());
                    for (int i = 0; i < 2; i++) {
                        Entry e;
                        e.instance = "up=" + std::to_string(uploads++);
                        e.agent = "AGU";
                        e.host = kNames[s1];
                        e.create = kConfirmed;
                        QZsOrsEntry fields;
                        std::vector<std::string> f = entryFields(e.instance, e.host, e.agent);
                        std::string* to[9] = {&fields.objectClass, &fields.objectInstance, &fields.operations,
                                              &fields.stack,       &fields.qos,            &fields.agent,
                                              &fields.password,    &fields.targetHost,     &fields.hostName};
                        for (int j = 0; j < 9; j++) *to[j] = f[static_cast<size_t>(j)];
                        std::string line;
                        int err = 0;
                        char stamp[16];
                        std::snprintf(stamp, sizeof stamp, "%08lx", static_cast<unsigned long>(std::time(nullptr)));
                        ASSERT_TRUE(ORSfrw::FormatLine('0', stamp, fields, &line, &err));
                        ASSERT_GE(up.AddLine(line, true), 0);
                        entries_.push_back(e);
                    }
                }
                ASSERT_NO_FATAL_FAILURE(start(s1));
                if (scenario == "events") {
                    for (int i = 0; i < 3; i++) create(0);
                } else if (scenario == "rebuild") {
                    ASSERT_TRUE(qztest::eventually([&] { return inStep(); }, 150000)) << everything();
                    const Value name = orstest::text(kNames[s1]);
                    note("hand-over to " + kNames[s1], request(0, 9, &name, "QZORSUTIL", -1, 0));
                }
                const std::string trace = "/usr/QZ/log/guarantee.strace";
                auto fired = [&] { return st_[s1]->readFile(trace).find("+++ killed by SIGKILL") != std::string::npos; };
                if (scenario == "rebuild") {
                    qztest::eventually([&] { return fired() || (inStep() && agreedMaster() == 1); }, 150000);
                    master_ = fired() ? master_ : 1;
                }
                // Done: every node holds what must be there (the uploaded
                // entries too, which no node held before).
                auto done = [&] {
                    if (!inStep()) return false;
                    std::set<std::string> there;
                    for (const auto& e : orstest::entriesOf(st_[0]->path(kDb))) there.insert(e.first);
                    for (const Entry& e : entries_)
                        if (e.must() == "present" && !there.count(e.instance)) return false;
                    return true;
                };
                qztest::eventually([&] { return fired() || done(); }, 150000);
                // The tracer leaves: what follows runs untraced, and a kill
                // is the scenario's own or none.
                const pid_t tracer = static_cast<pid_t>(
                    std::atol(st_[s1]->readFile("/usr/QZ/log/guarantee.strace.pid").c_str()));
                if (tracer > 0) kill(tracer, SIGTERM);
                ASSERT_TRUE(qztest::eventually(
                    [&] {
                        const pid_t d = runningPid(s1, "QZORS_M");
                        const std::string status = qztest::readFile("/proc/" + std::to_string(d) + "/status");
                        return d <= 0 || status.find("TracerPid:\t0\n") != std::string::npos;
                    },
                    30000));
                const bool hit = fired();
                journal_ << (hit ? "killed there\n" : "not reached\n");
                if (!hit) journal_ << st_[s1]->readFile(trace);
                if (scenario == "rebuild") {
                    // Who holds the role once the killed slave is back.
                    ASSERT_NO_FATAL_FAILURE(restoreAll());
                    int agreed = -1;
                    ASSERT_TRUE(qztest::eventually([&] { return inStep() && (agreed = agreedMaster()) >= 0; }, 150000))
                        << everything();
                    master_ = agreed;
                }
                ASSERT_NO_FATAL_FAILURE(expectOracle());
                // The role back to the first station; a hand-over asked of a
                // node that does not serve as master yet reaches nobody and
                // is asked again.
                for (int again = 0; master_ != 0 && again < 5; again++) {
                    ASSERT_NO_FATAL_FAILURE(restoreAll());
                    const Value back = orstest::text(kNames[0]);
                    const size_t m = static_cast<size_t>(master_);
                    note("hand-over back to " + kNames[0], request(m, 9, &back, "QZORSUTIL", -1, m));
                    int agreed = -1;
                    ASSERT_TRUE(qztest::eventually([&] { return inStep() && (agreed = agreedMaster()) >= 0; }, 150000))
                        << everything();
                    master_ = agreed;
                }
                ASSERT_NO_FATAL_FAILURE(restoreAll());
                ASSERT_EQ(0, master_) << everything();
                ASSERT_NO_FATAL_FAILURE(expectOracle());
                if (!hit) break;
            }
        }
    }
    std::printf("guarantee: deterministic kills held:\n%s", journal_.str().c_str());
}

}  // namespace
