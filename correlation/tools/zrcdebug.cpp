// zrcdebug: controls the correlation daemon. Each request is one map API
// request message on a connection of its own; no answer is read (the daemon
// reports in its own log). The exit status tells whether every request was
// sent.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "qzwmsgchannel.h"
#include "zrcorrelation.h"

namespace {

enum { CORRD_MEMORY = 200, CORRD_QUIT = 201, CORRD_DEBUG = 202, CORRD_NODE_STATS = 203, CORRD_SUMMARY = 204 };

const char* const kUsage[] = {
    "usage: zrcdebug [-q] [-d [debug_option] [-r]",
    "               -q = Force zrcorrd to exit",
    "               -d = Turn on zrcorrd debugging",
    "                    debug_option:     ",
    "                          events  ",
    "                          rules   ",
    "                          actions ",
    "                          api     ",
    "                          all     ",
    "               -r = Reset zrcorrd tracing",
    "                           ",
    "                           ",
};

[[noreturn]] void usage() {
    for (const char* line : kUsage) std::fprintf(stderr, "%s\n", line);
    std::exit(2);
}

struct DebugOption {
    const char* name;
    unsigned bits;
};

const DebugOption kOptions[] = {
    {"events", 0x1},       {"rules", 0x102},     {"actions", 0x4},  {"api", 0x8},       {"all", 0xffffff},
    {"", 0xffffff},        {"memory", 0x3004000}, {"references", 0x3004000},
    {"store", 0x2000},     {"internals", 0x1900}, {"io", 0x30},
};

// Sends one request: true when it went out.
bool sendCorrdRequest(int type, const char* text) {
    auto* ch = new (std::nothrow) _MsgChannel;
    if (!ch) {
        zrCorrelationErrno = 1;
        return false;
    }
    if (!ch->call("zrcorrd")) {
        std::printf("unable to connect to correlation daemon\n");
        std::fflush(stdout);
        zrCorrelationErrno = 2;
        delete ch;
        return false;
    }
    auto* m = new (std::nothrow) _APiMsg(type);
    if (!m) {
        std::printf("unable to create request\n");
        zrCorrelationErrno = 1;
        delete ch;
        return false;
    }
    char parm[100];  // the message takes a copy
    std::snprintf(parm, sizeof parm, "%s", text ? text : "");
    m->setParameter(static_cast<const char*>(parm), DynamicParm);
    bool sent = m->send(ch) == 0;
    // The daemon tells who sent a request by the connection's owner, which it
    // can look up only while the connection lives: hang up once it has (it
    // closes after each request), or after ten seconds.
    if (sent) {
        pollfd p{ch->id(), POLLIN, 0};
        poll(&p, 1, 10000);
    }
    delete ch;
    delete m;
    return sent;
}

bool announce(const char* notice, int type) {
    std::printf("%s\n", notice);
    std::fflush(stdout);
    return sendCorrdRequest(type, nullptr);
}

bool sendDebugMask(unsigned mask) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", mask);
    return sendCorrdRequest(CORRD_DEBUG, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage();
    int q = 0, d = 0, m = 0, n = 0, s = 0, r = 0, errors = 0;
    unsigned mask = 0;
    int c;
    while ((c = getopt(argc, argv, "qd:mnsr")) != -1) {
        switch (c) {
        case 'q': ++q; break;
        case 'm': ++m; break;
        case 'n': ++n; break;
        case 's': ++s; break;
        case 'r': ++r; break;
        case 'd': {
            ++d;
            bool known = false;
            for (const DebugOption& o : kOptions)
                if (std::strcmp(optarg, o.name) == 0) {
                    mask |= o.bits;
                    known = true;
                    break;
                }
            if (!known) {
                std::fprintf(stderr, " invalid debug option '%s'\n", optarg);
                ++errors;
            }
            break;
        }
        default: ++errors; break;
        }
    }
    if (errors || optind < argc) usage();
    bool all = true;
    if (d) {
        std::printf("sending debug value 0x%x\n", mask);
        std::fflush(stdout);
        all = sendDebugMask(mask) && all;
    }
    if (n) all = announce("sending Node Statistics to zrcorrd", CORRD_NODE_STATS) && all;
    if (m) all = announce("sending MEMORY message to zrcorrd", CORRD_MEMORY) && all;
    if (s) all = announce("sending SUMMARY message to zrcorrd", CORRD_SUMMARY) && all;
    if (q) all = announce("sending QUIT message to zrcorrd", CORRD_QUIT) && all;
    if (r) all = sendCorrdRequest(CORRD_DEBUG, "0x0") && all;
    // A request that did not go out is a failure of the tool.
    return all ? 0 : 1;
}
