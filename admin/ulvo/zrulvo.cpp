// zrulvo: builds the master store of address translations from the node
// tables (-b), or applies it to the interface objects of the object
// database (-s).
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "masterstore.h"
#include "ulvolog.h"

namespace {

void usage() {
    fputs("QZ ULVO Master Store Utility\n\n"
          "Usage: zrulvo {-b | -s} [-f] [-l traceFile] [-u] [-h|?]\n\n"
          "Details:\n"
          "   -b            : Use this option to have zrulvo build the Master.store' file\n"
          "                   (this is the default mode if neither -b or -s are specified).\n"
          "   -s            : Use this option to have zrulvo run in 'Process ULVO Store' mode.\n"
          "   -f            : Use this option to have zrulvo unconditionally UNnormalize\n"
          "                   all normalized objects (useful only when -s is specified).\n"
          "   -l traceFile  : Optionally specify a trace file to store the progress of zrulvo.\n"
          "   -u            : Use this option to have zrulvo UNnormalize objects that are no\n"
          "                   longer in the Master.store file (useful only when -s is specified).\n"
          "   -h or -?      : Causes this usage information to be displayed.\n\n",
          stdout);
}

// Ends a run: the outputs are closed, and a run that could not do its work
// says so in its status.
[[noreturn]] void finish(int status) {
    close_event(ulvo::events());
    ulvo::closeOutputs();
    exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    ulvo::openLog();
    struct stat st;
    if (stat(ulvo::Dir, &st) != 0) {
        ulvo::logf("Detected missing QZ ULVO file(s); re-install QZ ULVO components. Exiting.\n");
        finish(1);
    }
    bool process = false, refresh = false, unnormalize = false;
    int c;
    // optopt is set only for a mistake: -? leaves it 0.
    while ((optopt = 0, c = getopt(argc, argv, "bfh?l:su")) != -1) {
        switch (c) {
            case 'b': process = false; break;
            case 's': process = true; break;
            case 'u': refresh = true; break;
            case 'f': unnormalize = true; break;
            case 'l': ulvo::openTrace(optarg, argv[0]); break;
            case 'h': usage(); finish(0);
            default:
                // Asked for, the usage ends the run well; after an option
                // getopt rejected (and named on standard error), with 1.
                usage();
                finish(optopt == 0 ? 0 : 1);
        }
    }
    if (optind < argc) {
        fprintf(stderr, "zrulvo: unexpected argument %s\n", argv[optind]);
        usage();
        finish(1);
    }
    if (unnormalize) refresh = false;

    if (open_event(ulvo::events(), 14, "/usr/QZ/sockets/trapd.socket", 2) < 0) {
        ulvo::logf("Unable to connect to trapd daemon (unable to send ULVO events). Exiting.\n");
        finish(1);
    }
    int status = 0;
    if (!process) {
        ZrUlvoBuildMasterStore store(ulvo::tracing());
        store.execute();
    } else if (QZwDbInit() < 0) {
        ulvo::logf("Unable to connect to object database; the qzwdb daemon must be running. Exiting.\n");
        status = 1;
    } else {
        ZrUlvoProcessMasterStore store(ulvo::tracing(), refresh, unnormalize);
        store.execute();
        QZwDone();
    }
    finish(status);
}
