/*
 * Builds configuration entries with their numbers unset and runs a second process that holds the
 * database open. The two sides talk over a pair of pipes: one byte from ask() makes the child call
 * answer once and write the result back. Closing the request pipe is what ends the child.
 */
#include "conf_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace qzsnmptest {

QZsnmpConfEntry* entry(const char* name, const char* community) {
    QZsnmpConfEntry* e = QZsnmpConfAllocEntry();
    e->name = strdup(name);
    if (community) e->community = strdup(community);
    e->timeout = e->retry = e->pollInterval = -1;
    e->remotePort = 0xFFFF;
    e->nodeDownInterval = e->discoveryPoll = e->useAutoAdjust = e->fixedInterval = e->confInterval =
        e->routeEntries = e->discoverManage = -1;
    return e;
}

ConfReader::ConfReader(const std::function<std::string()>& answer) {
    int ask[2], reply[2];
    if (pipe(ask) != 0) return;
    if (pipe(reply) != 0) {
        close(ask[0]);
        close(ask[1]);
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        // The child must not keep its copy of the writing end, or its read loop would never see
        // the end of the pipe and the destructor would wait forever.
        close(ask[1]);
        close(reply[0]);
        QZsnmpConfOpen(QZSNMP_CONF_READ);
        char c;
        while (read(ask[0], &c, 1) == 1) {
            std::string s = answer();
            (void)!write(reply[1], s.data(), s.size());
        }
        // _exit skips the exit handlers and the stdio buffers inherited from the test process.
        _exit(0);
    }
    close(ask[0]);
    close(reply[1]);
    if (child_ < 0) {
        close(ask[1]);
        close(reply[0]);
        return;
    }
    ask_ = ask[1];
    answer_ = reply[0];
}

ConfReader::~ConfReader() {
    if (ask_ >= 0) close(ask_);
    if (answer_ >= 0) close(answer_);
    if (child_ > 0) {
        int status;
        waitpid(child_, &status, 0);
    }
}

std::string ConfReader::ask() {
    (void)!write(ask_, "q", 1);
    char buf[256];
    ssize_t n = read(answer_, buf, sizeof buf);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace qzsnmptest
