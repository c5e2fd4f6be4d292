// zrwakeup: wakes sleeping nodes with a wake-on-LAN magic packet sent by UDP
// broadcast, multicast or both. Targets are MAC addresses, or node names
// whose MAC address is found in the object database (node -> interface ->
// IP address -> MAC address).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzcat.h"
#include "qzwdb.h"
#include "zrdbdevelopmentfunctions.h"
#include "zrsec.h"

QZ_DEFINE_MSG_CATALOG(_zrdbtoolsMsg, "zrdbtools.cat", Program)

namespace {

int G_USE_MULTICAST = 0;
std::string G_MULTICAST_ADDRESS;
int G_MULTICAST_TTL = 32;
int G_USE_BROADCAST = 0;
std::string G_BROADCAST_ADDRESS;
long G_SEND_PORT = 33333;
int G_PING_NODES = 0;
std::string G_NODE_LIST;
int G_NODE_LIST_GIVEN = 0;
std::string G_MAC_LIST;
int G_MAC_LIST_GIVEN = 0;
int G_ZORVANE_STARTED = 0;
const char G_A_SPACE[] = " ";
const char G_A_COLON[] = ":";

enum { kPacketSize = 102, kMacBytes = 6 };

const char* msg(int n, const char* text) { return _zrdbtoolsMsg(1, n, text); }

void PrintWakeupUsage() {
    static const char* const lines[] = {
        "Usage: zrwakeup [[-m Mcast Addr -t ttl] | [-b Bcast Addr]] [-c] [-p port]",
        "                [-n nodeList] [-a macList]",
        "",
        "Details:",
        "",
        "   -m <Mcast Addr> : specify a multicast address to send the wake-up packet to.",
        "                     valid range is 224.0.0.0 to 239.255.255.255.",
        "                     if '-m' option is used it is recommended to use the '-t' option.",
        "   -t <ttl>        : time-to-live for any packet sent via multicast.",
        "                     default value:",
        "                     32",
        "                     possible values:",
        "                     1         restricted to the same subnet",
        "                     32        restricted to the same site",
        "                     64        restricted to the same region",
        "                     128       restricted to the same continent",
        "                     255       unrestricted",
        "   -b <Bcast Addr> : specify a broadcast address to send the wake-up packet to.",
        "   -p <port>       : optionally specify the UDP port to send packet to on remote node.",
        "   -c              : optionally check IP Status of all nodes given in 'nodeList'.",
        "                     if node status is 'Normal' wake-up packet will not be sent.",
        "                     the QZ daemon qzwdb must be present with the use of '-c'.",
        "   -n <nodeList>   : comma separated list of nodes to wake-up (no spaces in between).",
        "                     this option may be omitted if the '-a' option is used.",
        "                     the QZ daemon qzwdb must be present with the use of '-n'.",
        "   -a <macList>    : optionally specify a comma separated list of MAC addresses that",
        "                     correspond to the nodeList given with the '-n' option.  If",
        "                     this option is not included, QZ will attempt to resolve",
        "                     MAC addresses for all nodes in the nodeList through qzwdb.",
        "   -h              : display this information.",
        "",
        "Examples:",
        "",
        "   zrwakeup -m 224.0.0.255 -t 1 -c -n hostA.example.com,hostB.example.com",
        "   zrwakeup -b 255.255.255.255 -a 080020882BAB",
        "   zrwakeup -b 255.255.255.255 -a 080020882BAB,00805F356052",
        "   zrwakeup -m 224.224.224.224 -n hostC.example.com -p 20220",
    };
    const size_t n = sizeof lines / sizeof lines[0];
    fputs("\n", stderr);
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 < n)
            fprintf(stderr, "%-88s\n", lines[i]);
        else
            fprintf(stderr, "%-86s\n\n", lines[i]);
    }
}

// Asked for (-h), the usage ends the tool well; after a command line it
// cannot use, with 1, before any packet is sent.
[[noreturn]] void usageExit(int status = 1) {
    PrintWakeupUsage();
    if (G_ZORVANE_STARTED) QZwDone();
    exit(status);
}

void openDatabase() {
    if (G_ZORVANE_STARTED) return;
    CheckObjectDatabase(InitObjectDatabase());
    G_ZORVANE_STARTED = 1;
}

