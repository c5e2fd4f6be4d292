#include "gtmtrapfeed.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "qzdaemon.h"
#include "qzwevent.h"

namespace {

// The traps of one pass of the loop at most: a flood from trapd leaves room
// for the applications between passes, and the model's count (which the
// gate reads) catches up between them.
constexpr int kTrapsPerPass = 256;

// Whether the stream itself has ended or failed, as the kernel tells: a
// failed receive may also be a record not yet whole.
bool streamEnded(int fd) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

TrapFeed::TrapFeed(TMSDispatcherFather& d, int ms, TopoTrapGate* g, std::string state)
    : disp(d), pseudo(d.addPseudoSession()), retryMs(ms), gate(g), stateFile(std::move(state)) {}

TrapFeed::~TrapFeed() {
    if (retry != 0) qzdCancelTimer(retry);
    if (fd >= 0) qzdUnwatch(fd);
}

void TrapFeed::start() { open(); }

void TrapFeed::open() {
    retry = 0;
    GtmError(0, "");
    std::unique_ptr<TMSTranspTrapd> t(new TMSTranspTrapd);
    int sock = GtmGetError() == 0 ? t->getSocketId() : -1;
    if (sock < 0) {
        retry = qzdAfter(retryMs, [this] { open(); });
        return;
    }
    t->setGate(gate);
    std::string why;
    if (!stateFile.empty() && !t->resume(stateFile.c_str(), &why))
        qzdLog("topology traps from trapd: %s; taken from now", why.c_str());
    transport = std::move(t);
    fd = sock;
    qzdWatch(fd, POLLIN, [this](int, short) { onReadable(); });
    qzdLog("topology traps from trapd: subscribed");
}

void TrapFeed::drop() {
    qzdUnwatch(fd);
    fd = -1;
    transport.reset();
    qzdLog("topology traps from trapd: the stream failed; subscribing again every %d ms", retryMs);
    retry = qzdAfter(retryMs, [this] { open(); });
}

void TrapFeed::onReadable() {
    takeWaiting();
    if (!transport) return;
    transport->settle();
    noteMissed();
}

void TrapFeed::noteMissed() {
    const uint64_t m = transport->missed();
    if (m == 0) return;
    qzdLog("topology traps from trapd: its backlog no longer held %llu traps sent while the manager was away; "
           "they were not applied", static_cast<unsigned long long>(m));
    if (QZeReportMissed("dadi", m) != 0)
        qzdLog("topology traps from trapd: cannot tell the operator of the missed traps: %s", strerror(errno));
}

void TrapFeed::takeWaiting() {
    // What is waiting, up to a pass's share, then back to the loop (which
    // calls again while more waits); a failed receive ends the subscription
    // only when the stream has ended (a trap the conversion refused, or a
    // record not yet whole, leaves it).
    if (gate != nullptr) gate->startPass();
    for (int n = 0;; n++) {
        Entry* e = nullptr;
        GtmError(0, "");
        uint64_t before = transport->taken();
        gtmReturnCode rc = transport->recv7603Notif(e);
        if (e != nullptr) disp.deliverUpdate(e, pseudo);
        // A trap the gate refused gives no entry and no error either.
        if (rc == 0 && transport->taken() != before) {
            if (n + 1 >= kTrapsPerPass) return;
            continue;
        }
        if (rc != 0 && streamEnded(fd)) {
            drop();
            return;
        }
        if (rc != 0 && (static_cast<uint32_t>(rc) & 0x80000000u) && static_cast<uint32_t>(rc) != 0xC8000004u)
            qzdLog("topology traps from trapd: a trap refused (0x%08X)", static_cast<unsigned>(rc));
        return;
    }
}
