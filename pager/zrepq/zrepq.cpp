// zrepq: lists the page queue, or deletes one page by its ID.
#include <sys/ipc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "page_q.h"

namespace {

const char* prog = "zrepq";
int printed = 0;

int printEntry(PAGE_Q_ENTRY* e, void*) {
    if (printed == 0) {
        printf("ID    Pri Recvd From              To       Message\n");
        printf("--------------------------------------------------\n");
    }
    char when[16];
    const time_t t = e->received;
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr || strftime(when, sizeof when, "%H:%M", &tmv) == 0) strcpy(when, "--:--");
    printf("%-5.5d  %1.1d  %s %-17.17s %-8.8s %s\n", e->id, e->priority, when, e->from, e->person, e->message);
    ++printed;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tzset();
    prog = argv[0];
    int id = -1;
    int c;
    while ((c = getopt(argc, argv, "d:h?")) != -1) {
        if (c == 'd') {
            id = atoi(optarg);
        } else {
            printf("USAGE: %s [-d ID]\a\n", prog);
            // Asked for (-h, -?), the usage is an answer; an unknown option
            // is a mistake.
            return c == 'h' || (optind > 1 && strcmp(argv[optind - 1], "-?") == 0) ? 0 : 1;
        }
    }
    // The key is said before the attach, so that a run that cannot attach
    // still names the queue it tried.
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD, [](key_t key) {
        printf("IpcKey: 0x%x\n", static_cast<unsigned>(key));
        fflush(stdout);
    });
    // Only root makes the queue: for anyone else no queue of root's is an
    // empty one, and nothing is left behind either way.
    const bool none = q == nullptr && page_q_err == ENOENT && geteuid() != 0;
    if (q == nullptr && !none) return -2;
    int status = 0;
    if (none) {
        if (id == -1) {
            printf("\n0 Queue entries.\n");
        } else {
            printf("ID %d not in queue\n", id);
            status = 1;
        }
        fflush(stdout);
        return status;
    }
    if (id == -1) {
        if (page_q_walk(q, printEntry, nullptr) != 0) {
            printf("\nError(%s): Error %d while reading queue.\a\n", prog, page_q_err);
            status = 1;
        }
        printf("\n%d Queue entries.\n", printed);
    } else {
        const int r = page_q_del(__LINE__, "zrepq", q, id);
        if (r == 0) {
            printf("Message with ID %d deleted.\n", id);
        } else if (r == 1) {
            printf("ID %d not in queue\n", id);
            status = 1;
        } else {
            printf("Error(%s): Error %d while attempting to delete ID %d.\n", prog, page_q_err, id);
            status = 1;
        }
    }
    fflush(stdout);
    page_q_detach(q);
    return status;
}
