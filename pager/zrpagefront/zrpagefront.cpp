// zrpagefront: the paging service. Takes page, summary and status requests
// on the TCP service "zrpagerd" (one request per connection), checks each
// page, queues it in the shared page queue, and has /usr/QZ/bin/zrpagerd
// deliver the pages while they wait.
//
// Peers: this station's users (the sender of a page is the login of the
// uid that owns the peer's socket, whatever the request says) and the
// stations listed in the root-owned /usr/QZ/conf/zrpagefront.clients (a
// station's sender is its claim marked with its address). Without listed
// stations the service is bound to loopback.
//
// The front holds the queue attached for as long as it runs, so no
// daemon's end removes a queue it fills. Before it starts a daemon it puts
// back the pages of daemons that died while they held them. A front that
// was restarted while its daemon delivered knows that daemon by the lock on
// its journal and starts no second one until it has ended.
#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mystrings.h"
#include "page_journal.h"
#include "page_q.h"
#include "pager_config.h"
#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzwmsgchannel.h"
#include "request.h"
#include "zrsec.h"

namespace {

const char* const kClientsFile = "/usr/QZ/conf/zrpagefront.clients";
const char* const kDaemon = "/usr/QZ/bin/zrpagerd";
const char* const kDaemonLog = "/usr/QZ/log/zrpager.log";
const int kDefaultPriority = 3;

PAGE_Q* queue = nullptr;
QZstationList stations;
pid_t daemonPid = 0;
int lastExit = 0;
int restartBackoffMs = 30000;
QZdTimerId pendingStart = 0;
QZdTimerId watchAdopted = 0;

void answer(QZdConn* c, const std::string& text) {
    std::string t = text.substr(0, 1023);
    qzdSend(c, t.c_str(), t.size() + 1);
}

void finish(QZdConn* c, bool good) {
    answer(c, good ? "GOOD_REQUEST" : "BAD_REQUEST");
    qzdCloseAfterOutput(c);
}

void refuse(QZdConn* c, const std::string& why) {
    answer(c, "Page refused: " + why);
    finish(c, false);
}

int waitingPages() {
    int n = 0;
    page_q_each(queue, [&](const PAGE_Q_ENTRY&) { ++n; });
    return n;
}

void recovered(const PAGE_Q_ENTRY& e, int id) {
    qzdLog("page ID %d of a pager daemon that ended during its delivery queued again as ID %d", e.id, id);
}

void startDaemon() {
    pendingStart = 0;
    if (daemonPid > 0 || queue == nullptr) return;
    pageJournalRecover(queue, PAGE_JOURNAL_DIR, recovered);
    if (page_q_empty(queue) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
        qzdLog("cannot start %s: %s", kDaemon, strerror(errno));
        return;
    }
    if (pid == 0) {
        const int log = open(kDaemonLog, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0640);
        const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (null >= 0) dup2(null, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execl(kDaemon, "zrpagerd", static_cast<char*>(nullptr));
        _exit(127);
    }
    daemonPid = pid;
    qzdLog("started %s (pid %d) for the pages waiting", kDaemon, static_cast<int>(pid));
}

// Pages wait and no daemon runs: one is started, at once after a daemon
// that worked the queue down, after the back-off after one that failed.
void scheduleStart(int ms) {
    if (pendingStart != 0 || daemonPid > 0) return;
    pendingStart = qzdAfter(ms, startDaemon);
}

void onChild(int) {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid != daemonPid) continue;
        daemonPid = 0;
        lastExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (lastExit != 0) qzdLog("%s ended with status %d", kDaemon, lastExit);
        if (page_q_empty(queue) == 0) scheduleStart(lastExit == 0 ? 0 : restartBackoffMs);
    }
}

// A daemon that is no child of this front (one started before the front
// was restarted) is watched by its journal's lock; when no daemon holds one
// any more, the pages that wait get a daemon of this front's own.
void watchDaemonOfAnEarlierFront() {
    const std::vector<pid_t> owners = pageJournalOwners(PAGE_JOURNAL_DIR);
    if (!owners.empty()) {
        daemonPid = owners.front();
        return;
    }
    qzdCancelTimer(watchAdopted);
    watchAdopted = 0;
    qzdLog("%s (pid %d) of an earlier front has ended", kDaemon, static_cast<int>(daemonPid));
    daemonPid = 0;
    if (page_q_empty(queue) == 0) scheduleStart(0);
}

