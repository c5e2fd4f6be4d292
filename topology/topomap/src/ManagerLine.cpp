#include "ManagerLine.h"

#include <errno.h>
#include <sys/socket.h>
#include <sysexits.h>

#include <cstdio>
#include <cstdlib>

#include "qzwapi.h"
#include "topm_clnt.h"
#include "zrotphone.h"

namespace {

void lineReadable(int fd, void*) {
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // The end of the line, a failed line, or words the daemon never sends
    // unasked: nothing can be kept in step over it.
    managerGone();
}

int requestFailed(TopoHandle, void*) { managerGone(); }

}  // namespace

void managerGone() {
    fputs("topomap: the topology daemon is gone\n", stderr);
    QZwDone();
    exit(EX_TEMPFAIL);
}

int watchManagerLine(TopoHandle th) {
    auto* p = th ? static_cast<clntPriv_struct*>(th->priv) : nullptr;
    if (p == nullptr || p->line == nullptr) return -1;
    setClntErrorHandler(th, requestFailed, nullptr);
    return QZwAddInput(p->line->id(), QZwInputReadable, lineReadable, nullptr) > 0 ? 0 : -1;
}
