// zrsecd: the security daemon. Answers the security library's requests on
// the UNIX-domain socket /usr/QZ/sockets/ZRSEC.s (programs of this station)
// and on the TCP service "zrsecd" (client stations). Each request goes to the
// handler of its type in libzrsec's handler table; the daemon keeps one
// connection entry per client channel and drops it when the channel closes.
//
// It runs on the station's daemon skeleton: a request is handed over only
// once it is whole, so a peer that sends part of one (or nothing) holds only
// its own connection, and the handlers never wait for a peer of this daemon
// (a context exchange goes one token per request). The peer's identity is
// the kernel's, noted for the handlers at the first request. A connection
// that has set a context up stays as long as its program; one that has not
// is closed when it idles. Its own calls to a client station's daemon (a
// forced log-off, an administrator's message, the login-time warnings) run
// in processes of their own, whose status the loop picks up.
//
// ZRSECD_CLIENTD_TIMEOUT in the environment sets how many seconds it waits
// for each message of a client station's daemon (120 by default);
// ZRSECD_REFUSAL_INTERVAL the seconds over which the refusals of peers
// without a context are counted into one audit record (300 by default);
// ZRSECD_LOCK_TIMEOUT the seconds an administrator's update lock, which
// refuses every log-on, may be held before the daemon lets it go (600 by
// default; it goes at once when its holder's connection closes).
//
// The TCP service listens on loopback alone unless client stations
// (/usr/QZ/conf/zrsecd.clients) or distribution servers are listed, and
// takes only those from the network. A loopback peer is the user that owns
// its socket, whatever account its requests name.
//
// Usage: zrsecd [-V] [-k]
//   -V  verbose: trace and log lines also on standard error
//   -k  install the daemons' keys from the installation's seeds and exit
//       (the install step runs this; the daemon does the same at start)
#include <arpa/inet.h>
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "qzdaemon.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

// How long a connection without a context may stay silent.
const int kIdleWithoutContextMs = 60000;
// Connections from one client station at once (a local user gets the
// skeleton's share).
const int kProgramsPerClientStation = 128;

// The handlers' channel of a connection, by the connection's id.
struct Served {
    int channelId = -1;
};

ZRSPeer peerOf(const QZdConn* c) {
    const QZdPeer& who = qzdPeer(c);
    ZRSPeer p;
    p.local = who.kind == QZdPeerKind::Unix;
    // The skeleton asked the kernel at accept: SO_PEERCRED on the socket,
    // the socket table's owner for loopback TCP.
    p.userKnown = who.userKnown;
    p.uid = who.uid;
    p.trusted = who.trusted;
    if (p.local) {
        p.gid = who.gid;
        p.pid = who.pid;
    } else {
        p.address = who.host;
        p.loopback = who.loopback;
    }
    return p;
}

// The channel has closed (by the peer, a deadline or a handler): its
// entry, its exchange and the context in it go at once, before the
// channel's descriptor can be used again for another client.
void onClose(QZdConn* c) {
    Served* s = static_cast<Served*>(qzdUserData(c));
    if (!s) return;
    if (s->channelId >= 0) {
        zrsd_channelClosed(s->channelId);
        zrsd_lockChannelClosed(s->channelId);
        zrs_deleteConnectxns(PROCESS_KILLED_t, nullptr, nullptr, s->channelId);
        zrsd_forgetPeer(s->channelId);
    }
    qzdSetUserData(c, nullptr);
    delete s;
}

void onRequest(QZdConn* c, const char* bytes, size_t length) {
    _APiMsg msg;
    if (qzdDecodeMsg(bytes, length, msg) < 0) {
        qzdClose(c);
        return;
    }
    Served* s = static_cast<Served*>(qzdUserData(c));
    _MsgChannel* ch = qzdReplyChannel(c);
    if (!s || !ch) {
        qzdClose(c);
        return;
    }
    if (s->channelId < 0) {
        s->channelId = ch->id();
        zrsd_notePeer(s->channelId, peerOf(c));
    }
    zrsd_dispatch(ch, &msg);
    if (ch->id() < 0) {
        // The handler shut the channel: what it sent still leaves.
        qzdCloseAfterOutput(c);
        return;
    }
    // A program with a context keeps its connection for its life.
    if (zrs_getClientHandle(ch) != GSS_C_NO_CONTEXT) qzdSetIdleDeadline(c, 0);
}

// Connections refused at accept, told in the log once in a while: whoever
// is refused can come again at once.
void noteRefusedConnection(const QZdPeer& who, const char* why) {
    static time_t last = 0;
    static long held = 0;
    const time_t now = time(nullptr);
    if (last && now - last < 10) {
        ++held;
        return;
    }
    if (held) qzdLog("%ld more connections refused", held);
    held = 0;
    last = now;
    qzdLog("%s: %s; refused", who.describe().c_str(), why);
}

bool onAccept(QZdConn* c) {
    const QZdPeer& who = qzdPeer(c);
    if (who.kind == QZdPeerKind::Tcp) {
        // A program of this station is its user, whose account the kernel
        // must name: a session is never taken in a name the peer gives.
        if (who.loopback && !who.userKnown) {
            noteRefusedConnection(who, "a local peer whose user cannot be told");
            return false;
        }
        if (!who.loopback && !zrsd_networkPeerAdmitted(reinterpret_cast<const sockaddr*>(&who.address))) {
            noteRefusedConnection(who, "neither a client station of " ZRS_CLIENT_STATIONS " nor a distribution server");
            return false;
        }
    }
    qzdSetUserData(c, new Served);
    return true;
}

void reapChildren(int) {
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
}

