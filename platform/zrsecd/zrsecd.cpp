// zrsecd: the security daemon. Answers the security library's requests on
// the UNIX-domain socket /usr/QZ/sockets/ZRSEC.s (programs of this station)
// and on the TCP service "zrsecd" (client stations). Each request goes to the
// handler of its type in libzrsec's handler table; the daemon keeps one
// connection entry per client channel and drops it when the channel closes.
//
// Single-threaded: one poll loop over the two listening sockets, every
// client channel and the process manager's link. A handler that waits for a
// peer (the token exchange of a context) blocks the loop for that time, so
// every client channel has a receive and send time-out: a client that stops
// half way through a message loses its channel instead of stalling the
// daemon.
//
// Usage: zrsecd [-V] [-k]
//   -V  verbose: trace and log lines also on standard error
//   -k  install the daemons' keys from the installation's seeds and exit
//       (the install step runs this; the daemon does the same at start)
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "qzs.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

// How long one message may take to arrive or leave once it has begun.
const int kChannelTimeoutSeconds = 10;
// Messages served from one channel before the others get their turn.
const int kMessagesPerTurn = 16;

volatile sig_atomic_t stopping = 0;
volatile sig_atomic_t childEnded = 0;

void onStop(int) { stopping = 1; }
void onChild(int) { childEnded = 1; }

struct Client {
    std::unique_ptr<_MsgChannel> ch;
    int fd = -1;   // the id the connection table knows the channel by
};
std::vector<std::unique_ptr<Client>> clients;

// The channel has closed (by the peer, a failed read or send, or a
// handler): its entry and the context in it go at once, before the
// descriptor's number can be reused for another client.
void onChannelShutdown(void* data) {
    Client* c = static_cast<Client*>(data);
    if (c->fd >= 0) {
        zrsd_channelClosed(c->fd);
        zrs_deleteConnectxns(PROCESS_KILLED_t, nullptr, nullptr, c->fd);
    }
    c->fd = -1;
}