// Digits only (an optional sign), as a number; anything else reads as 0.
long readNumber(const char* text) { return strtol(text, nullptr, 10); }

void ParseWakeupOptions(int argc, char** argv) {
    int c;
    while ((c = getopt(argc, argv, "m:t:b:p:n:a:ch")) != -1) {
        switch (c) {
        case 'm': G_USE_MULTICAST = 1; G_MULTICAST_ADDRESS = optarg; break;
        case 't': {
            long ttl = readNumber(optarg);
            if (ttl != 1 && ttl != 32 && ttl != 64 && ttl != 128 && ttl != 255) {
                fputs("\nThe ttl value specified with the -t option is invalid.\n", stderr);
                usageExit();
            }
            G_MULTICAST_TTL = static_cast<int>(ttl);
            break;
        }
        case 'b': G_USE_BROADCAST = 1; G_BROADCAST_ADDRESS = optarg; break;
        case 'p':
            G_SEND_PORT = readNumber(optarg);
            if (G_SEND_PORT == 0) {
                fputs("\nThe UDP port value specified with the -p option cannot be < 1.\n", stderr);
                usageExit();
            }
            break;
        case 'c': G_PING_NODES = 1; openDatabase(); break;
        case 'n': G_NODE_LIST_GIVEN = 1; G_NODE_LIST = optarg; openDatabase(); break;
        case 'a': G_MAC_LIST_GIVEN = 1; G_MAC_LIST = optarg; break;
        case 'h': usageExit(0);
        default: usageExit();
        }
    }
    if (optind < argc) {
        fprintf(stderr, "\nzrwakeup takes no operand: %s\n", argv[optind]);
        usageExit();
    }
    if (!G_USE_MULTICAST && !G_USE_BROADCAST) {
        fputs("\nPlease use the -m OR the -b option.\n", stderr);
        usageExit();
    }
    if (!G_NODE_LIST_GIVEN && !G_MAC_LIST_GIVEN) {
        fputs("\nYou must specify nodeList with the -n option if the -a option is not used.\n", stderr);
        usageExit();
    }
    // A port beyond 16 bits would reach the socket cut to another port.
    if (G_SEND_PORT < 0 || G_SEND_PORT > 65535) {
        fputs("\nYou must specify a valid UDP port for the -p option.\n", stderr);
        usageExit();
    }
}

int CountListItems(const std::string& list) {
    int n = 1;
    for (char ch : list)
        if (ch == ',') ++n;
    return n;
}