void adoptDaemonOfAnEarlierFront() {
    const std::vector<pid_t> owners = pageJournalOwners(PAGE_JOURNAL_DIR);
    if (owners.empty()) return;
    daemonPid = owners.front();
    qzdLog("%s (pid %d) started by an earlier front is delivering; no other is started while it runs", kDaemon,
           static_cast<int>(daemonPid));
    watchAdopted = qzdEvery(500, watchDaemonOfAnEarlierFront);
}

std::string verifiedSender(const QZdConn* c, const std::string& claim) {
    const QZdPeer& p = qzdPeer(c);
    uid_t uid = p.uid;
    bool local = p.userKnown;
    if (!local && p.loopback && QZloopbackPeerUid(qzdFd(c), &uid)) local = true;
    if (local) {
        passwd* pw = getpwuid(uid);
        return pw != nullptr ? std::string(pw->pw_name).substr(0, 80) : "uid " + std::to_string(uid);
    }
    std::string who = claim.substr(0, 40);
    for (char& ch : who)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
    return (who + "@" + p.host).substr(0, 80);
}

bool knownCarrier(const std::string& name) {
    NameList* l = nameListCreate();
    if (l == nullptr) return false;
    // The reader's lines go to the log; the request learns only yes or no.
    readCarriers(l, PAGER_CARRIERS_FILE);
    fflush(stdout);
    const bool known = nameListFind(l, name.c_str()) != nullptr;
    nameListWalk(l, [](void* d) {
        free(d);
        return 0;
    });
    nameListDestroy(l);
    return known;
}

bool fits(const std::string& s) { return !s.empty() && s.size() <= 40; }

void copy41(char* to, const std::string& s) { snprintf(to, PAGE_Q_TEXT, "%s", s.c_str()); }

void onPage(QZdConn* c, const PageRequest& r) {
    PAGE_Q_PERSON who{};
    const size_t at = r.address.find('@');
    if (r.message.size() > 1024) return refuse(c, "message longer than 1024 characters");
    if (r.touchTone) {
        if (at == std::string::npos || at == 0 || at + 1 == r.address.size())
            return refuse(c, "address must be ID@carrier with -n");
        const std::string number = r.address.substr(0, at), carrier = r.address.substr(at + 1);
        if (!fits(r.address) || !isDialableNumber(number.c_str())) return refuse(c, "not a touch-tone number");
        if (!knownCarrier(carrier)) return refuse(c, "unknown carrier " + carrier.substr(0, 40));
        copy41(who.person, r.address);
        copy41(who.direct_number, number);
        copy41(who.carrier, carrier);
    } else if (at != std::string::npos) {
        const std::string id = r.address.substr(0, at), carrier = r.address.substr(at + 1);
        if (!fits(r.address) || !fits(id) || !fits(carrier)) return refuse(c, "address must be ID@carrier");
        if (!knownCarrier(carrier)) return refuse(c, "unknown carrier " + carrier.substr(0, 40));
        copy41(who.person, r.address);
        copy41(who.direct_number, id);
        copy41(who.pager_id, id);
        copy41(who.carrier, carrier);
    } else if (isDialableNumber(r.address.c_str())) {
        copy41(who.person, r.address);
        copy41(who.direct_number, r.address);
    } else {
        if (r.address.size() > 8) return refuse(c, "no such user");
        ZRUser user(r.address.c_str());
        if (user.IsNewUser() || strcmp(user.GetUserId(), r.address.c_str()) != 0) return refuse(c, "no such user");
        auto value = [](const char* s) { return s == nullptr || strcmp(s, "NONE") == 0 ? std::string() : std::string(s); };
        const std::string numeric = value(user.retrieve_NumericPagerId());
        const std::string alpha = value(user.retrieve_AlphNumPagerId());
        const std::string carrier = value(user.retrieve_PagerCarrierName());
        if (numeric.empty() && alpha.empty()) return refuse(c, "the user has no pager");
        copy41(who.person, r.address);
        copy41(who.direct_number, numeric);
        copy41(who.pager_id, alpha);
        copy41(who.carrier, carrier);
    }
    const std::string from = verifiedSender(c, r.sender);
    const int priority = r.priority >= 0 ? r.priority : kDefaultPriority;
    const int id = page_q_enq(__LINE__, "front", queue, &who, r.message.c_str(), priority, from.c_str(), 0, 0);
    if (id == 0) return refuse(c, "the page queue is full or cannot be reached");
    qzdLog("page ID %d from %s to %s queued", id < 0 ? -id : id, from.c_str(), who.person);
    answer(c, "Page queued as ID " + std::to_string(id < 0 ? -id : id) + "\n");
    finish(c, true);
    scheduleStart(0);
}

