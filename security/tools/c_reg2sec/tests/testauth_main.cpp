// c_reg2sec with the security service's answer taken from the environment
// (REG2SEC_TEST_AUTH="authorized status"), for the command's tests.
#include <cstdio>
#include <cstdlib>

#include "reg2sec.h"

namespace {

void answer(const char*, const char*, int* authorized, int* status) {
    const char* v = getenv("REG2SEC_TEST_AUTH");
    *authorized = 1;
    *status = 0;
    if (v && sscanf(v, "%d %d", authorized, status) != 2) *authorized = 0;
}

void closeContext() {
    if (const char* log = getenv("REG2SEC_TEST_CLOSED"))
        if (FILE* f = fopen(log, "a")) {
            fputs("closed\n", f);
            fclose(f);
        }
}

}  // namespace

int main(int argc, char** argv) { return reg2sec::run(argc, argv, answer, closeContext); }
