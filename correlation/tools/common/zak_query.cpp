/*
 * Turns the addresses of a map selection into the arguments of one event dump. zakOrigin and
 * zakInterfaceName help to settle a single address per selected object, and zakDumpCommand joins
 * those addresses through zakOriginList into one condition.
 */
#include "zak_query.h"

#include <arpa/inet.h>

std::string zakOriginList(const std::vector<std::string>& addresses) {
    std::string list;
    for (size_t i = 0; i < addresses.size(); ++i) {
        if (i) list += ",";
        list += "'";
        for (char c : addresses[i]) {
            if (c == '\'') list += '\'';
            list += c;
        }
        list += "'";
    }
    return list;
}

std::vector<std::string> zakDumpCommand(const std::string& server, const std::string& resultFile, int count,
                                        const std::vector<std::string>& addresses) {
    std::vector<std::string> argv = {"fwevdump"};
    if (!server.empty()) argv.insert(argv.end(), {"-S", server});
    // The condition stays a single argument, blanks and quotes included.
    argv.insert(argv.end(), {"-f", resultFile, "-o", "DESC", "-m", std::to_string(count), "-w",
                             "origin in (" + zakOriginList(addresses) + ")", "-d"});
    return argv;
}

std::string zakInterfaceName(const std::string& host, const std::string& firstEntry) {
    if (firstEntry.empty()) return host;
    // For an entry without a blank find gives npos, and substr then takes the whole entry.
    return host + ":" + firstEntry.substr(0, firstEntry.find(' '));
}

std::string zakOrigin(const std::string& interfaceAddress, const std::vector<std::string>& vertexAddresses,
                      const std::string& ownAddress) {
    if (!interfaceAddress.empty()) return interfaceAddress;
    for (const std::string& a : vertexAddresses) {
        in_addr dotted{};
        // inet_pton with AF_INET takes dotted IPv4 only, so a host name or an IPv6 address is
        // passed over.
        if (inet_pton(AF_INET, a.c_str(), &dotted) == 1) return a;
    }
    return ownAddress;
}
