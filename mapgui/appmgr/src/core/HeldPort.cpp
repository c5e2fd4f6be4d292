// The Java clients' server's port, held by the map program for the servers
// it starts when no process manager holds it for the program.
//
// Between one JQZwServer's end (a crash, a kill) and the start of the next,
// which the restart's back-off may put minutes later, the port is free, and
// any local user who binds it first keeps the next server from starting:
// the map has no Java server until that user lets go. So the program binds
// the port itself as it starts its first server and hands the listener to
// each JQZwServer it starts, as the map daemon hands on the one the manager
// holds for it. Clients that come meanwhile wait in its queue for the next
// server.
//
// Another program may have the port then (another map's server, a user's
// listener): that is no fault of this map's command line, so it is said in
// the program's output when the port is tried, as a note. The port is tried
// again on a timer while no server runs (a server that runs bound the port
// itself, and a hold beside it would take its clients off it); once held,
// a server waiting for its restart starts at once.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "qzpeers.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/XTimer.h"

namespace {

// The server's stations, as it reads them: with none listed it listens on
// loopback alone, else on every address, and so is its port held.
const char* const kServerStations = "/usr/QZ/conf/JQZwServer.clients";
const int kDefaultPort = 7000;
// How often the port is tried while another program has it.
constexpr unsigned kRetrySeconds = 5;

bool holdsItself = false;     // no manager passed the port
bool saidTaken = false;       // the output says another program has it
TimerRecord* retry = nullptr;

int serverPort() {
    const servent* se = getservbyname("zrlibqzw", "tcp");
    return se ? ntohs(uint16_t(se->s_port)) : kDefaultPort;
}

// Binds and keeps the port; else the reason, with the port and address.
bool bindPort(std::string* where, int* error) {
    QZstationList stations;
    std::string why;
    const bool loopbackOnly = !stations.load(kServerStations, true, &why) || stations.empty();
    const int port = serverPort();
    *where = "port " + std::to_string(port) + " on " + (loopbackOnly ? "127.0.0.1" : "every address");
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    sa.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, SOMAXCONN) != 0) {
        *error = errno;
        if (fd >= 0) close(fd);
        return false;
    }
    // Each server says it in its own log ("which the map program holds").
    Command::keepHeldSocket(fd);
    return true;
}

// The registered commands that are the server, each once.
std::vector<Command*> serverCommands() {
    std::vector<Command*> out;
    AppManager* m = AppManager::appmgr;
    if (!m || !m->apps) return out;
    auto take = [&out](Command* c) {
        if (c && Command::takesHeldSockets(c->commandLine) && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    };
    AppListIter it(m->apps);
    for (App* app = it++; app; app = it++) {
        if (ActionList* actions = app->actions()) {
            ActionListIter ai(actions);
            for (Action* a = ai++; a; a = ai++) take(a->command);
        }
        take(app->command());
    }
    return out;
}

void armRetry();

// Tries the port. That another program has it is said once, and so is the
// port's being had after that.
bool hold() {
    std::string where;
    int error = 0;
    const bool had = bindPort(&where, &error);
    if (had && saidTaken)
        std::fprintf(stderr, "qzw: the Java clients' %s is free again and held for JQZwServer\n", where.c_str());
    else if (!had && !saidTaken)
        std::fprintf(stderr,
                     "qzw: note: another program has the Java clients' %s (%s); JQZwServer is started without it, "
                     "and the port is tried again every %u s while no server runs\n",
                     where.c_str(), strerror(error), kRetrySeconds);
    std::fflush(stderr);
    saidTaken = !had;
    return had;
}

void retryTimeout(XtPointer, XtIntervalId* id) {
    if (XTimer::xtimer && id) XTimer::xtimer->forget(*id);
    retry = nullptr;
    if (!holdsItself || Command::heldSocketCount() > 0) return;
    const std::vector<Command*> servers = serverCommands();
    for (Command* c : servers)
        if (c->isRunning()) {
            armRetry();
            return;
        }
    if (!hold()) {
        armRetry();
        return;
    }
    // A server waiting for its restart need not wait out its back-off.
    for (Command* c : servers)
        if (c->restartTimer && XTimer::xtimer) {
            XTimer::xtimer->remove(c->restartTimer);
            c->restartTimer = XTimer::xtimer->add(0, restartTimeout, c);
        }
}

void armRetry() {
    if (!retry && XTimer::xtimer) retry = XTimer::xtimer->add(kRetrySeconds, retryTimeout, nullptr);
}

}  // namespace

std::string Command::holdJavaServersPort() {
    holdsItself = heldSocketCount() == 0;
    return "";
}

void Command::holdJavaServersPortNow() {
    if (!holdsItself || heldSocketCount() > 0) return;
    if (!hold()) armRetry();
}
