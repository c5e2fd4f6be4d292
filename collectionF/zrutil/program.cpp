#include <cstdio>
#include <cstdlib>

#include "zrutil.h"

const char* ProgramName = "zrUtil";

void exitProgram(int status) {
    fflush(stdout);
    exit(status);
}

namespace {
bool failed = false;
}

void markFailed() { failed = true; }

void reportFailure(const char* format, const char* reason) {
    printf(format, reason);
    markFailed();
}

int programStatus() { return failed ? 1 : 0; }
