
/*
 * Decides whether a missing need must fail the test, and words the message that reports it.
 */
#include <cstdlib>
#include <cstring>

#include "qztest.h"

namespace qztest {

bool underCI() {
    const char* ci = std::getenv("CI");
    // The match is exact, so CI=False still counts as CI.
    return ci && *ci && std::strcmp(ci, "0") != 0 && std::strcmp(ci, "false") != 0;
}

std::string needMessage(const std::string& what, const std::string& why) {
    return "needs " + what + ": " + (why.empty() ? "not available here" : why);
}

}  // namespace qztest
