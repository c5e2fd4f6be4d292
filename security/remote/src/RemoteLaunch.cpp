/*
 * Starts a station program on the security server and ends the local process, or returns when the
 * security level is neither on nor off. clientRsam fetches the level and the server's name for
 * launchAtLevel, which either passes the arguments to the daemon through startOnServer or replaces
 * the process with the starter, using the words from rsamArguments. Quoting belongs to the
 * starter's way alone; the daemon gets the arguments as they are. A failure on either way ends in
 * errDiag, which does not return.
 */
#include "RemoteLaunch.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "ErrDiag.h"
#include "qzlookup.h"
// The security library's own order: its types before the calls on them.
#include "zrsec.h"
#include "zrsauth.h"

namespace zrsremote {

namespace {

const char* kStarter = "/usr/QZ/bin/rsam";

// The daemon takes the arguments as separate texts of one variadic call;
// more than this many would not fit its request anyway.
constexpr size_t kMaxDaemonArgs = 32;

std::string forTitle(const std::string& title, const std::string& server) { return title + " for " + server; }

std::string doublePercent(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// An empty word is not plain, since without quotes it would vanish from the command. "%" is not in
// the list either, so a word that quoteForStarter returns unchanged needs no doubling.
bool plainWord(const std::string& w) {
    if (w.empty()) return false;
    for (unsigned char c : w)
        if (!(isalnum(c) || strchr("_./:=+,@-", c))) return false;
    return true;
}

// Text 80 with the error's text and code, in storage of its own size.
std::string requestFailed(int status) {
    const char* format = _xkq_libMsg(1, 80, "Could not run remote application. \n%s Status: %d");
    const char* reason = zrs_SecErrMsg(status);
    // The first call only measures, so both calls must get the same format and values; the extra
    // byte takes the terminating NUL and is cut off again.
    const int n = snprintf(nullptr, 0, format, reason ? reason : "", status);
    if (n <= 0) return "";
    std::string text(static_cast<size_t>(n) + 1, '\0');
    snprintf(&text[0], text.size(), format, reason ? reason : "", status);
    text.resize(static_cast<size_t>(n));
    return text;
}

[[noreturn]] void startOnServer(const char* program, const std::string& title, int argc, char** argv) {
    std::vector<const char*> a(kMaxDaemonArgs + 1, nullptr);
    size_t count = 0;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        // The 33rd argument ends the launch with the dialog; none is dropped silently.
        if (count == kMaxDaemonArgs) errDiag(requestFailed(33).c_str(), title.c_str());
        a[count++] = argv[i];
    }
    int status = 0, started = 0;
    pid_t pid = 0;
    // The daemon reads up to the first null; the unused slots are nulls.
    zrs_runRestrictedAppl(program, title.c_str(), &status, &started, &pid, a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                          a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19],
                          a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27], a[28], a[29], a[30], a[31],
                          static_cast<const char*>(nullptr));
    if (status != 0) errDiag(requestFailed(status).c_str(), title.c_str());
    if (started == 1) exit(0);
    errDiag(_xkq_libMsg(1, 81, "Authorization denied."), title.c_str());
}

}  // namespace

// A quote inside the word closes the quoted part, adds an escaped quote and opens a new part: it's
// 5% becomes 'it'\''s 5%%'.
std::string quoteForStarter(const std::string& word) {
    if (plainWord(word)) return word;
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return doublePercent(out);
}

std::string joinedArguments(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc && argv && argv[i]; ++i) out += quoteForStarter(argv[i]) + " ";
    return out;
}

std::vector<std::string> rsamArguments(const std::string& program, const std::string& title,
                                       const std::string& server, int argc, char** argv) {
    // The two %s are added after the quoting, so they stay single for the starter to fill in.
    return {program, "-P " + program,
            "-C " + quoteForStarter(program) + " " + joinedArguments(argc, argv) + " -display %s -title %s",
            "-T \"" + forTitle(title, server) + "\"", server};
}

void launchAtLevel(int level, const std::string& server, const char* program, const char* title, int argc,
                   char** argv) {
    if (level == ZRS_SEC_ON) startOnServer(program, forTitle(title, server), argc, argv);
    if (level == ZRS_SEC_OFF) {
        std::vector<std::string> words = rsamArguments(program, title, server, argc, argv);
        std::vector<char*> vec;
        // The pointers lead into the strings of words, which must stay unchanged until execv; that
        // call returns only when it fails.
        for (std::string& w : words) vec.push_back(&w[0]);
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
