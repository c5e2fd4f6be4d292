// Whether a program runs as a web server's gateway program under an account
// root has named, so that it may skip the user-rights check.
#include "zrsgateway.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "zrsdaemon.h"

int zrs_isGatewayCallerAt(const char* settingPath) {
    if (!getenv("QUERY_STRING")) return 0;
    std::string text;
    if (zrsd_readRootFile(settingPath ? settingPath : ZRS_GATEWAY_ACCOUNTS, S_IWGRP | S_IWOTH, 1 << 16, text) != 0)
        return 0;
    struct passwd* pw = getpwuid(getuid());
    if (!pw || !pw->pw_name) return 0;
    const std::string me = pw->pw_name;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name[0] == '#') continue;
        if (name == me) return 1;
    }
    return 0;
}

int zrs_isGatewayCaller(void) { return zrs_isGatewayCallerAt(nullptr); }
