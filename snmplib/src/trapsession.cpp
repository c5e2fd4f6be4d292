// Trap sessions: a session whose socket is a stream from the trap daemon,
// which forwards every trap it receives to each program connected to it.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "qzsnmp_api.h"
#include "qzsnmp_trapstream.h"
#include "qzsnmp_util.h"

namespace {

// On a client station the trap daemon runs on the management server and is
// reached by TCP; the service has no built-in port.
int connectClientStream() {
    const char* server = getServerName();
    hostent* h = server ? gethostbyname(server) : nullptr;
    servent* sv = getservbyname(QZ_TRAPD_CLIENT_SERVICE, "tcp");
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0] || !sv) {
        QZsnmpErrno = QZSNMPERR_BAD_HOST;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        QZsnmpErrno = QZSNMPERR_SOCKET;
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    memcpy(&to.sin_addr, h->h_addr_list[0], 4);
    to.sin_port = static_cast<in_port_t>(sv->s_port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        QZsnmpErrno = QZSNMPERR_CONNECT;
        return -1;
    }
    return fd;
}

int connectLocalStream() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        QZsnmpErrno = QZSNMPERR_SOCKET;
        return -1;
    }
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    strncpy(sa.sun_path, QZ_TRAPD_SOCKET, sizeof sa.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        QZsnmpErrno = QZSNMPERR_CONNECT;
        return -1;
    }
    return fd;
}

}  // namespace

QZsnmpSession* QZsnmpTrapOpen(QZsnmpCallback callback, void* callback_data) {
    QZsnmpSession* s = QZsnmpOpen(nullptr, "127.0.0.1", -1, -1, 0xFFFF, 0xFFFF, callback, callback_data);
    if (!s) return nullptr;
    QZsnmpInternalSession* isp = QZsnmpFindInternal(s);
    close(s->sock_fd);
    s->sock_fd = -1;
    s->session_flags = QZSNMP_SESS_TRAPS;
    int fd = isCnode() ? connectClientStream() : connectLocalStream();
    if (fd < 0) {
        int code = QZsnmpErrno;
        QZsnmpClose(s);
        QZsnmpErrno = code;
        return nullptr;
    }
    s->sock_fd = fd;
    isp->flags = QZSNMP_INT_TRAPSTREAM | QZSNMP_INT_CONNECTED;
    return s;
}

bool QZsnmpTrapSender(QZsnmpSession* session, sockaddr_in* from) {
    QZsnmpInternalSession* isp = session ? QZsnmpFindInternal(session) : nullptr;
    if (!isp || !(isp->flags & QZSNMP_INT_TRAPSTREAM) || !from) return false;
    // An event carries its channel's source number and the kernel's process
    // id; a trap from the network its address and no process.
    if (isp->lastTrapPid == 0 && isp->lastTrapSrc == 0) return false;
    *from = sockaddr_in{};
    from->sin_family = AF_INET;
    from->sin_addr.s_addr = isp->lastTrapPid != 0 ? htonl(INADDR_LOOPBACK) : isp->lastTrapSrc;
    return true;
}
