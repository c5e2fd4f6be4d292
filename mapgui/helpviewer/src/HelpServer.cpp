#include "HelpServer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwsession.h"

namespace qzhelp {

namespace {

// The viewers started and not yet collected. Only this list collects them,
// so a pid in it is never another process's.
std::vector<pid_t> viewers;

void collectEnded() {
    for (auto it = viewers.begin(); it != viewers.end();) {
        if (waitpid(*it, nullptr, WNOHANG) == *it)
            it = viewers.erase(it);
        else
            ++it;
    }
}

void startViewer(void* userData, unsigned long, long, const char*, const char* helpPath, const char* topic) {
    const std::string& viewer = *static_cast<const std::string*>(userData);
    const std::string page = requestedPage(helpPath, topic);
    collectEnded();
    pid_t pid = fork();
    if (pid == 0) {
        execl(viewer.c_str(), viewer.c_str(), "-topic", page.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "qzhelp: cannot start %s: %s\n", viewer.c_str(), std::strerror(errno));
        _exit(127);
    }
    if (pid < 0) std::fprintf(stderr, "qzhelp: cannot start a viewer: %s\n", std::strerror(errno));
    if (pid > 0) viewers.push_back(pid);
}

}  // namespace

std::string requestedPage(const char* helpPath, const char* topic) {
    std::string page = helpPath ? helpPath : "";
    std::string name = topic ? topic : "";
    // A topic that names a file of its own is taken as it stands.
    if (!name.empty() && name[0] == '/') return name;
    if (!page.empty() && page.back() != '/' && !name.empty()) page += '/';
    return page + name;
}

int serveHelpRequests(const std::string& viewer) {
    if (QZwInit() != 0) {
        std::fprintf(stderr, "qzhelp: cannot join the map program's session: %s\n", QZwErrorMsg(QZwError()));
        return 1;
    }
    if (QZwRegisterHelpHandler(startViewer, const_cast<std::string*>(&viewer)) != 0) {
        std::fprintf(stderr, "qzhelp: cannot serve help requests: %s\n", QZwErrorMsg(QZwError()));
        return 1;
    }
    while (QZwProcessEvent() >= 0) {
    }
    // The pages go with the session that asked for them.
    collectEnded();
    for (pid_t pid : viewers) kill(pid, SIGTERM);
    for (pid_t pid : viewers) waitpid(pid, nullptr, 0);
    return 0;
}

}  // namespace qzhelp