void reapChildren() {
    childEnded = 0;
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

void setTimeouts(int fd) {
    timeval tv{};
    tv.tv_sec = kChannelTimeoutSeconds;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void acceptAll(_MsgChannel& listener) {
    while (_MsgChannel* ch = listener.answer()) {
        auto c = std::make_unique<Client>();
        c->ch.reset(ch);
        c->fd = ch->id();
        // Context tokens and sealed requests never go into a trace dump.
        ch->setTraceAllowed(0);
        setTimeouts(c->fd);
        ch->onShutdown(onChannelShutdown, c.get());
        clients.push_back(std::move(c));
    }
}

void serve(Client& c) {
    for (int i = 0; i < kMessagesPerTurn && c.ch->id() >= 0; ++i) {
        _APiMsg msg;
        if (msg.receive(c.ch.get()) < 0) {
            // End of the connection, or a message that does not decode.
            c.ch->shutdown();
            return;
        }
        zrsd_dispatch(c.ch.get(), &msg);
        if (c.ch->id() < 0 || !c.ch->isDataAvailable()) return;
    }
}

// Installs the daemons' keys (two-party protocol) without serving: 0 or 1.
int installKeysOnly() {
    authproto = zrs_retrieveAuthProtocol();
    if (authproto == NOPP) {
        fprintf(stderr, "zrsecd: the authentication protocol could not be determined\n");
        return 1;
    }
    if (authproto != TWOPP) return 0;   // three-party: the engine's own logins
    unsigned char key[8];
    int rc = zrs_deriveSeedKey(ZRS_SERVICE_SEED_FILE, key);
    if (rc == 0) rc = install_key_credential("zrsecd", key, 1, 2);
    explicit_bzero(key, sizeof key);
    if (rc != 0) {
        fprintf(stderr, "zrsecd: the daemons' keys could not be installed\n");
        return 1;
    }
    return 0;
}

void usage() {
    fprintf(stderr, "usage: zrsecd [-V] [-k]\n");
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    bool keysOnly = false;
    int opt;
    while ((opt = getopt(argc, argv, "Vk")) != -1) {
        if (opt == 'V')
            security_verbose = 1;
        else if (opt == 'k')
            keysOnly = true;
        else
            usage();
    }
    if (optind != argc) usage();
    umask(077);
    if (keysOnly) return installKeysOnly();

    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = onChild;
    sa.sa_flags = SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);

    int pmFd = -1;
    bool managed = QZsInit(&pmFd) == 0;
    auto fail = [&](const std::string& why) {
        fprintf(stderr, "zrsecd: %s\n", why.c_str());
        if (managed) QZsInitComplete(FAILURE, ("zrsecd: " + why).c_str());
        return 1;
    };

    zrsec_startTime = time(nullptr);
    zruser_list = new TemplateList<ZRUser>;
    if (!_theGroupsList) _theGroupsList = new GList<theGroupsStr>;
    zrs_createConnectxnTable();
    sec_context = new ZRSContext(SERVER_t);
    if (sec_context->get_sec_level() == ZRS_SEC_OFF) {
        secTraceMsg(1, 0, "zrsecd: Security is OFF, NO Credentials acquired\n");
    } else {
        const int rc = zrs_installDaemonCredentials();
        if (rc) return fail("security is on but the daemon's credentials are not usable: " +
                            std::string(zrs_SecErrMsg(rc)) + " (" + std::to_string(rc) + ")");
    }
    zrsd_registerCoreHandlers();

    _MsgChannel local;
    _MsgChannel remote;
    if (local.advertise(ZRS_SEC_SOCKET, 64) < 0)
        return fail(std::string("cannot listen on ") + ZRS_SEC_SOCKET + ": " + strerror(errno));
    // Every program of the station asks the daemon, whoever runs it.
    chmod(ZRS_SEC_SOCKET, 0666);
    const int port = QZwGetServicePort(ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT);
    if (remote.advertise(port, 64) < 0)
        return fail("cannot listen on the TCP service zrsecd: " + std::string(strerror(errno)));
    if (managed) QZsInitComplete(SUCCESS, "zrsecd ready");

    while (!stopping) {
        if (childEnded) reapChildren();
        std::vector<pollfd> fds;
        fds.push_back({local.id(), POLLIN, 0});
        fds.push_back({remote.id(), POLLIN, 0});
        fds.push_back({managed ? pmFd : -1, POLLIN, 0});
        for (auto& c : clients) fds.push_back({c->ch->id(), POLLIN, 0});
        int waitMs = -1;
        const time_t wake = sec_context ? sec_context->getWakeUpTime() : 0;
        if (wake > 0) {
            const time_t now = time(nullptr);
            waitMs = wake > now ? static_cast<int>(std::min<time_t>(wake - now, 3600) * 1000) : 0;
        }
        const int n = poll(fds.data(), fds.size(), waitMs);
        if (n < 0 && errno != EINTR) break;
        if (sec_context && sec_context->getWakeUpTime() > 0 && time(nullptr) >= sec_context->getWakeUpTime()) {
            sec_context->setWakeUpTime(0);
            zrsd_runTimerHook(time(nullptr));
        }
        if (n <= 0) continue;
        if (fds[2].revents) {
            QZsPMDCommand cmd{};
            if (QZsReceive(&cmd) < 0) {
                managed = false;   // the manager is gone; carry on alone
            } else if (cmd.code == EXIT) {
                stopping = 1;
            } else if (cmd.code == PAUSE) {
                QZsInitComplete(PAUSE_DONE, "Pause done");
            } else if (cmd.code == RESUME) {
                QZsInitComplete(SUCCESS, "Resume done");
            }
        }
        const size_t existing = clients.size();
        for (size_t i = 0; i < existing; ++i) {
            if (!(fds[i + 3].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (clients[i]->ch->id() >= 0) serve(*clients[i]);
        }
        if (fds[0].revents & POLLIN) acceptAll(local);
        if (fds[1].revents & POLLIN) acceptAll(remote);
        for (auto it = clients.begin(); it != clients.end();) {
            if ((*it)->ch->id() < 0) {
                onChannelShutdown(it->get());
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : clients) c->ch->shutdown();
    clients.clear();
    zrs_destroyConnectxnTable();
    zrs_releaseCredentials();
    local.shutdown();
    remote.shutdown();
    zrsd_endAllSessions();
    delete zruser_list;
    zruser_list = nullptr;
    delete sec_context;
    sec_context = nullptr;
    if (managed) QZsDone("zrsecd done");
    return 0;
}
