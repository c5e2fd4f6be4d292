#include "gtmtrapfeed.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "qzdaemon.h"

namespace {

// Whether the stream itself has ended or failed, as the kernel tells: a
// failed receive may also be a record not yet whole.
bool streamEnded(int fd) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

TrapFeed::TrapFeed(TMSDispatcherFather& d, int ms) : disp(d), pseudo(d.addPseudoSession()), retryMs(ms) {}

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
    // Everything waiting, then back to the loop; a failed receive ends the
    // subscription only when the stream has ended (a refused trap, or a
    // record not yet whole, leaves it: the loop calls again).
    for (;;) {
        Entry* e = nullptr;
        GtmError(0, "");
        gtmReturnCode rc = transport->recv7603Notif(e);
        if (e != nullptr) {
            disp.deliverUpdate(e, pseudo);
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
