// The Java clients' server's port, held by the map program for the servers
// it starts when no process manager holds it for the program.
//
// Between one JQZwServer's end (a crash, a kill) and the start of the next,
// which the restart's back-off may put minutes later, the port is free, and
// any local user who binds it first keeps the next server from starting:
// the map has no Java server until that user lets go. So the program binds
// the port itself once, before it starts anything, and hands the listener to
// each JQZwServer it starts, as the map daemon hands on the one the manager
// holds for it. Clients that come meanwhile wait in its queue for the next
// server.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "appmgr/Command.h"
#include "qzpeers.h"

namespace {

// The server's stations, as it reads them: with none listed it listens on
// loopback alone, else on every address, and so is its port held.
const char* const kServerStations = "/usr/QZ/conf/JQZwServer.clients";
const int kDefaultPort = 7000;

int serverPort() {
    const servent* se = getservbyname("zrlibqzw", "tcp");
    return se ? ntohs(uint16_t(se->s_port)) : kDefaultPort;
}

}  // namespace

std::string Command::holdJavaServersPort() {
    if (heldSocketCount() > 0) return "";
    QZstationList stations;
    std::string why;
    const bool loopbackOnly = !stations.load(kServerStations, true, &why) || stations.empty();
    const int port = serverPort();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    const char* address = loopbackOnly ? "127.0.0.1" : "every address";
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        if (fd >= 0) close(fd);
        return "qzw: the Java clients' port " + std::to_string(port) + " on " + address +
               " cannot be held for JQZwServer: " + strerror(error) + "\n";
    }
    // Each server says it in its own log ("which the map program holds").
    keepHeldSocket(fd);
    return "";
}
