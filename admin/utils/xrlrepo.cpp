/*
 * Looks up the repository directory in the environment on each call.
 */
#include "xrlrepo.h"

#include <cstdlib>

std::string xrlRepositoryDir() {
    const char* env = getenv("XRLDIR");
    // A set but empty XRLDIR still counts, giving an empty path.
    return env ? env : "/usr/lib/objrepos/";
}
