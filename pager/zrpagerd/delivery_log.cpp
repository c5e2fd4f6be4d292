// The delivery log (standard output) and the dump file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "pager_daemon.h"
#include "pager_date.h"
#include "qzlinelog.h"
#include "qzsafefile.h"

namespace {

const char* const kDumpFile = "/usr/QZ/log/zrpager.dumped";

long secs() {
    const long from = current_page.first_queued != 0 ? current_page.first_queued : current_page.received;
    return static_cast<long>(time(nullptr)) - from;
}

// The outcome is on its way to the log before the journal lets go of it.
void flushLog() {
    fflush(stdout);
    fdatasync(fileno(stdout));
}

void outcome(const char* word) {
    printf("%s %s (ID %d Pri %d Secs %ld Tries %d) [%s] %s: %s\n", pagerTimeStamp(time(nullptr)), word,
           current_page.id, current_page.priority, secs(), current_page.tries + 1, current_page.from,
           current_page.person, current_page.message);
    flushLog();
}

std::string requeueLine() {
    const PAGE_Q_ENTRY& p = current_page;
    const std::string pri = "-p " + std::to_string(p.priority) + " ";
    const size_t dn = strlen(p.direct_number);
    if (dn == 0 || strncmp(p.person, p.direct_number, dn) != 0)
        return pri + p.person + " " + p.message + "\n";
    if (p.pager_id[0] == 0 && p.carrier[0] == 0) return pri + p.direct_number + " " + p.message + "\n";
    if (strcmp(p.pager_id, p.direct_number) == 0)
        return pri + p.pager_id + "@" + p.carrier + " " + p.message + "\n";
    if (p.pager_id[0] == 0) return pri + "-n " + p.direct_number + "@" + p.carrier + " " + p.message + "\n";
    return std::string("# Unknown entry type to name ") + p.person + ", npager " + p.direct_number + ", apager " +
           p.pager_id + ", carrier " + p.carrier + " from " + p.from + " " + p.message + "\n";
}

}  // namespace

void log_succeeded() { outcome("SUCCEEDED"); }
void log_failed() { outcome("FAILED"); }

void log_dumped() {
    printf("%s DUMPED to %s (ID %d Pri %d Secs %ld Tries %d) [%s] %s: %s\n", pagerTimeStamp(time(nullptr)),
           "zrpager.dumped", current_page.id, current_page.priority, secs(), current_page.tries + 1,
           current_page.from, current_page.person, current_page.message);
    flushLog();
}

void dump_page(const char* reason) {
    const std::string head = std::string("# ") + pagerTimeStamp(time(nullptr)) + " - " + reason + "\n";
    const std::string body = requeueLine();
    std::string found;
    const int fd = QZopenNoFollow(kDumpFile, QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
    if (!found.empty()) printf("%s\n", found.c_str());
    // Whole or not at all (a full disk cuts off what it took of it); the
    // page stays on record in the log otherwise, in the words that submit
    // it again.
    const std::string both = head + body;
    if (fd < 0 || !QZappendLines(fd, both.data(), both.size())) {
        printf("Error: Cannot write to dump file \"%s\".\n", kDumpFile);
        fputs(body.c_str(), stdout);
        flushLog();
        if (fd >= 0) close(fd);
        return;
    }
    fdatasync(fd);
    close(fd);
}

void blank_controls(char* text) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
        if (*p < 32 || *p == 127) *p = ' ';
}
