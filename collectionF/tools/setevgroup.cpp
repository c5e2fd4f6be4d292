// setevgroup: turns a collection into an event group of the event console.
//
// The members come from the collection daemon; each member's host address
// from the object database and the host lookup. The group is made with the
// console's fwmkgroup and filled with one fwaddfilter per address. The
// console's commands are run without a shell, so names and servers reach
// them unchanged whatever characters they hold; their exit statuses are the
// console's business and are not looked at. Without the console's commands
// nothing can be done, and the tool says so before it starts.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qzcat.h"
#include "qzhost.h"
#include "qzwdb.h"
#include "zrcollection.h"

QZ_DEFINE_MSG_CATALOG(_zipkMsg, "zipk.cat", Program)

namespace {

const char* program = "setevgroup";

[[noreturn]] void usage() {
    fprintf(stderr,
            _zipkMsg(2, 1,
                     "Usage: %s -c collectionName [-n eventgroupName -s server]\n"
                     "    Default eventgroupName is the collectionName\n"
                     "    Default is the local event server\n"),
            program);
    exit(1);
}

[[noreturn]] void notFound(const char* collection) {
    fprintf(stderr, _zipkMsg(2, 2, "collection %s not found\ncan not create event group\n"), collection);
    exit(1);
}

// Runs the command found through the search path and waits for it.
void run(const std::vector<std::string>& args, bool quietErrors) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
        if (quietErrors) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Whether execvp would find an executable called name on the search path.
bool onSearchPath(const char* name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/bin:/usr/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Ends the tool with status 2 when a command of the event console is missing.
void requireConsoleCommands() {
    std::string missing;
    for (const char* cmd : {"fwmkgroup", "fwaddfilter"})
        if (!onSearchPath(cmd)) missing += missing.empty() ? cmd : std::string(" and ") + cmd;
    if (missing.empty()) return;
    fprintf(stderr,
            "%s: the event console's %s not found on the search path (PATH); install the event console or add "
            "its command directory to PATH\n",
            program, (missing + (missing.find(' ') == std::string::npos ? " is" : " are")).c_str());
    exit(2);
}

// The first address of the member's host in dotted form; empty when the
// member has no host name or the host no address.
std::string addressOf(QZwObjectId member) {
    char* host = QZwDbObjectIdToHostname(member);
    if (!host) return "";
    struct hostent* h = gethostbyname_new(host);
    free(host);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list || !h->h_addr_list[0]) return "";
    in_addr a;
    memcpy(&a, h->h_addr_list[0], sizeof a);
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &a, text, sizeof text) ? text : "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 0 && argv[0]) program = argv[0];
    const char* collection = nullptr;
    const char* group = nullptr;
    const char* server = nullptr;
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, "c:n:s:?")) != -1) {
        switch (opt) {
        case 'c': collection = optarg; break;
        case 'n': group = optarg; break;
        case 's': server = optarg; break;
        default: usage();
        }
    }
    if (!collection) usage();
    if (!group) group = collection;
    requireConsoleCommands();

    // A database that does not open only means that no host names are found.
    QZwDbInit();
    QZwObjectIdList* members = nullptr;
    if (zrCollectionOpen() >= 0) {
        members = zrCollectionResolve(collection);
        zrCollectionDone();
    }
    if (!members) notFound(collection);

    std::vector<std::string> mk{"fwmkgroup"};
    if (server) mk.insert(mk.end(), {"-S", server});
    mk.push_back(group);
    run(mk, true);

    std::vector<std::string> addresses;
    try {
        for (int i = 0; i < members->count; ++i) {
            std::string a = addressOf(members->object_ids[i]);
            if (!a.empty()) addresses.push_back(a);
        }
    } catch (const std::bad_alloc&) {
        notFound(collection);
    }
    for (const std::string& a : addresses) {
        std::vector<std::string> add{"fwaddfilter"};
        if (server) add.insert(add.end(), {"-S", server});
        add.insert(add.end(), {"-o", a + "$", group});
        run(add, false);
    }
    QZwDbFreeObjectIdList(members);
    return 0;
}
