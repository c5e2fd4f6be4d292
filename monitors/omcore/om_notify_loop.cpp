/*
 * Accepts connections from the daemon loop, reads one message from each and passes the result on.
 * pending_ ties each waiting descriptor to its deadline timer.
 */
#include "om_notify_loop.h"

#include <poll.h>
#include <unistd.h>

void OmNotifyServer::start() {
    if (socket_.fd() < 0) return;
    watching_ = true;
    qzdWatch(socket_.fd(), POLLIN, [this](int, short) { acceptAll(); });
}

void OmNotifyServer::acceptAll() {
    for (int conn; (conn = socket_.acceptOne()) >= 0;) {
        // Accepted and closed rather than left queued, so the queue still drains.
        if (pending_.size() >= kMaxPending) {
            ::close(conn);
            continue;
        }
        pending_[conn] = qzdAfter(kDeadlineMs, [this, conn] {
            pending_.erase(conn);
            qzdUnwatch(conn);
            ::close(conn);
        });
        qzdWatch(conn, POLLIN, [this](int fd, short) { serve(fd); });
    }
}

void OmNotifyServer::serve(int conn) {
    auto it = pending_.find(conn);
    if (it != pending_.end()) {
        // A timer left running could later close an unrelated connection that had been given the
        // same descriptor number.
        qzdCancelTimer(it->second);
        pending_.erase(it);
    }
    qzdUnwatch(conn);
    int n = socket_.readudsock(conn);
    ::close(conn);
    onMessage_(n);
}

void OmNotifyServer::stop() {
    for (auto& kv : pending_) {
        qzdCancelTimer(kv.second);
        qzdUnwatch(kv.first);
        ::close(kv.first);
    }
    pending_.clear();
    // Needs the descriptor, so stop has to come before the socket's own close.
    if (watching_ && socket_.fd() >= 0) qzdUnwatch(socket_.fd());
    watching_ = false;
}
