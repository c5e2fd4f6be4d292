#include "TestModeId.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace zrsadmin {

std::string officialHostName(const std::string& host) {
    struct addrinfo hints {};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return "";
    const std::string name = res->ai_canonname ? res->ai_canonname : "";
    freeaddrinfo(res);
    return name;
}

std::string localOfficialName(const HostResolver& resolve) {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return resolve(name);
}

TestModeId completeTestModeId(std::string& id, const HostResolver& resolve) {
    if (id == "@") return TestModeId::Completed;
    if (id.empty()) return TestModeId::Empty;
    const std::string local = localOfficialName(resolve);
    if (local.empty()) return TestModeId::BadHost;
    std::string out = id;
    const size_t at = out.find('@');
    if (at == std::string::npos) {
        out += "@" + local;
    } else if (at + 1 == out.size()) {
        out += local;
    } else {
        const std::string host = out.substr(at + 1);
        if (host.find('.') == std::string::npos) {
            const std::string official = resolve(host);
            if (official.empty()) return TestModeId::BadHost;
            const size_t dot = official.find('.');
            if (dot != std::string::npos) out += official.substr(dot);
        } else {
            const size_t i = static_cast<size_t>(std::count(host.begin(), host.end(), '.')) + 1;
            const size_t j = static_cast<size_t>(std::count(local.begin(), local.end(), '.')) + 1;
            if (i < j) {
                // The local name from its i-th dot on.
                size_t dot = std::string::npos;
                for (size_t k = 0, from = 0; k < i; ++k, from = dot + 1) dot = local.find('.', from);
                out += local.substr(dot);
            }
        }
    }
    if (out.size() > 255) return TestModeId::BadHost;
    id = out;
    return TestModeId::Completed;
}

}  // namespace zrsadmin
