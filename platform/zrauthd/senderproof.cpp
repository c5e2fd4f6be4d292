// The sender's proof of its principal, read from its own credential cache.
#include "senderproof.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"

namespace senderproof {

namespace {

std::string nameOf(zelta_principal p) {
    char* text = nullptr;
    if (!p || zelta_unparse_name(p, &text) != 0) return "";
    std::string s = text;
    free(text);
    return s;
}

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
        proven = check_and_read_ticket(t, nullptr, t->third_party, nullptr, &kb, &session, &ends) == 0 &&
                 nameOf(t->third_party) == principal && static_cast<long>(ends) > now;
        xfree_keyblock_contents(&session);
        explicit_bzero(key, sizeof key);
    }
    xfree_creds_contents(&master);
    xfree_creds_contents(&old);
    zelta_fcc_close(cache);
    zelta_fcc_free(cache);
    return proven;
}

long monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

bool holdsServerTicket(uid_t uid, gid_t gid, const std::string& principal, const std::string& asKey,
                       long now, int timeoutMs) {
    if (principal.empty() || asKey.size() != 8) return false;
    // Only root can take another user's identity; anybody else can vouch
    // only for its own user.
    if (geteuid() != 0 && uid != geteuid()) return false;
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(result[0]);
        close(result[1]);
        return false;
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
    char verdict = 'n';
    const long deadline = monotonicMs() + timeoutMs;
    for (;;) {
        const long left = deadline - monotonicMs();
        if (left <= 0) break;
        pollfd p = {result[0], POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && read(result[0], &verdict, 1) != 1) verdict = 'n';
        break;
    }
    close(result[0]);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return verdict == 'y';
}

}  // namespace senderproof