// The timer of timed warnings and forced log-offs, and of the counts of
// refusals, and the deadline of the update lock.
void checkWakeUp() {
    zrsd_reportRefusals();
    zrsd_checkLockDeadline();
    if (!sec_context) return;
    const time_t wake = sec_context->getWakeUpTime();
    if (wake <= 0 || time(nullptr) < wake) return;
    sec_context->setWakeUpTime(0);
    zrsd_runTimerHook(time(nullptr));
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

// A number of seconds from 1 to max out of the environment variable, into
// value; without the variable value keeps its default. False (logged) for
// anything else: the daemon does not start on a setting it cannot follow.
bool secondsSetting(const char* name, long max, int& value) {
    const char* t = getenv(name);
    if (!t) return true;
    char* end = nullptr;
    const long seconds = strtol(t, &end, 10);
    if (end == t || *end || seconds < 1 || seconds > max) {
        qzdFail(std::string(name) + " is not a number of seconds from 1 to " + std::to_string(max) + ": " + t);
        return false;
    }
    value = static_cast<int>(seconds);
    return true;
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

    QZdDescription d;
    d.name = "zrsecd";
    d.pidFile = "zrsecd.pid";  // where a new process manager finds it running
    d.signals = {SIGCHLD};
    d.caps.idleDeadlineMs = kIdleWithoutContextMs;
    if (qzdInit(d) < 0) return 1;

    zruser_list = new TemplateList<ZRUser>;
    if (!_theGroupsList) _theGroupsList = new GList<theGroupsStr>;
    zrs_createConnectxnTable();
    sec_context = new ZRSContext(SERVER_t);
    if (sec_context->get_sec_level() == ZRS_SEC_OFF) {
        secTraceMsg(1, 0, "zrsecd: Security is OFF, NO Credentials acquired\n");
    } else {
        const int rc = zrs_installDaemonCredentials();
        if (rc)
            return qzdFail("security is on but the daemon's credentials are not usable: " +
                           std::string(zrs_SecErrMsg(rc)) + " (" + std::to_string(rc) + ")");
    }
    // A lock that wrong passwords put on a user outlives the daemon's run,
    // and so does a session within its user's permitted time: a restart of
    // the station ends nobody's work. The daemon's start time names the run
    // the kept sessions' login caches were written in.
    zrsd_loadFailedLogins();
    zrsec_startTime = time(nullptr);
    if (sec_context->get_sec_level() != ZRS_SEC_OFF) {
        const int kept = zrsd_resumeSessions(zrsec_startTime);
        if (kept) qzdLog("%d session%s of the earlier run kept", kept, kept == 1 ? "" : "s");
    }
    zrsd_registerCoreHandlers();
    if (!secondsSetting("ZRSECD_CLIENTD_TIMEOUT", 3600, zrsd_clientdTimeout) ||
        !secondsSetting("ZRSECD_REFUSAL_INTERVAL", 86400, zrsd_refusalInterval) ||
        !secondsSetting("ZRSECD_LOCK_TIMEOUT", 86400, zrsd_lockDeadlineSeconds))
        return 1;
    zrsd_runClientdCallsAside(true);

    QZdListener local;
    local.unixPath = ZRS_SEC_SOCKET;
    // Every program of the station asks the daemon, whoever runs it.
    local.mode = 0666;
    local.zrotFrames = true;
    local.framing = qzdFrameChannelMsg;
    local.onAccept = onAccept;
    local.onMessage = onRequest;
    local.onClose = onClose;
    if (qzdListen(local) < 0) return qzdFail(std::string("cannot listen on ") + ZRS_SEC_SOCKET + ": " + strerror(errno));
    QZdListener remote = local;
    remote.unixPath.clear();
    // A client station is one address for all of its users' programs.
    remote.maxPerPeer = kProgramsPerClientStation;
    remote.tcpPort = ntohs(static_cast<uint16_t>(QZwGetServicePort(ZRS_SEC_SERVICE, ZRS_SEC_PORT_DEFAULT)));
    // Only stations the administrator named have a reason to come from the
    // network; without one the service is this station's alone.
    zrsd_loadNetworkPeers();
    const bool network = zrsd_anyNetworkPeer();
    const std::vector<std::string> addresses = network ? std::vector<std::string>{""} : zrsd_loopbackAddresses();
    std::string bound;
    for (const std::string& address : addresses) {
        remote.bindAddress = address;
        if (qzdListen(remote) < 0)
            return qzdFail("cannot listen on the TCP service zrsecd at " + (address.empty() ? "*" : address) + ": " +
                           strerror(errno));
        bound += (bound.empty() ? "" : " ") + address;
    }
    if (network)
        qzdLog("TCP service on every address, for the stations of %s and %s", ZRS_CLIENT_STATIONS, ZRS_DISTRIB_PEERS);
    else
        qzdLog("TCP service on %s alone: %s and %s list no station", bound.c_str(), ZRS_CLIENT_STATIONS,
               ZRS_DISTRIB_PEERS);

    qzdOnSignal(SIGCHLD, reapChildren);
    qzdEvery(1000, checkWakeUp);
    qzdOnExit([] {
        // The sessions as they stand go into their file once more: they are
        // taken again at the next start.
        zrsd_saveSessions();
        // What was counted and not yet told goes into the trail.
        zrsd_reportRefusals(true);
        zrsd_runClientdCallsAside(false);
        zrs_destroyConnectxnTable();
        zrs_releaseCredentials();
        zrsd_endAllSessions();
        // The trail's bookkeeping (its current file and size, its archives)
        // outlives the run: without it the next start takes the file it
        // finds for a stranger's and moves it aside.
        if (sec_context) zrs_saveAuditInfoX(sec_context);
        delete zruser_list;
        zruser_list = nullptr;
        delete sec_context;
        sec_context = nullptr;
    });
    return qzdRun();
}
