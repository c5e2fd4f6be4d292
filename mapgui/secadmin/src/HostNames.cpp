/*
 * Fills out a host name by counting its dots and appending what is missing, either from the host's
 * own official name or from the local station's. The one-argument form supplies the resolver's
 * answers to the other, which itself does no lookup.
 */
#include "HostNames.h"

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zrsadmin {

namespace {

const size_t kMaxName = 255;

// A dot in first place is not counted, here or in nthDot, so both number the dots alike.
size_t dotsAfterFirst(const std::string& s) {
    size_t n = 0;
    for (size_t i = 1; i < s.size(); ++i) n += s[i] == '.';
    return n;
}

// The position of the k-th '.' after the first character (k from 1).
size_t nthDot(const std::string& s, size_t k) {
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] == '.' && --k == 0) return i;
    return std::string::npos;
}

std::string officialName(const std::string& host) {
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return "";
    std::string out = found->ai_canonname ? found->ai_canonname : "";
    freeaddrinfo(found);
    return out;
}

}  // namespace

std::string completeHostName(const std::string& name, const std::string& localOfficial,
                             const std::function<std::string(const std::string&)>& officialOf) {
    // Without a local official name even a short name stays as it is, and officialOf is not
    // called.
    if (name == "*" || name.empty() || localOfficial.empty()) return name;
    std::string out = name;
    const size_t i = 1 + dotsAfterFirst(name);
    if (i == 1) {
        const std::string official = officialOf(name);
        const size_t dot = official.empty() ? std::string::npos : official.find('.', 1);
        if (dot != std::string::npos) out += official.substr(dot);
    } else {
        const size_t j = 1 + dotsAfterFirst(localOfficial);
        // With "ws1.ops" and local "cwp1.ops.example.org", i is 2 and j is 4, so ".example.org"
        // from the second dot is added. j > i guarantees that this dot exists; substr would throw
        // on npos.
        if (j > i) out += localOfficial.substr(nthDot(localOfficial, i));
    }
    if (out.size() > kMaxName) out.resize(kMaxName);
    return out;
}

std::string completeHostName(const std::string& name) {
    if (name == "*") return name;
    // The last byte is kept out of the call and stays zero, so a cut name is still terminated.
    char local[257] = "";
    if (gethostname(local, sizeof local - 1) != 0) return name;
    return completeHostName(name, officialName(local), officialName);
}

}  // namespace zrsadmin
