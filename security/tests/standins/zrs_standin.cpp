// Stands in for a program that the security library starts (the client
// daemon, the login program): appends one line with its name, user, tag and
// arguments to a log file, then exits with a chosen status or waits for a
// signal.
//   ZRS_STANDIN_LOG   the log file (default /tmp/standin.log)
//   ZRS_STANDIN_TAG   a text copied into the line
//   ZRS_STANDIN_EXIT  the exit status (default 0)
//   ZRS_STANDIN_SLEEP when set, waits for a signal instead of exiting
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* log = getenv("ZRS_STANDIN_LOG");
    const char* tag = getenv("ZRS_STANDIN_TAG");
    FILE* f = fopen(log && *log ? log : "/tmp/standin.log", "a");
    if (f) {
        char self[4096];
        snprintf(self, sizeof self, "%s", argc > 0 ? argv[0] : "?");
        fprintf(f, "%s uid=%d tag=%s args=", basename(self), static_cast<int>(getuid()), tag ? tag : "");
        for (int i = 0; i < argc; ++i) fprintf(f, "%s%s", i ? " " : "", argv[i]);
        fputc('\n', f);
        fclose(f);
    }
    if (getenv("ZRS_STANDIN_SLEEP"))
        for (;;) pause();
    const char* code = getenv("ZRS_STANDIN_EXIT");
    return code ? atoi(code) : 0;
}
