// Where the topology daemon is (host and TCP port) and which product version
// the station runs.
#include "topm_clnt.h"

#include "qzwdb.h"

#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <arpa/inet.h>

#include <string>

extern "C" {

const char* topm_service_version_file = "/usr/QZ/service/version";

namespace {
double gVersion = 0.0;
const double kDefaultVersion = 3.2;

// The last complete "..." of the line converted, or false when there is none.
bool lastQuoted(const char* line, double* value) {
    const char* close = nullptr;
    const char* open = nullptr;
    for (const char* p = line; *p; ++p) {
        if (*p != '"') continue;
        if (!open) {
            open = p;
        } else {
            close = p;
            std::string text(open + 1, close);
            *value = atof(text.c_str());
            open = nullptr;
        }
    }
    return close != nullptr;
}
}  // namespace

char* getTopmServer(const char* dbname) {
    if (const char* env = getenv("TOPM_SERVER")) return strdup(env);
    const char* name = dbname ? dbname : QZwDbGetDefDbName();
    if (!name) return nullptr;
    const char* sep = strstr(name, "::");
    if (!sep) return nullptr;
    return strndup(name, static_cast<size_t>(sep - name));
}

int getTopmPort(const char*) {
    if (const char* env = getenv("TOPM_PORT")) return atoi(env);
    if (struct servent* s = getservbyname("qztopmd", nullptr)) return ntohs(static_cast<uint16_t>(s->s_port));
    return 8888;
}

double getServiceVersion(void) {
    if (gVersion != 0.0) return gVersion;
    FILE* f = fopen(topm_service_version_file, "r");
    if (!f) {
        gVersion = kDefaultVersion;
        return gVersion;
    }
    // Without a usable "Version.Release:" line the version is taken as the
    // one a missing file gives.
    double value = kDefaultVersion;
    char line[129];
    while (fgets(line, sizeof line, f)) {
        if (!strstr(line, "Version.Release:")) continue;
        double v = 0.0;
        if (lastQuoted(line, &v)) value = v;
        break;
    }
    fclose(f);
    gVersion = value;
    return gVersion;
}

void resetServiceVersion(void) { gVersion = 0.0; }

}  // extern "C"
