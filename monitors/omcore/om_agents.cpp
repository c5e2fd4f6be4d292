#include "om_agents.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "om_config.h"
#include "om_names.h"

std::string omResolveIPv4(const std::string& host) {
    if (host.empty()) return std::string();
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::string();
    char text[INET_ADDRSTRLEN] = {0};
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return text;
}

std::string omDottedIPv4(const std::string& host) {
    in_addr a;
    char text[INET_ADDRSTRLEN] = {0};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1 || !inet_ntop(AF_INET, &a, text, sizeof text)) return std::string();
    return text;
}

std::map<std::string, std::vector<std::string>> omListedAgents(const std::string& dir, OmTrace& trace,
                                                               const OmHostLookup& lookup,
                                                               std::set<std::string>* pending,
                                                               std::set<std::string>* unknown) {
    std::map<std::string, std::vector<std::string>> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (omValidAppName(name)) names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        FeederConfig cfg;
        FeederConfigFile file(cfg, trace);
        file.myfilename = path;
        if (file.openconfig(path) != 9) continue;
        int rc = file.getsourcex();
        file.closeconfig();
        if (rc != 1 || cfg.peerhost.empty()) continue;
        OmHostAnswer a = lookup(cfg.peerhost);
        if (a.kind == OmHostAnswer::known && !a.address.empty()) {
            out[a.address].push_back(name);
        } else if (a.kind == OmHostAnswer::pending) {
            if (pending) pending->insert(cfg.peerhost);
        } else if (unknown) {
            unknown->insert(cfg.peerhost);
        }
    }
    return out;
}
