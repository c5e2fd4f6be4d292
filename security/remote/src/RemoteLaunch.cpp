#include "RemoteLaunch.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ErrDiag.h"
#include "qzlookup.h"
#include "zrsec.h"

namespace zrsremote {

namespace {

const char* kStarter = "/usr/QZ/bin/rsam";

}  // namespace

std::string joinedArguments(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc && argv && argv[i]; ++i) out += std::string(argv[i]) + " ";
    return out;
}

std::vector<std::string> rsamArguments(const std::string& program, const std::string& title,
                                       const std::string& server, int argc, char** argv) {
    return {program, "-P " + program, "-C " + program + " " + joinedArguments(argc, argv) + " -display %s -title %s",
            "-T \"" + title + " for " + server + "\"", server};
}

void launchAtLevel(int level, const std::string& server, const char* program, const char* title, int argc,
                   char** argv) {
    const std::string args = joinedArguments(argc, argv);
    if (level == ZRS_SEC_ON) {
        const std::string full = std::string(title) + " for " + server;
        int status = 0, started = 0;
        pid_t pid = 0;
        if (args.empty())
            zrs_runRestrictedAppl(program, full.c_str(), &status, &started, &pid, static_cast<const char*>(nullptr));
        else
            zrs_runRestrictedAppl(program, full.c_str(), &status, &started, &pid, args.c_str(),
                                  static_cast<const char*>(nullptr));
        if (status) {
            char text[600];
            snprintf(text, sizeof text, _zrsecMsg(1, 80, "Could not run remote application. \n%s Status: %d"),
                     zrs_SecErrMsg(status), status);
            errDiag(text, title);
        }
        if (started == 1) exit(0);
        errDiag(_zrsecMsg(1, 81, "Authorization denied."), title);
    }
    if (level == ZRS_SEC_OFF) {
        const std::vector<std::string> words = rsamArguments(program, title, server, argc, argv);
        std::vector<char*> vec;
        for (const std::string& w : words) vec.push_back(const_cast<char*>(w.c_str()));
        vec.push_back(nullptr);
        execv(kStarter, vec.data());
        errDiag(strerror(errno), title);
    }
}

}  // namespace zrsremote

void clientRsam(const char* program, const char* title, int argc, char** argv) {
    char* server = QZDefaultServerName();
    const std::string name = server ? server : "";
    free(server);
    zrsremote::launchAtLevel(zrs_isSecOn(), name, program, title, argc, argv);
}
