// The library's handler table in a forked daemon.
#include "sechandlers.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "secpeer.h"
#include "zrsdaemon.h"

namespace secpeer {

// The daemon's process from its start on; never returns.
[[noreturn]] static void serveHandlers(const HandlerDaemon& d, int ready) {
    if (d.prepare && !d.prepare()) _exit(5);
    sec_context = new ZRSContext(SERVER_t);
    if (d.distributionServer) sec_context->setDistributionServerFlag(1);
    authproto = zrs_retrieveAuthProtocol();
    if (zrs_acquireCredentials() != 0) _exit(3);
    zruser_list = new TemplateList<ZRUser>;
    for (const ZRSLogInfo& s : d.sessions) {
        ZRUser* u = new ZRUser(s.zrlogin);
        u->setLoginValues(s);
        zruser_list->insert(u);
    }
    zrs_createConnectxnTable();
    zrsd_registerCoreHandlers();
    _MsgChannel listener;
    // An earlier stand-in ended without its destructors: its path is
    // cleared as the daemon's start-up clears it.
    if (!d.port) unlink(ZRS_SEC_SOCKET);
    if ((d.port ? listener.advertise(htons(d.port), 4) : listener.advertise(ZRS_SEC_SOCKET, 4)) < 0) _exit(2);
    if (!d.port && d.socketMode) chmod(ZRS_SEC_SOCKET, d.socketMode);
    // The parent hears only now, after the socket listens and has its mode, so a client started
    // once the pid is returned can connect at once.
    listening(ready);
    std::vector<_MsgChannel*> open;
    for (int ended = 0; ended < d.connections;) {
        // Slot 0 is the listener and slot i belongs to open[i - 1]. A connection answered in this
        // round goes to the end of open, past the slots of fds, and is looked at in the next
        // round.
        std::vector<pollfd> fds = {{listener.id(), POLLIN, 0}};
        for (_MsgChannel* c : open) fds.push_back({c->id(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 30000) <= 0) _exit(4);
        if (fds[0].revents & POLLIN) {
            if (_MsgChannel* c = listener.answer()) open.push_back(c);
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            _MsgChannel* c = open[i - 1];
            // The descriptor is kept from before the dispatch, because a handler may shut the
            // channel, after which id() is negative while the clean-up below still needs the
            // number.
            const int fd = c->id();
            _APiMsg m;
            const bool received = m.receive(c) >= 0;
            if (received) {
                const int type = m.id();
                zrsd_dispatch(c, &m);
                if (d.served) d.served(fd, type);
            }
            if (!received || c->id() < 0) {
                zrsd_channelClosed(fd);
                zrs_deleteConnectxns(PROCESS_KILLED_t, nullptr, nullptr, fd);
                c->shutdown();
                ++ended;
            }
        }
        // Closed channels are removed after the loop above, which pairs fds with open by index.
        // Going from the end keeps the indexes still to be visited valid: erasing entry 2 of 0..3
        // moves entry 3, which was already looked at.
        for (size_t i = open.size(); i-- > 0;)
            if (open[i]->id() < 0) {
                delete open[i];
                open.erase(open.begin() + static_cast<long>(i));
            }
    }
    _exit(d.finish ? d.finish() : 0);
}

pid_t startHandlerDaemon(const HandlerDaemon& d) {
    return startListener([&d](int ready) { serveHandlers(d, ready); });
}

}  // namespace secpeer
