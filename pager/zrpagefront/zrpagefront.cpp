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
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "mystrings.h"
#include "page_journal.h"
#include "page_q.h"
#include "pager_config.h"
#include "pager_exit.h"
#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzsafefile.h"
#include "qzwmsgchannel.h"
#include "request.h"
#include "shares.h"
#include "zrsec.h"

namespace {

const char* const kClientsFile = "/usr/QZ/conf/zrpagefront.clients";
const char* const kDaemon = "/usr/QZ/bin/zrpagerd";
const char* const kDaemonLog = "/usr/QZ/log/zrpager.log";
const int kDefaultPriority = 3;

// A daemon that fails this many times in a row is not started again until
// the front is restarted or told SIGHUP: one that cannot reach its line
// would otherwise dial, or write to whatever the device is, for ever.
const int kFailuresBeforeGivingUp = 5;
// Connections: root's slots are kept from the others by the skeleton; these
// are kept from root's own idle connections, so that one root program that
// opens many and says nothing still leaves root's next client a slot.
const int kMaxConnections = 128;
const int kKeptForRoot = 32;
const int kRootSilentMax = kKeptForRoot - 1;

PAGE_Q* queue = nullptr;
QZstationList stations;
pid_t daemonPid = 0;
int lastExit = 0;
int restartBackoffMs = 30000;
QZdTimerId pendingStart = 0;
QZdTimerId watchAdopted = 0;
bool stoppingDaemon = false;     // the front ended it: no failure of its own
int failuresInARow = 0;
std::string notStartedBecause;   // why no daemon is started now ("" when one may be)
std::deque<uint64_t> rootSilent; // root's connections without a request yet, oldest first

void answer(QZdConn* c, const std::string& text) {
    std::string t = text.substr(0, 1023);
    qzdSend(c, t.c_str(), t.size() + 1);
}

void finish(QZdConn* c, bool good) {
    answer(c, good ? "GOOD_REQUEST" : "BAD_REQUEST");
    qzdCloseAfterOutput(c);
}

// The clients print each text as it comes and their own verdict after it:
// the refusal ends its line.
void refuse(QZdConn* c, const std::string& why) {
    answer(c, "Page refused: " + why + "\n");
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

// The device the defaults file names now (it may have been changed since
// the daemon last failed).
std::string configuredDevice(bool* set) {
    fflush(stdout);
    const int bad = readPagerDefaultsFrom(PAGER_DEFAULTS_FILE);
    fflush(stdout);
    *set = bad != 0 || !pagerDeviceUnset(defs.device);  // a file in error is the daemon's to report
    return defs.device;
}

void startDaemon() {
    pendingStart = 0;
    if (daemonPid > 0 || queue == nullptr) return;
    pageJournalRecover(queue, PAGE_JOURNAL_DIR, recovered);
    if (page_q_empty(queue) != 0) return;
    if (failuresInARow >= kFailuresBeforeGivingUp) return;
    bool deviceSet = true;
    configuredDevice(&deviceSet);
    if (!deviceSet) {
        const std::string why = pagerExitReason(PAGER_EXIT_NO_DEVICE, "");
        if (notStartedBecause != why) qzdLog("%s is not started while pages wait: %s", kDaemon, why.c_str());
        notStartedBecause = why;
        return;
    }
    notStartedBecause.clear();
    // The daemon's output goes to its log in the log directory, where a
    // member of the station's group may make names: opened here by the
    // opener that never follows a link, never waits on a FIFO and takes
    // the name back from what another put there.
    std::string found;
    const int log = QZopenNoFollow(kDaemonLog, QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
    if (!found.empty()) qzdLog("the pager daemon's log %s", found.c_str());
    const pid_t pid = fork();
    if (pid < 0) {
        qzdLog("cannot start %s: %s", kDaemon, strerror(errno));
        if (log >= 0) close(log);
        return;
    }
    if (pid == 0) {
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
    if (log >= 0) close(log);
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
        if (lastExit == 0 || stoppingDaemon) {
            failuresInARow = 0;
        } else {
            bool set = true;
            const std::string why = pagerExitReason(lastExit, configuredDevice(&set).c_str());
            ++failuresInARow;
            qzdLog("%s ended with status %d: %s", kDaemon, lastExit, why.c_str());
            if (failuresInARow >= kFailuresBeforeGivingUp) {
                notStartedBecause = "it failed " + std::to_string(failuresInARow) + " times in a row, the last because " +
                                    why + "; mend that, then restart zrpagefront or send it SIGHUP";
                qzdLog("%s is not started again: %s", kDaemon, notStartedBecause.c_str());
            }
        }
        stoppingDaemon = false;
        if (page_q_empty(queue) == 0) scheduleStart(lastExit == 0 ? 0 : restartBackoffMs);
    }
}

// SIGHUP: the administrator has mended what made the daemon fail.
void onHangUp(int) {
    if (failuresInARow > 0) qzdLog("told to start %s again after %d failures", kDaemon, failuresInARow);
    failuresInARow = 0;
    notStartedBecause.clear();
    scheduleStart(0);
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

PageSender verifiedSender(const QZdConn* c, const std::string& claim) {
    const QZdPeer& p = qzdPeer(c);
    // Told at accept, from the socket the peer's process held then: asked
    // again now, a peer that has gone would be no better known.
    const uid_t uid = p.uid;
    PageSender s;
    if (p.userKnown) {
        passwd* pw = getpwuid(uid);
        s.from = pw != nullptr ? std::string(pw->pw_name).substr(0, 80) : "uid " + std::to_string(uid);
        s.kind = uid == 0 ? PageSender::Root : QZuidIsTrusted(uid) ? PageSender::Operator : PageSender::User;
        return s;
    }
    std::string who = claim.substr(0, 40);
    for (char& ch : who)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127 || ch == '@') ch = ' ';
    s.from = (who + "@" + p.host).substr(0, 80);
    // A loopback peer whose owner the socket table does not tell is no
    // station: the claims of all such share one user's share.
    s.kind = p.loopback ? PageSender::User : PageSender::Station;
    return s;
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
    const PageSender sender = verifiedSender(c, r.sender);
    const std::string& from = sender.from;
    const std::string key = pageSenderKey(from);
    int waiting = 0, own = 0;
    if (!page_q_each(queue, [&](const PAGE_Q_ENTRY& e) {
            ++waiting;
            if (pageSenderKey(e.from) == key) ++own;
        }))
        return refuse(c, "the page queue cannot be reached");
    const std::string full = shareRefusal(sender, waiting, own, queueShares(queue->capacity));
    if (!full.empty()) return refuse(c, full);
    const int priority = r.priority >= 0 ? r.priority : kDefaultPriority;
    const int id = page_q_enq(__LINE__, "front", queue, &who, r.message.c_str(), priority, from.c_str(), 0, 0);
    if (id == 0) return refuse(c, "the page queue is full or cannot be reached");
    qzdLog("page ID %d from %s to %s queued", id < 0 ? -id : id, from.c_str(), who.person);
    answer(c, "Page queued as ID " + std::to_string(id < 0 ? -id : id) + "\n");
    finish(c, true);
    scheduleStart(0);
}

// Root and the operators are shown every waiting page; anyone else only
// the pages it sent, and how many wait in all.
void onSummary(QZdConn* c, const PageRequest& r) {
    const PageSender reader = verifiedSender(c, r.sender);
    int n = 0, all = 0;
    const bool ok = page_q_each(queue, [&](const PAGE_Q_ENTRY& e) {
        ++all;
        if (!senderSees(reader, e.from)) return;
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
    if (n == all)
        answer(c, "Pages queued: " + std::to_string(n) + "\n");
    else
        answer(c, "Pages queued: " + std::to_string(n) + " of yours, " + std::to_string(all) + " in all\n");
    finish(c, true);
}

void onStatus(QZdConn* c) {
    if (daemonPid > 0)
        answer(c, "Pager daemon zrpagerd: delivering (pid " + std::to_string(daemonPid) + ")\n");
    else if (!notStartedBecause.empty())
        answer(c, "Pager daemon zrpagerd: not started: " + notStartedBecause + "\n");
    else if (failuresInARow > 0)
        answer(c, "Pager daemon zrpagerd: failed (" + pagerExitReason(lastExit, defs.device) + "); started again in " +
                      std::to_string(restartBackoffMs / 1000) + " s, attempt " + std::to_string(failuresInARow + 1) +
                      " of " + std::to_string(kFailuresBeforeGivingUp) + "\n");
    else
        answer(c, "Pager daemon zrpagerd: idle (last exit status " + std::to_string(lastExit) + ")\n");
    answer(c, "Pages queued: " + std::to_string(waitingPages()) + "\n");
    finish(c, true);
}

void forgetSilent(uint64_t id) {
    for (auto i = rootSilent.begin(); i != rootSilent.end(); ++i)
        if (*i == id) {
            rootSilent.erase(i);
            return;
        }
}

void onMessage(QZdConn* c, const char* bytes, size_t len) {
    forgetSilent(qzdConnId(c));
    const PageRequest r = parsePageRequest(bytes, len);
    switch (r.kind) {
        case PageRequest::Page: onPage(c, r); break;
        case PageRequest::Summary: onSummary(c, r); break;
        case PageRequest::Status: onStatus(c); break;
        default: refuse(c, r.error); break;
    }
}

// Root's connections that have sent nothing yet are held to fewer than
// root's kept slots: a new one of root's closes the oldest such, unless
// its request is already waiting to be read.
void keepRootsSlots(QZdConn* c) {
    rootSilent.push_back(qzdConnId(c));
    size_t looked = 0;
    while (rootSilent.size() > static_cast<size_t>(kRootSilentMax) && looked < rootSilent.size()) {
        const uint64_t oldest = rootSilent[looked];
        QZdConn* o = qzdFindConn(oldest);
        int pending = 0;
        if (o != nullptr && o != c && ioctl(qzdFd(o), FIONREAD, &pending) == 0 && pending > 0) {
            ++looked;
            continue;
        }
        rootSilent.erase(rootSilent.begin() + static_cast<long>(looked));
        if (o != nullptr && o != c) {
            // One line a minute at most, with the count since the last.
            static time_t lastLine = 0;
            static int closed = 0;
            ++closed;
            if (time(nullptr) - lastLine >= 60) {
                qzdLog("closed %d idle connection(s) of root: root may hold %d without a request", closed,
                       kRootSilentMax);
                lastLine = time(nullptr);
                closed = 0;
            }
            qzdClose(o);
        }
    }
}

bool onAccept(QZdConn* c) {
    const QZdPeer& p = qzdPeer(c);
    if (p.userKnown && p.uid == 0) keepRootsSlots(c);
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
    d.signals = {SIGCHLD, SIGHUP};
    d.caps.maxConnections = kMaxConnections;
    d.caps.reservedForRoot = kKeptForRoot;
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

    queue = page_q_create(PAGE_Q_RECORD);
    fflush(stdout);
    if (queue == nullptr) return qzdFail("cannot attach the page queue, page_q_err " + std::to_string(page_q_err));

    QZdListener l;
    l.tag = 1;
    l.tcpPort = ntohs(static_cast<uint16_t>(QZwGetServicePort("zrpagerd", 8850)));
    l.bindAddress = stations.empty() ? "127.0.0.1" : "";
    l.framing = pageRequestLength;
    l.onAccept = onAccept;
    l.onMessage = onMessage;
    l.onClose = [](QZdConn* c) { forgetSilent(qzdConnId(c)); };
    if (qzdListen(l) < 0) return qzdFail(std::string("cannot listen on the service zrpagerd: ") + strerror(errno));
    qzdOnSignal(SIGCHLD, onChild);
    qzdOnSignal(SIGHUP, onHangUp);
    qzdOnStartupComplete([] {
        adoptDaemonOfAnEarlierFront();
        scheduleStart(0);
    });
    qzdOnExit([] {
        if (daemonPid > 0) {
            stoppingDaemon = true;
            kill(daemonPid, SIGTERM);
        }
        page_q_detach(queue);
    });
    return qzdRun();
}
