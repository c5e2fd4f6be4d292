// tralertd: the trap alert daemon, as far as the station drives it: a
// request "file\nrule\naction\n" on its UNIX socket switches one rule of a
// filter file on (1) or off (0). The answer is "0" when done, "1" when the
// rule was already active, "-1" for a filter file or rule it does not know
// or a request it cannot read.
//
// Filter files are the filter editor's, in /usr/QZ/filters, and a rule is
// one the editor wrote there ("RuleName=<name>"), read through the same
// access layer the editor writes with: an operator's new rule can be
// switched the moment it is saved. A request names a file by its file name
// there, never by a path, so a peer cannot make the daemon probe files
// elsewhere.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "qzdaemon.h"
#include "qzpeers.h"
#include "tralertd_request.h"
#include "zrfilterapi.h"

namespace {

const char kSocketPath[] = "/usr/QZ/sockets/tralertd.socket";
const char kFilterDir[] = "/usr/QZ/filters/";

// Active rules, by filter file and rule name.
std::set<std::pair<std::string, std::string>> activeRules;

bool plainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// True when the filter file exists and holds the rule. Only a regular file
// is read: a FIFO or a device put in the directory would hold the daemon.
bool knownRule(const std::string& file, const std::string& rule)
{
    if (!plainFileName(file) || rule.empty())
        return false;
    std::string path = std::string(kFilterDir) + file;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Asked for no content, the layer answers "too small" for a rule it
    // found and "no rule" for one it did not.
    std::string name = rule;
    FilterRule r{&name[0], nullptr};
    int size = 0;
    int status = zrFilterGetRule(&r, path.c_str(), nullptr, &size, 0);
    std::free(r.description);
    return status == ZRFILTER_SPACE || status == ZRFILTER_OK;
}

// The answer to one request.
const char* switchRule(const std::string& request, const QZdPeer& who)
{
    SwitchRequest r;
    if (!parseSwitchRequest(request, &r))
        return "-1";
    if (!knownRule(r.file, r.rule)) {
        qzdLog("%s: unknown filter rule %s in %s", who.describe().c_str(), r.rule.c_str(),
               r.file.c_str());
        return "-1";
    }
    auto key = std::make_pair(r.file, r.rule);
    if (r.action == 1) {
        if (!activeRules.insert(key).second)
            return "1";
        qzdLog("%s: filter rule %s of %s activated", who.describe().c_str(), r.rule.c_str(),
               r.file.c_str());
    } else {
        activeRules.erase(key);
        qzdLog("%s: filter rule %s of %s deactivated", who.describe().c_str(), r.rule.c_str(),
               r.file.c_str());
    }
    return "0";
}

// Switching rules is the operators' (root and group qz), by the peer's
// verified credentials. Whoever else reaches the socket is told "-1" (a
// silent close would read as done) and the connection ends unread.
bool admitOperator(QZdConn* c)
{
    if (QZunixPeerIsTrusted(qzdFd(c)))
        return true;
    qzdLog("%s: neither root nor of group qz; refused", qzdPeer(c).describe().c_str());
    qzdSend(c, "-1", 2);
    qzdCloseAfterOutput(c);
    return true;
}

void onRequest(QZdConn* c, const char* msg, size_t len)
{
    const char* answer = switchRule(std::string(msg, len), qzdPeer(c));
    qzdSend(c, answer, std::strlen(answer));
    qzdCloseAfterOutput(c);
}

}  // namespace

int main(int argc, char**)
{
    // The process manager runs the daemon without arguments: a word given by
    // hand is a mistake, refused before the daemon takes its sockets.
    if (argc > 1) {
        std::fputs("usage: tralertd (no arguments)\n", stderr);
        return 1;
    }
    QZdDescription d;
    d.name = "tralertd";
    d.pidFile = "tralertd.pid";
    d.logFile = "tralertd.log";
    d.caps.idleDeadlineMs = 30000;
    if (qzdInit(d) < 0)
        return 1;

    QZdListener l;
    l.unixPath = kSocketPath;
    // The operators' cron tables run the switching tool: root's and those of
    // group qz.
    l.mode = 0660;
    l.framing = frameSwitchRequest;
    l.onAccept = admitOperator;
    l.onMessage = onRequest;
    if (qzdListen(l) < 0)
        return qzdFail(std::string("cannot listen on ") + kSocketPath);
    if (struct group* g = getgrnam("qz")) {
        if (lchown(kSocketPath, static_cast<uid_t>(-1), g->gr_gid) != 0)
            qzdLog("cannot give %s to group qz", kSocketPath);
    }
    return qzdRun();
}
