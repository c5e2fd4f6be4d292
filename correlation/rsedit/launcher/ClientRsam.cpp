// The launch of a program on the management server for a client station.
#include "ClientRsam.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzlookup.h"
#include "zrsec.h"
#include "zrsauth.h"

namespace {

const char* const kStarter = "/usr/QZ/bin/rsam";
constexpr int kSecurityOn = 22;
constexpr int kSecurityOff = 23;
// The daemon takes the arguments as separate texts of one call; more than
// this many do not fit a request anyway.
constexpr size_t kMaxDaemonArgs = 32;

std::string forTitle(const char* title, const char* server) {
    return std::string(title ? title : "") + " for " + (server ? server : "");
}

// Every text the starter formats has its "%" doubled, so a "%" of ours
// reaches the program as itself.
std::string doublePercent(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

void startOnServer(const char* program, const std::string& title, const std::vector<std::string>& args) {
    if (args.size() > kMaxDaemonArgs) {
        errDiag("Too many arguments for the server.", title.c_str());
    }
    const char* a[kMaxDaemonArgs + 1] = {};
    for (size_t i = 0; i < args.size(); ++i) a[i] = args[i].c_str();
    int status = 0, started = 0;
    pid_t pid = 0;
    // The daemon reads up to the first null; the unused slots are nulls.
    zrs_runRestrictedAppl(program, title.c_str(), &status, &started, &pid, a[0], a[1], a[2], a[3], a[4], a[5],
                          a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18],
                          a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29], a[30],
                          a[31], static_cast<const char*>(nullptr));
    if (status != 0) {
        const char* format = _xkq_libMsg(1, 80, "Could not run remote application. \n%s Status: %d");
        const char* reason = zrs_SecErrMsg(status);
        size_t size = std::strlen(format) + std::strlen(reason ? reason : "") + 32;
        std::string text(size, '\0');
        // The catalogue's own format, with the error's text as data.
        int n = std::snprintf(&text[0], size, format, reason ? reason : "", status);
        text.resize(n > 0 ? size_t(n) < size ? size_t(n) : size - 1 : 0);
        errDiag(text.c_str(), title.c_str());
    }
    if (started == 1) std::exit(0);
    errDiag(_xkq_libMsg(1, 81, "Authorization denied."), title.c_str());
}

}  // namespace

std::string quoteForStarter(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return doublePercent(out);
}

std::vector<std::string> rsamArguments(const char* program, const char* title, const char* server,
                                       const std::vector<std::string>& args) {
    std::string command = quoteForStarter(program);
    for (const std::string& a : args) command += " " + quoteForStarter(a);
    command += " -display %s -title %s";
    return {program,
            std::string("-P ") + program,
            "-C " + command,
            "-T \"" + doublePercent(forTitle(title, server)) + "\"",
            server ? server : ""};
}

void clientRsam(const char* program, const char* title, int argc, char** argv) {
    const char* serverName = _QZDefaultServerName();
    std::string server = serverName ? serverName : "";
    const int level = zrs_isSecOn();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");

    if (level == kSecurityOn) {
        startOnServer(program, forTitle(title, server.c_str()), args);
        return;
    }
    if (level == kSecurityOff) {
        std::vector<std::string> words = rsamArguments(program, title, server.c_str(), args);
        std::vector<char*> vec;
        for (std::string& w : words) vec.push_back(&w[0]);
        vec.push_back(nullptr);
        ::execv(kStarter, vec.data());
        errDiag(std::strerror(errno), title);
    }
}
