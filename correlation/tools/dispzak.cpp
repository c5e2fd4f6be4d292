// dispzak: a map application that shows the event console's latest events
// for the nodes selected on a map. For each node it takes the address of the
// first interface (a vertex's IPv4 address, or the node's own, when it has
// none), asks the console's dump command for the events from those origins,
// and shows the result in the application monitor's window.
//
// The result file is this process's own, in a directory only it can enter,
// so operators never share one and a link planted by someone else is never
// written through; the log is the station group's alone.
//
// The program lives as long as what it shows: once the last of its windows
// has closed it leaves the map session (and with it the object database),
// and the map program starts it again for the next query. The map
// session's end takes its windows with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <string>
#include <vector>

#include "common/program_run.h"
#include "common/zak_query.h"
#include "qzcat.h"
#include "qzsafefile.h"
#include "qzwapi.h"

QZ_DEFINE_MSG_CATALOG(_zipkMsg, "zipk.cat", Program)

namespace {

const char kLog[] = "/usr/QZ/log/dispzak.log";
std::string progname;
int numEvents = 10;
std::string serverName;
QZwMapInfo* map = nullptr;
std::string resultDir;
std::string ZAK_OUT_FILE;
// The application monitor's windows that show results, each a child of
// this process.
std::vector<pid_t> windows;
// Written to by the SIGCHLD handler, read in the map session's loop.
int childEndedFd[2] = {-1, -1};

void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

void logMessage(const char* format, ...) {
    char stamp[100];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%x %X ", &local);
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line = stamp;
    if (n > 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        line.append(text.data(), static_cast<size_t>(n));
    }
    va_end(again);
    if (line.empty() || line.back() != '\n') line += '\n';
    // One log for every operator who runs the program: the station's
    // shared log, which the group qz appends to whoever made it.
    std::string found;
    int fd = QZopenSharedLog(kLog, &found);
    if (!found.empty()) std::fprintf(stderr, "%s: %s\n", progname.c_str(), found.c_str());
    if (fd < 0) {
        std::fprintf(stderr, "%s: Could not open \"%s\": %s.\n", progname.c_str(), kLog, std::strerror(errno));
        return;
    }
    ssize_t written = write(fd, line.data(), line.size());
    if (written <= 0)
        std::fprintf(stderr, "%s: write to \"%s\" returned %d: %s.\n", progname.c_str(), kLog,
                     static_cast<int>(written), std::strerror(errno));
    close(fd);
}

void showMessage(const std::string& text) {
    std::vector<std::string> argv = {"/usr/QZ/bin/qzxnote"};
    for (std::string& w : splitWords(progname + ": " + text)) argv.push_back(w);
    runProgram(argv);
}

// Shows and logs a start-up failure and ends.
[[noreturn]] void startFailed(int number, const char* text, bool done) {
    const char* format = _zipkMsg(1, number, text);
    const char* reason = QZwErrorMsg(QZwError());
    int n = std::snprintf(nullptr, 0, format, reason);
    // A string's buffer always holds its terminator, so the compiler sees a
    // destination that is never null, as it cannot for a vector's.
    std::string line(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(&line[0], line.size() + 1, format, reason);
    showMessage(line.c_str());
    logMessage("%s", line.c_str());
    if (done) QZwDone();
    std::exit(1);
}

// The "IP Address" of the object of that selection name, or "".
std::string ipAddressBySelectionName(const std::string& name) {
    QZwFieldId sel = QZwDbFieldNameToFieldId("Selection Name");
    QZwFieldId ip = QZwDbFieldNameToFieldId("IP Address");
    if (!sel || !ip) return "";
    QZwObjectId object = QZwDbNameToObjectId(sel, name.c_str());
    if (!object) return "";
    char* value = QZwDbGetFieldStringValue(object, ip);
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

// The selection name of the node's first interface, or "".
std::string interfaceSelectionName(const std::string& host) {
    QZwFieldId sel = QZwDbFieldNameToFieldId("Selection Name");
    QZwFieldId list = QZwDbFieldNameToFieldId("TopM Interface List");
    if (!sel || !list) return "";
    QZwObjectId node = QZwDbNameToObjectId(sel, host.c_str());
    if (!node) return "";
    QZwFieldValue* value = QZwDbGetFieldValue(node, list);
    if (!value) return "";
    std::string first;
    bool any = value->is_list && value->un.list_val && value->un.list_val->count > 0;
    if (any && value->un.list_val->list[0].un.string_val) first = value->un.list_val->list[0].un.string_val;
    QZwDbFreeFieldValue(value);
    return any ? zakInterfaceName(host, first) : "";
}

std::string hostToOriginAddress(const std::string& host) {
    if (host.empty()) return "";
    std::string name = interfaceSelectionName(host);
    return name.empty() ? "" : ipAddressBySelectionName(name);
}

// The object's own "IP Address", or "".
std::string objectIpAddress(QZwObjectId object) {
    QZwFieldId ip = QZwDbFieldNameToFieldId("IP Address");
    if (!ip) return "";
    char* value = QZwDbGetFieldStringValue(object, ip);
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

// A vertex's addresses on its protocols ("XXMAP Protocol List", then each
// protocol's "<protocol> Address"), in the list's order.
std::vector<std::string> vertexAddresses(QZwObjectId object) {
    std::vector<std::string> addresses;
    QZwFieldId list = QZwDbFieldNameToFieldId("XXMAP Protocol List");
    if (!list) return addresses;
    QZwFieldValue* value = QZwDbGetFieldValue(object, list);
    if (!value) return addresses;
    if (value->is_list && value->un.list_val) {
        for (int i = 0; i < value->un.list_val->count; ++i) {
            const char* protocol = value->un.list_val->list[i].un.string_val;
            if (!protocol) continue;
            QZwFieldId field = QZwDbFieldNameToFieldId((std::string(protocol) + " Address").c_str());
            char* address = field ? QZwDbGetFieldStringValue(object, field) : nullptr;
            if (address) addresses.push_back(address);
            std::free(address);
        }
    }
    QZwDbFreeFieldValue(value);
    return addresses;
}

// The origin of a selected object (zakOrigin): its first interface's
// address, its vertex's IPv4 address, or the address it carries itself (a
// device's vertex that its topology trap made carries the trap's agent).
std::string selectionOriginAddress(QZwObjectId object) {
    std::string address;
    if (char* host = QZwDbObjectIdToHostname(object)) {
        address = hostToOriginAddress(host);
        std::free(host);
    }
    return zakOrigin(address, vertexAddresses(object), objectIpAddress(object));
}

// Whether the object has a symbol on the map of that label and type.
bool hasSymbolLike(QZwObjectId object, const char* label, const char* type) {
    QZwSymbolList* symbols = QZwGetSymbolsByObject(map, object);
    if (!symbols) return false;
    bool alike = false;
    for (int i = 0; i < symbols->count && !alike; ++i) {
        const QZwSymbolInfo& s = symbols->symbols[i];
        alike = s.symbol_label && std::strcmp(s.symbol_label, label) == 0 &&
                std::strcmp(s.symbol_type ? s.symbol_type : "", type ? type : "") == 0;
    }
    QZwFreeSymbolList(symbols);
    return alike;
}

// The object a symbol of another stands for, or 0. The failing-resources
// application shows each failing resource by a copy: an object of nothing
// of its own (no name, no address) whose symbol carries the label and
// type of the resource's symbol. The resource is the object named by that
// label (selection name, else host name) that has such a symbol on the map
// too; its events are the ones asked for, from either submap.
QZwObjectId standsFor(QZwObjectId copy) {
    QZwSymbolList* own = QZwGetSymbolsByObject(map, copy);
    if (!own) return 0;
    QZwObjectId found = 0;
    for (int i = 0; i < own->count && found == 0; ++i) {
        const QZwSymbolInfo& s = own->symbols[i];
        if (!s.symbol_label || !*s.symbol_label) continue;
        for (QZwObjectId named : {QZwDbSelectionNameToObjectId(s.symbol_label), QZwDbHostnameToObjectId(s.symbol_label)})
            if (named != 0 && named != copy && hasSymbolLike(named, s.symbol_label, s.symbol_type)) {
                found = named;
                break;
            }
    }
    QZwFreeSymbolList(own);
    return found;
}

// The origin of a selected object, or of the object it stands for when it
// has none of its own.
std::string originOf(QZwObjectId object) {
    std::string address = selectionOriginAddress(object);
    if (!address.empty()) return address;
    const QZwObjectId resource = standsFor(object);
    if (resource == 0) return "";
    logMessage("object %u stands for object %u", static_cast<unsigned>(object), static_cast<unsigned>(resource));
    return selectionOriginAddress(resource);
}

bool resultExists() { return access(ZAK_OUT_FILE.c_str(), R_OK) == 0; }

void qzwAction_CB(void*, const char*, const char*, QZwObjectIdList* selection, int, char**) {
    if (!selection) return;
    unlink(ZAK_OUT_FILE.c_str());
    std::vector<std::string> addresses;
    size_t size = 0;
    for (int i = 0; i < selection->count; ++i) {
        std::string address = originOf(selection->object_ids[i]);
        if (address.empty()) continue;
        size += address.size();
        addresses.push_back(address);
    }
    if (!addresses.empty()) {
        logMessage("cmdSize = %d", static_cast<int>(size));
        logMessage("cmdZak = %s", zakOriginList(addresses).c_str());
        unlink(ZAK_OUT_FILE.c_str());
        std::vector<std::string> argv = zakDumpCommand(serverName, ZAK_OUT_FILE, numEvents, addresses);
        std::string line;
        for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
        logMessage("cmdQuery = %s", line.c_str());
        runProgram(argv);
    }
    if (resultExists()) {
        std::vector<std::string> argv = {"/usr/QZ/bin/xrdappmon", "-commandTitle", "showZakEvents", "-singleDialog",
                                         "-cmd", "cat", ZAK_OUT_FILE};
        const pid_t window = startProgram(argv);
        if (window > 0) windows.push_back(window);
        std::string line;
        for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
        logMessage("%s", line.c_str());
    } else {
        const char* text = _zipkMsg(1, 1, "No events available for the selected resources");
        showMessage(text);
        logMessage("%s", text);
    }
}

void removeResult() {
    unlink(ZAK_OUT_FILE.c_str());
    rmdir(resultDir.c_str());
}

// Ends the program, the windows that still show its results closed first.
[[noreturn]] void endWith(int status) {
    for (pid_t window : windows) kill(window, SIGTERM);
    removeResult();
    std::exit(status);
}

void childEnded(int) {
    const int saved = errno;
    const char byte = 0;
    if (write(childEndedFd[1], &byte, 1) < 0) { /* a wake-up is already waiting */ }
    errno = saved;
}

// A child ended: a window, or a program a query ran and waited for. Once no
// window is left the program has nothing more to show (a query without
// events said so in a note it waited for).
void childrenChanged(int fd, void*) {
    char drained[64];
    while (read(fd, drained, sizeof drained) > 0) {
    }
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](pid_t window) {
                                     int status = 0;
                                     return waitpid(window, &status, WNOHANG) != 0;
                                 }),
                  windows.end());
    if (!windows.empty()) return;
    logMessage("its windows are closed: dispzak ends");
    QZwDone();
    endWith(0);
}

void mapCloseCB(void*, int, QZwMapInfo* closing, long) { QZwAckMapClose(closing, 0); }

void endSessionCB(void*, int, int normalEnd) {
    QZwDone();
    endWith(normalEnd ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    progname = argv[0];
    numEvents = 10;
    opterr = 0;
    const char* server = nullptr;
    int c;
    while ((c = getopt(argc, argv, "n:s:a")) != -1) {
        switch (c) {
        case 'n': numEvents = std::atoi(optarg); break;
        case 's': server = optarg; break;
        // No hold for a debugger: one attaches to the running process.
        case 'a': break;
        // A word it does not know, or -n or -s without its value, is
        // refused before the map session is joined or a file is made.
        default:
            std::fprintf(stderr, "usage: %s [-n count] [-s server] [-a]\n", progname.c_str());
            return 2;
        }
    }
    if (QZwInit() < 0) startFailed(2, "QZwInit failed: %s.  Exiting...", false);
    map = QZwGetMapInfo();
    if (!map) startFailed(3, "Unable to get map info: %s.  Exiting...", true);
    if (QZwAddActionCallback("dispzak", qzwAction_CB, nullptr) != 0)
        startFailed(4, "Unable to register for qzwAction: %s.  Exiting...", true);
    if (QZwAddCallback(4, nullptr, reinterpret_cast<QZwCallbackProc>(mapCloseCB), nullptr) < 0)
        startFailed(5, "Unable to register for qzwMapClose: %s.  Exiting...", true);
    if (QZwAddCallback(1, nullptr, reinterpret_cast<QZwCallbackProc>(endSessionCB), nullptr) < 0)
        startFailed(6, "Unable to register for qzwEndSession: %s.  Exiting...", true);
    logMessage("dispzak initialized");
    if (server) serverName = server;
    char dir[] = "/usr/QZ/tmp/dispzak.XXXXXX";
    if (!mkdtemp(dir)) {
        logMessage("no result directory in /usr/QZ/tmp: %s", std::strerror(errno));
        QZwDone();
        return 1;
    }
    resultDir = dir;
    ZAK_OUT_FILE = resultDir + "/out.zak";
    logMessage("temporary output file at: %s", ZAK_OUT_FILE.c_str());
    struct sigaction chld {};
    chld.sa_handler = childEnded;
    chld.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&chld.sa_mask);
    if (pipe2(childEndedFd, O_CLOEXEC | O_NONBLOCK) != 0 || sigaction(SIGCHLD, &chld, nullptr) != 0 ||
        QZwAddInput(childEndedFd[0], QZwInputReadable, childrenChanged, nullptr) <= 0) {
        logMessage("cannot watch its windows: %s", std::strerror(errno));
        QZwDone();
        endWith(1);
    }
    while (QZwProcessEvent() >= 0) {
    }
    // The map program went without an end of session (killed, or its
    // connection lost): not a normal end.
    endWith(1);
}
