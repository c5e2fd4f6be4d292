// zrpagerd: works the page queue down, delivering each page by modem, and
// ends when the queue is empty. The paging service front starts it while
// pages wait; it has no network service of its own.
//
// Whatever ends it, a page it took out of the queue is either logged with
// its outcome, back in the queue, or in its journal file, from which the
// next daemon (or the front) queues it again.
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "nl_modem.h"
#include "pager_daemon.h"
#include "pager_date.h"
#include "pager_wait.h"
#include "qzlinestream.h"


namespace {

char* db_host = nullptr;

void usage() {
    printf("Usage: %s [-d device] [-o logfile] [-e errfile] ", prog_name);
    printf(" [-m modem_filename] [-h dBhost] [-i] [-v]\n");
    printf("\nOptions: -i  Show IPC key\n");
    printf("         -v  Verbose communications logging\n");
}

// SIGTERM and SIGINT, seen by a wait or a walk: the page in hand goes back
// as it was (no try counted), and the daemon ends.
void onStop() {
    modem_close(HERE);
    if (page_queue != nullptr && page_q_lock_holder(page_queue) == getpid()) page_q_reset_lock(page_queue);
    if (page_in_hand) requeue_page(false);
    pager_exit(1);
}

void recovered(const PAGE_Q_ENTRY& e, int id) {
    printf("%s Page ID %d of a daemon that ended during its delivery queued again as ID %d\n",
           pagerTimeStamp(time(nullptr)), e.id, id);
}

// The carriers file holds logon passwords and steers what is dialled: one
// that others may write is not used.
bool carriersFileSafe(const char* path) {
    struct stat st{};
    if (stat(path, &st) < 0) return true;  // the reader reports it
    if (st.st_mode & S_IWOTH) {
        fprintf(stderr, "Error(%s): Paging carrier file '%s' is writable by others; not used.\n", prog_name, path);
        return false;
    }
    return true;
}

// The line is looked at before any page is taken: without a device, or with
// one that cannot be opened, the pages wait untouched and the daemon says
// why it ends.
bool lineUsable() {
    if (pagerDeviceUnset(defs.device)) {
        fprintf(stderr, "Error(%s): No paging device is set: name the modem's device under /dev as Default Device in %s.\n",
                prog_name, PAGER_DEFAULTS_FILE);
        return false;
    }
    const std::string path = std::string("/dev/") + defs.device;
    const int fd = strstr(defs.device, "..") != nullptr ? -1 : open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fprintf(stderr, "Error(%s): Cannot open the paging device %s: %s.\n", prog_name, path.c_str(),
                strstr(defs.device, "..") != nullptr ? "not a device under /dev" : strerror(errno));
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    tzset();
    prog_name = argv[0];
    if (readPagerDefaults() != 0) return 1;
    bool showKey = false;
    int c;
    opterr = 1;
    while ((c = getopt(argc, argv, "vic:d:m:h:o:e:?")) != -1) {
        switch (c) {
            case 'v':
                modem_debug = 1;
                debug_page_queue = 1;
                break;
            case 'i': showKey = true; break;
            case 'c': usage(); return 1;
            case 'd': snprintf(defs.device, sizeof defs.device, "%s", optarg); break;
            case 'm': snprintf(defs.modemFile, sizeof defs.modemFile, "%s", optarg); break;
            case 'h': db_host = optarg; break;
            case 'o':
                if (freopen(optarg, "a", stdout) == nullptr) {
                    fprintf(stderr, "Error(%s): Cannot open log file %s : %s\n", prog_name, optarg, strerror(errno));
                    return 1;
                }
                break;
            case 'e':
                if (freopen(optarg, "a", stderr) == nullptr) return 1;
                break;
            default:
                // -? asks for the usage; any other letter is a mistake.
                usage();
                return optind > 1 && strcmp(argv[optind - 1], "-?") == 0 ? 0 : 1;
        }
    }
    (void)db_host;
    if (optind < argc) {
        printf("Error: incorrect number of parameters.\n");
        usage();
        return 1;
    }
    // The log is a file more often than not: each line goes out whole, and
    // what a full disk cannot take is held and written once it can.
    for (FILE** stream : {&stdout, &stderr}) {
        fflush(*stream);
        const int fd = fcntl(fileno(*stream), F_DUPFD_CLOEXEC, 3);
        FILE* lines = fd >= 0 ? QZlineStream(fd) : nullptr;
        if (lines) *stream = lines;
        else if (fd >= 0) close(fd);
    }
    carrier_list = nameListCreate();
    if (carrier_list == nullptr) {
        fprintf(stderr, "Error(%s): Cannot create carrier list.  Possible memory problems.\n", prog_name);
        return 254;
    }
    if (!carriersFileSafe(PAGER_CARRIERS_FILE) || readCarriers(carrier_list, PAGER_CARRIERS_FILE) != 0) {
        fprintf(stderr, "Error(%s): Errors in paging carrier file '%s'.\n", prog_name, PAGER_CARRIERS_FILE);
        pager_free_lists();
        return 3;
    }
    if (!lineUsable()) {
        pager_free_lists();
        return pagerDeviceUnset(defs.device) ? PAGER_EXIT_NO_DEVICE : PAGER_EXIT_DEVICE;
    }
    retry_list = nameListCreate();
    if (retry_list == nullptr) {
        fprintf(stderr, "Error(%s): Cannot create retry list.  Possible memory problems.\n", prog_name);
        pager_free_lists();
        return 254;
    }
    page_queue = page_q_create(PAGE_Q_RECORD);
    if (page_queue == nullptr) {
        fprintf(stderr, "Error(%s): Cannot create queue, page_q_err: %d\n", prog_name, page_q_err);
        pager_free_lists();
        return 254;
    }
    // The key the queue's segment was made at, drawn by its maker.
    if (showKey) printf("IpcKey: 0x%x\n", static_cast<unsigned>(page_q_key(page_queue)));
    if (!pagerCatchStop()) {
        fprintf(stderr, "Error(%s): Cannot setup signal catch for SIGTERM/SIGINT : %s\n", prog_name, strerror(errno));
        pager_cleanup();
        return 253;
    }
    pagerOnStop(onStop);
    std::string why;
    pageJournalRecover(page_queue, PAGE_JOURNAL_DIR, recovered);
    if (!journal.open(PAGE_JOURNAL_DIR, &why)) {
        fprintf(stderr, "Error(%s): Cannot keep the journal of pages in hand: %s\n", prog_name, why.c_str());
        pager_cleanup();
        return 254;
    }
    next_page();
    int status = 0;
    while (page_in_hand) {
        switch (page_kind) {
            case direct: status = do_direct(); break;
            case carrier_dtmf: status = do_carrdtmf(); break;
            case alpha: status = do_alpha(current_page.pager_id); break;
            default: status = do_alpha(current_page.direct_number); break;
        }
        if (status < 0) break;
        status = 0;
    }
    pager_exit(status < 0 && line_failure != 0 ? line_failure : status);
}
