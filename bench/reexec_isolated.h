// Every benchmark runs inside tools/qz-isolate, like the tests, so it can use
// the station's literal paths and ports without touching an installation.
// The benchmark's target defines QZ_ISOLATE_PATH (the script) and
// QZ_STAGE_DIR (the built programs to show in /usr/QZ/bin).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <vector>

// Re-runs this program under the isolation script with the same arguments;
// returns only when that fails (status 1).
inline int reexecIsolated(int argc, char** argv) {
    std::vector<char*> args{const_cast<char*>(QZ_ISOLATE_PATH), const_cast<char*>("--stage"),
                            const_cast<char*>(QZ_STAGE_DIR)};
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';
    args.push_back(self);
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(QZ_ISOLATE_PATH, args.data());
    perror("qz-isolate");
    return 1;
}
