// fwevdump: a stand-in for the enterprise event console's dump command,
// answering from this station's trap log and from the correlated events
// the console stand-in evconsd keeps (its file and the generations kept of
// it, those alone that are evconsd's own: the log directory is one the
// station's group may make files in). It writes the newest events whose host is one of the origins of the
// condition "origin in ('a','b')" (for a correlated event, its host or the
// address of its trap's origin) to the result file, newest first unless
// asked otherwise, and writes no file when none matches.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "correlated_event.h"
#include "event_dump.h"
#include "qzkeptfile.h"
#include "qzsafefile.h"

namespace {

// The install step tells its own stand-in from a program of another make by
// this text.
__attribute__((used)) const char kStandIn[] = "Stand-in for an outside program";

const char kUsage[] = "usage: fwevdump [-S server] -f file [-o ASC|DESC] [-m count] -w condition [-d]\n";
const char kTrapLog[] = "/usr/QZ/log/trapd.log";
const char kConsoleEvents[] = "/usr/QZ/log/evconsd.events";

struct Event {
    long long when;
    std::string line;
};

// The users evconsd and trapd run as, the writers of the files read.
constexpr uid_t kConsoleWriter = 0;
constexpr uid_t kTrapWriter = 0;

// The newest `count` matching lines of the open files, read oldest first
// (count below 0: all of them).
std::deque<Event> newest(std::vector<QZfd> files, const std::set<std::string>& wanted, bool console, long count) {
    std::deque<Event> kept;
    char* buf = nullptr;
    size_t room = 0;
    for (QZfd& fd : files) {
        FILE* in = fd ? fdopen(fd.get(), "r") : nullptr;
        if (in == nullptr) continue;
        fd.release();
        for (ssize_t n; (n = getline(&buf, &room, in)) > 0;) {
            std::string line(buf, size_t(n));
            if (line.back() == '\n') line.pop_back();
            const std::string host = dumpLineHost(line);
            if (host.empty()) continue;
            if (!wanted.count(host) && !(console && wanted.count(correlatedLineOrigin(line)))) continue;
            kept.push_back({std::atoll(line.c_str()), line});
            if (count >= 0 && kept.size() > static_cast<size_t>(count)) kept.pop_front();
        }
        fclose(in);
    }
    free(buf);
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, order = "DESC", condition;
    long count = 10;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "S:f:o:m:w:d")) != -1) {
        switch (c) {
        case 'S': break;
        case 'f': file = optarg; break;
        case 'o': order = optarg; break;
        case 'm': count = std::atol(optarg); break;
        case 'w': condition = optarg; break;
        case 'd': break;
        default: std::fputs(kUsage, stderr); return 2;
        }
    }
    std::set<std::string> wanted;
    if (optind < argc || file.empty() || !dumpOrigins(condition, &wanted) || (order != "ASC" && order != "DESC")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Only the trap daemon's own log is read: the log directory is one the
    // station's group may make names in, and a link, FIFO or file put at its
    // name is said and passed over.
    std::vector<QZfd> trapLog;
    std::string found;
    trapLog.emplace_back(QZopenNoFollow(kTrapLog, QZ_SAFE_READ, 0, kTrapWriter, &found));
    if (!trapLog.back() && errno != ENOENT) std::fprintf(stderr, "fwevdump: %s\n", found.c_str());
    std::deque<Event> traps = newest(std::move(trapLog), wanted, false, count);
    std::deque<Event> correlated =
        newest(QZkeptFile::openReadingOrder(kConsoleEvents, kConsoleWriter), wanted, true, count);
    // By time; in one second a trap before what was decided on it.
    std::vector<Event> matched(traps.begin(), traps.end());
    matched.insert(matched.end(), correlated.begin(), correlated.end());
    std::stable_sort(matched.begin(), matched.end(), [](const Event& a, const Event& b) { return a.when < b.when; });
    if (count >= 0 && matched.size() > static_cast<size_t>(count))
        matched.erase(matched.begin(), matched.end() - count);
    if (matched.empty()) return 0;
    // The result file is often named in the shared temporary directory: a
    // link or file another user put at its name is never written through.
    int fd = QZopenNoFollow(file.c_str(), QZ_SAFE_TRUNCATE, 0644, static_cast<uid_t>(-1), &found);
    if (!found.empty()) std::fprintf(stderr, "fwevdump: %s\n", found.c_str());
    FILE* out = fd < 0 ? nullptr : fdopen(fd, "w");
    if (out == nullptr) {
        if (fd >= 0) close(fd);
        return 1;
    }
    bool ok = true;
    auto put = [&](const Event& e) {
        ok = std::fwrite(e.line.data(), 1, e.line.size(), out) == e.line.size() && std::fputc('\n', out) != EOF && ok;
    };
    if (order == "DESC")
        std::for_each(matched.rbegin(), matched.rend(), put);
    else
        std::for_each(matched.begin(), matched.end(), put);
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
