/* A stand-in for the daemon status program. It notes how it was started (the
 * name it was called by, its parent, its own pid, the descriptors it was
 * given and its blocked signals) in /tmp/zrstat-record, then answers with
 * the text of /tmp/zrstat-answer. The answer is written by a child of its
 * own after the stub itself has ended: the caller is still reading when the
 * stub's end is signalled, which is when a SIGCHLD handler left free to run
 * would take it. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static void blockedSignals(char* out, size_t size) {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    out[0] = '\0';
    if (!f) return;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "SigBlk:", 7) == 0) {
            char* v = line + 7;
            while (*v == ' ' || *v == '\t') ++v;
            v[strcspn(v, "\n")] = '\0';
            snprintf(out, size, "%s", v);
        }
    fclose(f);
}

int main(int argc, char** argv) {
    (void)argc;
    /* Before anything of the stub's own is open. */
    int given[64];
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (d) {
        int own = dirfd(d);
        struct dirent* e;
        while ((e = readdir(d)) != NULL && n < 64) {
            if (e->d_name[0] == '.') continue;
            int fd = atoi(e->d_name);
            if (fd != own) given[n++] = fd;
        }
        closedir(d);
    }
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && given[j - 1] > given[j]; --j) {
            int t = given[j];
            given[j] = given[j - 1];
            given[j - 1] = t;
        }
    char mask[256]; /* a whole status line fits */
    blockedSignals(mask, sizeof mask);

    FILE* record = fopen("/tmp/zrstat-record", "w");
    if (!record) return 3;
    fprintf(record, "argv0 %s\nparent %ld\npid %ld\nblocked %s\nfds", argv[0], (long)getppid(), (long)getpid(), mask);
    for (int i = 0; i < n; ++i) fprintf(record, " %d", given[i]);
    fprintf(record, "\n");
    fclose(record);

    pid_t answerer = fork();
    if (answerer < 0) return 4;
    if (answerer == 0) {
        usleep(200000);
        FILE* answer = fopen("/tmp/zrstat-answer", "r");
        if (answer) {
            char buf[4096];
            size_t got;
            while ((got = fread(buf, 1, sizeof buf, answer)) > 0)
                if (write(1, buf, got) < 0) break;
            fclose(answer);
        }
        _exit(0);
    }
    return 0;
}
