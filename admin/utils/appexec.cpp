// appexec: starts a registered MIB application for a node, from the shell or
// as the web server's gateway program. The command comes from the
// application's registration file and runs without a shell, so nothing of
// the host name or the parameters is ever interpreted.
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "appregistration.h"
#include "qzutil.h"
#include "zrsec.h"
#include "zrsauth.h"
#include "zrsgateway.h"

namespace {

// AppRegistration::load joins directory and name without adding a separator, so the slash at the
// end is needed.
const char* const RegistrationDir = "/usr/QZ/registration/C/qzmib/";
const char* const GraphProgram = "/usr/QZ/web/httpd/cgi-bin/DVEX_Zorvane_Binaries/xrdgraph_unsecured";

int RunGraph = 0;
int TestOnly = 0;

[[noreturn]] void usage(const char* prog) {
    fprintf(stderr, "Usage: %s\t[-a appName]\n", prog);
    fputs("\t\t[-g]  Allow graph application to be run \n", stderr);
    fputs("\t\t[-h hostName]\n", stderr);
    fputs("\t\t[-p appParameters]\n", stderr);
    exit(1);
}

// Returns the option's text as a string and frees the duplicate, so callers own nothing. A failed
// duplication ends the run with 1.
std::string copyOption(const char* value, const char* what) {
    char* copy = strdup_new(value);
    if (!copy) {
        fprintf(stderr, "ERROR: Could not malloc space for %s.\n", what);
        exit(1);
    }
    std::string kept = copy;
    free(copy);
    return kept;
}

// Returns only for a caller who may go on: a gateway caller skips the authorization call, others
// need status 0 and authorized 1 together. Since authorized starts at 0, an answer that leaves it
// unset refuses.
void checkRights() {
    if (zrs_isGatewayCaller()) return;
    int authorized = 0, status = 0;
    zrs_isClientAuthorized("appexec", "x", &authorized, &status);
    if (status == 0 && authorized == 1) return;
    fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "appexec");
    fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
    zrs_deleteSecContext();
    exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    checkRights();

    std::string appName, hostName, params;
    bool haveApp = false, haveHost = false, haveParams = false;
    int c, taken = 0;
    opterr = 1;
    // The count is tested before getopt is called, so a fifth option is never read, not even to be
    // rejected. Repeated options count too.
    while (taken < 4 && (c = getopt(argc, argv, "a:h:p:gt")) != -1) {
        ++taken;
        switch (c) {
            case 'a': appName = copyOption(optarg, "app name"); haveApp = true; break;
            case 'h': hostName = copyOption(optarg, "hostname"); haveHost = true; break;
            case 'p': params = copyOption(optarg, "parameters"); haveParams = true; break;
            case 'g': RunGraph = 1; break;
            case 't': TestOnly = 1; break;
            default: usage(argv[0]);
        }
    }
    // The flags record that an option was given, not that it has text: -a "" passes here and is
    // turned down by load.
    if (!haveApp || !haveHost) usage(argv[0]);

    AppRegistration reg;
    if (!reg.load(RegistrationDir, appName)) {
        fputs("ERROR: Application name not found, please try again!\n", stderr);
        return 1;
    }
    std::vector<std::string> cmd = reg.command(RunGraph != 0, GraphProgram);
    if (cmd.empty()) {
        fputs("Unable to run mib application.\n", stderr);
        return 0;
    }
    // The host name stays one argument even with blanks in it, while the parameters are split: "p1
    // p2" adds two arguments.
    cmd.push_back(hostName);
    if (haveParams) {
        std::vector<std::string> words = AppRegistration::words(params);
        cmd.insert(cmd.end(), words.begin(), words.end());
    }

    if (TestOnly) {
        std::string text;
        for (const std::string& w : cmd) text += (text.empty() ? "" : " ") + w;
        printf("%s:\t%s\n", appName.c_str(), text.c_str());
        return 0;
    }
    // The pointers lead into cmd's own strings, so cmd must stay unchanged until execvp; the null
    // ends the list.
    std::vector<char*> av;
    for (std::string& w : cmd) av.push_back(&w[0]);
    av.push_back(nullptr);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(av[0], av.data());
        // Reached only when execvp fails; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied buffers.
        _exit(127);
    }
    if (pid > 0) {
        int st;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
    }
    return 0;
}
