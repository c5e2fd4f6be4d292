// The sender's proof of its principal, read from its own credential cache.
#include "senderproof.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "qzdaemon.h"
#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"

namespace senderproof {

namespace {

// In the child: whether the principal's cache of the calling user holds a
// master ticket that the server issued for that principal and that has not
// ended.
bool cacheProves(const std::string& principal, const std::string& asKey, long now) {
    zelta_ccache* cache = nullptr;
    if (zelta_fcc_resolve(0, &cache, nullptr, principal.c_str()) != 0) return false;
    zelta_creds master = {}, old = {};
    bool proven = false;
    if (zelta_fcc_open(cache) == 0 && zelta_fcc_retrieve_mcreds(cache, &master, &old) == 0 &&
        master.ticket_fields && master.ticket_fields->token.length) {
        unsigned char key[8];
        memcpy(key, asKey.data(), sizeof key);
        zelta_keyblock kb = {ZELTA_KEYTYPE_DES, 8, key};
        zelta_keyblock session = {0, 0, nullptr};
        zelta_timestamp ends = 0;
        const zelta_ticket* t = master.ticket_fields;
        zelta_principal wanted = nullptr;
        proven = zelta_parse_name(principal.c_str(), &wanted) == 0 &&
                 check_and_read_ticket(t, nullptr, t->third_party, nullptr, &kb, &session, &ends) == 0 &&
                 zelta_principal_compare(t->third_party, wanted) && static_cast<long>(ends) > now;
        xfree_princ(wanted);
        xfree_keyblock_contents(&session);
        explicit_bzero(key, sizeof key);
    }
    xfree_creds_contents(&master);
    xfree_creds_contents(&old);
    zelta_fcc_close(cache);
    zelta_fcc_free(cache);
    return proven;
}

// One check under way: the child, the pipe its verdict comes on, and the
// timer that gives up on it.
struct Pending {
    uid_t uid = 0;
    pid_t child = -1;
    int fd = -1;
    QZdTimerId timer = 0;
    std::function<void(bool)> done;
};

// Checks under way, in total and per user: each is a child process, so a
// user who floods the agent socket gets refusals, not a process per request.
const int kMaxChecks = 32;
const int kMaxChecksPerUser = 4;
int checks = 0;
std::map<uid_t, int> checksOf;

void finish(const std::shared_ptr<Pending>& p, bool proven) {
    if (p->fd < 0) return;   // already finished
    --checks;
    if (--checksOf[p->uid] <= 0) checksOf.erase(p->uid);
    qzdUnwatch(p->fd);
    qzdCancelTimer(p->timer);
    close(p->fd);
    p->fd = -1;
    kill(p->child, SIGKILL);
    while (waitpid(p->child, nullptr, 0) < 0 && errno == EINTR) {
    }
    auto done = std::move(p->done);
    done(proven);
}

}  // namespace

void checkServerTicket(uid_t uid, gid_t gid, const std::string& principal, const std::string& asKey, long now,
                       int timeoutMs, std::function<void(bool proven)> done) {
    // Only root can take another user's identity; anybody else can vouch
    // only for its own user.
    int result[2] = {-1, -1};
    if (principal.empty() || asKey.size() != 8 || (geteuid() != 0 && uid != geteuid()) ||
        checks >= kMaxChecks || checksOf[uid] >= kMaxChecksPerUser || pipe2(result, O_CLOEXEC) != 0) {
        if (checksOf[uid] == 0) checksOf.erase(uid);
        done(false);
        return;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(result[0]);
        close(result[1]);
        done(false);
        return;
    }
    if (child == 0) {
        close(result[0]);
        // Never dumpable or traceable by the user it becomes: it holds the
        // server's key.
        prctl(PR_SET_DUMPABLE, 0);
        if (geteuid() == 0 && uid != 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
            _exit(1);
        const char verdict = cacheProves(principal, asKey, now) ? 'y' : 'n';
        ssize_t ignored = write(result[1], &verdict, 1);
        (void)ignored;
        _exit(0);
    }
    close(result[1]);
    auto p = std::make_shared<Pending>();
    ++checks;
    ++checksOf[uid];
    p->uid = uid;
    p->child = child;
    p->fd = result[0];
    p->done = std::move(done);
    p->timer = qzdAfter(timeoutMs, [p] { finish(p, false); });
    qzdWatch(p->fd, POLLIN, [p](int fd, short) {
        char verdict = 'n';
        if (read(fd, &verdict, 1) != 1) verdict = 'n';
        finish(p, verdict == 'y');
    });
}

}  // namespace senderproof
