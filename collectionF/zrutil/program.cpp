#include <cstdio>
#include <cstdlib>

#include "zrutil.h"

const char* ProgramName = "zrUtil";

void exitProgram(int status) {
    fflush(stdout);
    exit(status);
}
