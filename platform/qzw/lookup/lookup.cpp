// Installation and server lookups.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "qzlookup.h"

namespace {

const char* kConfDir = "/usr/QZ/conf";
const char* kDatabases = "/usr/QZ/databases";

std::string thisHost() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) < 0) return "localhost";
    return name;
}

// The first word of the configuration directory's "server" file.
std::string serverFromFile() {
    std::string path = std::string(kConfDir) + "/server";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return "";
    char line[512] = {};
    std::string word;
    while (word.empty() && std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '#') continue;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) word += *p++;
    }
    std::fclose(f);
    return word.size() <= QZ_MAX_SERVER_NAME ? word : "";
}

// Host names compare without case; a name with a domain matches its own
// first label (the server named "nms" is this host "nms.example.org").
bool sameHost(const std::string& a, const std::string& b) {
    if (strcasecmp(a.c_str(), b.c_str()) == 0) return true;
    std::string sa = a.substr(0, a.find('.')), sb = b.substr(0, b.find('.'));
    bool oneShort = a.find('.') == std::string::npos || b.find('.') == std::string::npos;
    return oneShort && strcasecmp(sa.c_str(), sb.c_str()) == 0;
}

bool isLoopbackName(const std::string& n) {
    return strcasecmp(n.c_str(), "localhost") == 0 || n == "127.0.0.1" || n == "::1";
}

}  // namespace

extern "C" {

const char* _QZconfDirName(void) { return kConfDir; }
const char* _QZDefaultconfDirName(void) { return kConfDir; }

const char* _QZsnmpCollectDirName(void) {
    static char dir[64];
    std::snprintf(dir, sizeof dir, "%s/snmpCollect", kDatabases);
    return dir;
}

char* QZDefaultServerName(void) {
    const char* env = getenv("ZRSERVER");
    if (env && *env) {
        if (std::strlen(env) > QZ_MAX_SERVER_NAME) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        return strdup(env);
    }
    std::string name = serverFromFile();
    if (name.empty()) name = thisHost();
    return strdup(name.c_str());
}

char* _QZDefaultServerName(void) { return QZDefaultServerName(); }

int ZRisClient(void) {
    char* server = QZDefaultServerName();
    if (!server) return 0;
    std::string s = server;
    free(server);
    return !(isLoopbackName(s) || sameHost(s, thisHost()));
}

int _ZRisClient(void) { return ZRisClient(); }

int QZDefMode(void) {
    const char* mode = getenv("ZRMODE");
    return mode && std::strcmp(mode, "1") == 0 ? 1 : 0;
}

int _QZDefMode(void) { return QZDefMode(); }

const char* QZdefmapDirName(void) {
    static char dir[64];
    std::snprintf(dir, sizeof dir, "%s/defmap", kDatabases);
    return dir;
}

const char* _QZmapdbDirName(void) {
    static char dir[512];
    if (QZDefMode() == 1 && ZRisClient())
        std::snprintf(dir, sizeof dir, "%s/maps.%s", kDatabases, thisHost().c_str());
    else
        std::snprintf(dir, sizeof dir, "%s/maps", kDatabases);
    return dir;
}

char* QZConcatPath(char* path, const char* component) {
    if (!path || !component || !*component) return path;
    size_t len = std::strlen(path);
    if (len > 0 && path[len - 1] != '/') std::strcat(path, "/");
    std::strcat(path, component);
    return path;
}

char* _QZConcatPath(char* path, const char* component) { return QZConcatPath(path, component); }

int QZMakeDir(const char* path, int mode, int parents) {
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return 0;
        errno = ENOTDIR;
        return -1;
    }
    if (parents) {
        std::string p = path;
        for (size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1)) {
            std::string head = p.substr(0, at);
            if (mkdir(head.c_str(), static_cast<mode_t>(mode)) < 0 && errno != EEXIST) return -1;
        }
    }
    if (mkdir(path, static_cast<mode_t>(mode)) < 0) {
        if (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
        return -1;
    }
    return 1;
}

int _QZMakeDir(const char* path, int mode, int parents) { return QZMakeDir(path, mode, parents); }

}  // extern "C"