void onSummary(QZdConn* c) {
    int n = 0;
    const bool ok = page_q_each(queue, [&](const PAGE_Q_ENTRY& e) {
        char line[1100];
        snprintf(line, sizeof line, "ID %d Pri %d Tries %d [%.40s] %s: %.900s\n", e.id, e.priority, e.tries, e.from,
                 e.person, e.message);
        answer(c, line);
        ++n;
    });
    if (!ok) {
        answer(c, "The page queue cannot be read\n");
        return finish(c, false);
    }
    answer(c, "Pages queued: " + std::to_string(n) + "\n");
    finish(c, true);
}

void onStatus(QZdConn* c) {
    answer(c, daemonPid > 0 ? "Pager daemon zrpagerd: delivering (pid " + std::to_string(daemonPid) + ")\n"
                            : "Pager daemon zrpagerd: idle (last exit status " + std::to_string(lastExit) + ")\n");
    answer(c, "Pages queued: " + std::to_string(waitingPages()) + "\n");
    finish(c, true);
}

void onMessage(QZdConn* c, const char* bytes, size_t len) {
    const PageRequest r = parsePageRequest(bytes, len);
    switch (r.kind) {
        case PageRequest::Page: onPage(c, r); break;
        case PageRequest::Summary: onSummary(c); break;
        case PageRequest::Status: onStatus(c); break;
        default: refuse(c, r.error); break;
    }
}

bool onAccept(QZdConn* c) {
    const QZdPeer& p = qzdPeer(c);
    if (p.loopback) return true;
    if (stations.admits(reinterpret_cast<const sockaddr*>(&p.address))) return true;
    qzdLog("%s: not a station of %s; refused", p.describe().c_str(), kClientsFile);
    return false;
}

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: zrpagefront (no arguments; qzstart zrpagefront starts it)\n", stderr);
        return 1;
    }
    QZdDescription d;
    d.name = "zrpagefront";
    d.pidFile = "zrpagefront.pid";
    d.logFile = "zrpagefront.log";
    d.signals = {SIGCHLD};
    d.caps.maxConnections = 64;
    d.caps.maxPerPeer = 8;
    d.caps.idleDeadlineMs = 30000;
    d.caps.inputBudget = 1u << 20;
    d.caps.strangerInputCap = kPageRequestMax;
    if (qzdInit(d) < 0) return 1;
    if (const char* s = getenv("ZRPAGEFRONT_RESTART_MS")) restartBackoffMs = atoi(s) > 0 ? atoi(s) : 30000;

    std::string why;
    std::vector<std::string> notes;
    if (!stations.load(kClientsFile, false, &why, &notes)) qzdLog("%s: %s; only this station is served", kClientsFile, why.c_str());
    for (const std::string& n : notes) qzdLog("%s", n.c_str());

    const key_t key = ftok(PAGE_Q_KEY_PATH, PAGE_Q_KEY_PROJECT);
    if (key == -1) return qzdFail(std::string("cannot make the page queue's key: ") + strerror(errno));
    queue = page_q_create(key);
    fflush(stdout);
    if (queue == nullptr) return qzdFail("cannot attach the page queue, page_q_err " + std::to_string(page_q_err));

    QZdListener l;
    l.tag = 1;
    l.tcpPort = ntohs(static_cast<uint16_t>(QZwGetServicePort("zrpagerd", 8850)));
    l.bindAddress = stations.empty() ? "127.0.0.1" : "";
    l.framing = pageRequestLength;
    l.onAccept = onAccept;
    l.onMessage = onMessage;
    if (qzdListen(l) < 0) return qzdFail(std::string("cannot listen on the service zrpagerd: ") + strerror(errno));
    qzdOnSignal(SIGCHLD, onChild);
    qzdOnStartupComplete([] {
        adoptDaemonOfAnEarlierFront();
        scheduleStart(0);
    });
    qzdOnExit([] {
        if (daemonPid > 0) kill(daemonPid, SIGTERM);
        page_q_detach(queue);
    });
    return qzdRun();
}