std::string GetListItem(const std::string& list, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = list.find(',', start) + 1;
    size_t end = list.find(',', start);
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Both field ids, or false after the field messages.
bool twoFields(const char* first, const char* second, QZwFieldId* a, QZwFieldId* b) {
    const char* names[2] = {first, second};
    QZwFieldId* ids[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        *ids[i] = QZwDbFieldNameToFieldId(names[i]);
        if (*ids[i] == 0) {
            fprintf(stderr, msg(2, "\n\tFieldID Not Found: %s returned %d"), names[i], 0);
            fputs(msg(3, "\n\tSuggestion:  Check spelling of the field or edit files under"), stderr);
            fputs(msg(4, "\n\t             \\usr\\qz\\fields to define a new field.  Then run"), stderr);
            fputs(msg(5, "\n\t             qzw_fields to load the new field in the database.\n"), stderr);
            return false;
        }
    }
    return true;
}

QZwObjectId objectNamed(const char* fieldName, QZwFieldId field, const std::string& name) {
    QZwObjectId id = QZwDbNameToObjectId(field, name.c_str());
    if (id == 0) fprintf(stderr, msg(6, "\n*Object Not Found: %s [%s] returned [%d].*"), fieldName, name.c_str(), 0);
    return id;
}

bool isDottedAddress(const char* t) {
    int parts = 0;
    const char* p = t;
    while (true) {
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
        ++parts;
        if (*p == '\0') return parts == 4;
        if (*p != '.' || parts == 4) return false;
        ++p;
    }
}

// The string text of a field, or false.
bool stringOf(QZwObjectId o, QZwFieldId f, std::string* out) {
    char* s = QZwDbGetFieldStringValue(o, f);
    if (!s) return false;
    *out = s;
    free(s);
    return true;
}

bool ResolveInterface(const std::string& node, std::string* out) {
    printf(msg(1, "\nResolving Interface for Node:         [%s]."), node.c_str());
    QZwFieldId sel = 0, list = 0;
    if (!twoFields("Selection Name", "TopM Interface List", &sel, &list)) return false;
    QZwObjectId o = objectNamed("Selection Name", sel, node);
    if (!o) return false;
    QZwFieldValue* v = QZwDbGetFieldValue(o, list);
    if (!v) return false;
    std::string first;
    if (v->is_list && v->un.list_val && v->un.list_val->count > 0 && v->un.list_val->list[0].un.string_val)
        first = v->un.list_val->list[0].un.string_val;
    else if (!v->is_list && v->field_type == qzwStringField && v->un.string_val)
        first = v->un.string_val;
    QZwDbFreeFieldValue(v);
    std::vector<std::string> tokens;
    char* copy = strdup(first.c_str());
    char* save = nullptr;
    for (char* t = strtok_r(copy, " ", &save); t; t = strtok_r(nullptr, " ", &save)) tokens.emplace_back(t);
    free(copy);
    if (tokens.empty()) return false;
    std::string name = node + G_A_COLON + tokens[0];
    for (size_t i = 1; i + 1 < tokens.size() && !isDottedAddress(tokens[i + 1].c_str()); ++i)
        name += G_A_SPACE + tokens[i];
    *out = name;
    return true;
}

bool ResolveIpAddress(const std::string& iface, std::string* out) {
    printf(msg(7, "\nResolving IP Address for Interface:   [%s]."), iface.c_str());
    QZwFieldId sel = 0, ip = 0;
    if (!twoFields("Selection Name", "IP Address", &sel, &ip)) return false;
    QZwObjectId o = objectNamed("Selection Name", sel, iface);
    return o && stringOf(o, ip, out);
}

bool ResolveMacForIp(const std::string& address, std::string* out) {
    printf(msg(8, "\nResolving MAC Address for IP Address: [%s]."), address.c_str());
    QZwFieldId ip = 0, phys = 0;
    if (!twoFields("IP Address", "SNMP ifPhysAddr", &ip, &phys)) return false;
    QZwObjectId o = objectNamed("IP Address", ip, address);
    std::string text;
    if (!o || !stringOf(o, phys, &text)) return false;
    *out = text.size() >= 2 ? text.substr(2) : "";
    return true;
}

bool ResolveMacAddress(const std::string& node, std::string* mac) {
    std::string iface, ip;
    return ResolveInterface(node, &iface) && ResolveIpAddress(iface, &ip) && ResolveMacForIp(ip, mac);
}

bool NodeIpStatusIsNormal(const std::string& node) {
    QZwFieldId sel = QZwDbFieldNameToFieldId("Selection Name");
    QZwFieldId status = QZwDbFieldNameToFieldId("IP Status");
    if (!sel || !status) return false;
    QZwObjectId o = QZwDbNameToObjectId(sel, node.c_str());
    if (!o) return false;
    QZwFieldValue* v = QZwDbGetFieldValue(o, status);
    if (!v) return false;
    int value = v->un.enum_val;
    QZwDbFreeFieldValue(v);
    char* name = QZwDbGetEnumName(status, value);
    if (!name) return false;
    printf(msg(22, "\nResolving IP Status For Node:         [%s]"), name);
    bool normal = strcmp(name, "Normal") == 0;
    free(name);
    return normal;
}

// Twelve hex digits, nothing else: anything else would give a packet for
// some other machine.
bool readMac(const std::string& text, unsigned char mac[kMacBytes]) {
    if (text.size() != 12) return false;
    for (char ch : text)
        if (!isxdigit(static_cast<unsigned char>(ch))) return false;
    for (int i = 0; i < kMacBytes; ++i) mac[i] = static_cast<unsigned char>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
    return true;
}

void BuildMagicPacket(const unsigned char mac[kMacBytes], unsigned char packet[kPacketSize]) {
    memset(packet, 0xFF, kMacBytes);
    for (int i = 0; i < 16; ++i) memcpy(packet + kMacBytes + i * kMacBytes, mac, kMacBytes);
}

void fail(int fd, int n, const char* text) {
    fputs(msg(n, text), stderr);
    perror("Info");
    if (fd >= 0) close(fd);
}

void SendWakeUp(const std::string& address, const unsigned char mac[kMacBytes], const std::string& macText,
                bool multicast, int ttl) {
    printf(msg(9, "\nBuilding Packet for MAC Address:      [%s]."), macText.c_str());
    unsigned char packet[kPacketSize];
    BuildMagicPacket(mac, packet);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return fail(-1, 10, "\n*Fatal Socket Construction Error.*\n");
    int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) < 0)
        return fail(fd, 0, "\n*Fatal Socket Construction Error.*\n");
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0)
        return fail(fd, 11, "\n*Fatal Socket Option Set Error: (EADDRINUSE).*\n");
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(G_SEND_PORT));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0)
        return fail(fd, 12, "\n*Fatal Socket Error: (bind).*\n");
    ip_mreq group = {};
    if (multicast) {
        printf(msg(17, "\nSubscribing to Multicast Address:     [%s]."), address.c_str());
        group.imr_multiaddr.s_addr = inet_addr(address.c_str());
        group.imr_interface.s_addr = htonl(INADDR_ANY);
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) < 0)
            return fail(fd, 18, "\n*Fatal Socket Option Set Error: (Join Multicast).*\n");
        printf(msg(19, "\nSetting Multicast TTL for Packets:    [%d]."), ttl);
        unsigned char t = static_cast<unsigned char>(ttl);
        if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &t, sizeof t) < 0) {
            fputs("\n*Non-Fatal Socket Option Set Error: (Set TTL).*\n", stderr);
            perror("Info");
        }
    }
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr(address.c_str());
    to.sin_port = htons(static_cast<uint16_t>(G_SEND_PORT));
    printf(msg(13, "\nSending Packet for MAC Address:       [%s]."), macText.c_str());
    fflush(stdout);
    if (sendto(fd, packet, kPacketSize, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != kPacketSize)
        return fail(fd, 14, "\n*Fatal Socket Send Error.*\n");
    if (multicast) {
        printf(msg(20, "\nUnSubscribing to Multicast Address:   [%s]."), address.c_str());
        if (setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &group, sizeof group) < 0) {
            fputs(msg(21, "\n*Fatal Socket Option Set Error: (Leave Multicast).*\n"), stderr);
            perror("Info");
        }
        printf(msg(15, "\nWake-Up Packet Sent via Multicast:    [%s].\n\n"), address.c_str());
    } else {
        printf(msg(16, "\nWake-Up Packet Sent via Broadcast:    [%s].\n\n"), address.c_str());
    }
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    int authorized = 0;
    int status = 0;
    zrs_isClientAuthorized("zrwakeup", "x", &authorized, &status);
    if (status != 0 || authorized == 0) {
        fprintf(stderr, msg(25, "zrs_isClientAuthorized(): permission denied for \"%s\".\n"), "zrwakeup");
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        zrs_deleteSecContext();
        exit(1);
    }
    ParseWakeupOptions(argc, argv);

    const std::string& list = G_MAC_LIST_GIVEN ? G_MAC_LIST : G_NODE_LIST;
    const int count = CountListItems(list);
    for (int i = 0; i < count; ++i) {
        std::string item = GetListItem(list, i);
        std::string macText;
        std::string node = G_MAC_LIST_GIVEN ? "" : item;
        if (G_MAC_LIST_GIVEN)
            macText = item;
        else if (!item.empty())
            ResolveMacAddress(item, &macText);
        unsigned char mac[kMacBytes];
        if (!readMac(macText, mac)) {
            fprintf(stderr, msg(27, "\n*Valid MAC Address NOT Found For The Given Node: [%s].*\n\n"), item.c_str());
            continue;
        }
        if (G_PING_NODES && NodeIpStatusIsNormal(node)) {
            fprintf(stderr, msg(26, "\n*Node [%s] currently has '%s' IP Status.*\n*Wake-up skipped.*\n"), node.c_str(),
                    "Normal");
            continue;
        }
        if (G_USE_BROADCAST) SendWakeUp(G_BROADCAST_ADDRESS, mac, macText, false, 0);
        if (G_USE_MULTICAST) SendWakeUp(G_MULTICAST_ADDRESS, mac, macText, true, G_MULTICAST_TTL);
    }
    fflush(stdout);
    if (G_ZORVANE_STARTED) ExitTool();
    return 0;
}
