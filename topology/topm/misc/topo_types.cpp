// The interface types of the SNMP interfaces table by number, and the
// object statuses by name.
#include <cstring>

#include "topo_format.h"
#include "topo_util.h"

namespace {

const char* const ifTypes[] = {
    "Unknown",  // 0
    "other",  // 1
    "regular 1822",  // 2
    "hdh1822",  // 3
    "ddn x25",  // 4
    "rfc877 x25",  // 5
    "ethernet csmacd",  // 6
    "ieee 802.3 csmacd",  // 7
    "ieee 802.4 tokenBus",  // 8
    "ieee 802.5 tokenRing",  // 9
    "iso88026_man",  // 10
    "starLan",  // 11
    "proteon 10MBit",  // 12
    "proteon 80MBit",  // 13
    "hyperchannel",  // 14
    "fddi",  // 15
    "lapb",  // 16
    "sdlc",  // 17
    "T-1 carrier (ds1)",  // 18
    "cept (e1)",  // 19
    "basicIsdn",  // 20
    "primaryIsdn",  // 21
    "point to point serial",  // 22
    "Point to Point (ppp)",  // 23
    "Software Loopback",  // 24
    "EON (CLNP over IP)",  // 25
    "3Mbit Ethernet",  // 26
    "nsip (XNS over IP)",  // 27
    "SLIP (Serial Line IP)",  // 28
    "ultra",  // 29
    "T-3 carrier (ds3)",  // 30
    "sip (SMDS)",  // 31
    "Frame Relay",  // 32
    "RS232 Port",  // 33
    "Parallel Port",  // 34
    "Arcnet",  // 35
    "Arcnet Plus",  // 36
    "ATM",  // 37
    "MIO X25",  // 38
    "SONET or SDH",  // 39
    "X25 PLE",  // 40
    "ISO-8802211C",  // 41
    "LocalTalk",  // 42
    "SMDS Dxi",  // 43
    "Frame Relay DCE",  // 44
    "V35",  // 45
    "HSSI",  // 46
    "HIPPI",  // 47
    "Generic Modem",  // 48
    "AAL5 over ATM",  // 49
    "Base Station 80211",  // 50
    "Remote Station 80211",  // 51
    "SMDS Intercarrier",  // 52
    "Proprietary Virtual/Internal",  // 53
    "SNA Session",  // 54
    "100BaseVG",  // 55
    "Fibre Channel",  // 56
    "HIPPI interfaces",  // 57
    "frameRelayInterconnect",  // 58
    "8023 emulation over ATM",  // 59
    "8025 emulation over ATM",  // 60
    "ATM Emulated circuit",  // 61
    "Fast Ethernet (100BaseT)",  // 62
    "ISDN and X.25",  // 63
    "CCITT V.11/X.21",  // 64
    "CCITT V.36",  // 65
    "CCITT G703 at 64Kbps",  // 66
    "g703at2mb Obsolete see DS1-MIB",  // 67
    "SNA QLLC",  // 68
    "Fast Ethernet (100BaseFX)",  // 69
    "Channel",  // 70
    "ieee80211 radio spread spectrum",  // 71
    "Vorlex System 360/370 OEMI Channel",  // 72
    "Vorlex Enterprise Systems Connection",  // 73
    "Data Link Switching",  // 74
    "ISDN S/T interface",  // 75
    "ISDN U interface",  // 76
    "Link Access Protocol D",  // 77
    "IP Switching Objects",  // 78
    "Remote Source Route Bridging",  // 79
    "ATM Logical Port",  // 80
    "Digital Signal Level 0",  // 81
    "ds0Bundle",  // 82
    "Bisynchronous Protocol",  // 83
    "Asynchronous Protocol",  // 84
    "Combat Net Radio",  // 85
    "ISO 802.5r DTR",  // 86
    "Ext Pos Loc Report Sys",  // 87
    "Appletalk Remote Access Protocol",  // 88
    "Proprietary Connectionless Protocol",  // 89
    "CCITT-ITU X.29 PAD Protocol",  // 90
    "CCITT-ITU X.3 PAD Facility",  // 91
    "Multiproto Interconnect over FR",  // 92
    "CCITT-ITU X213",  // 93
    "Asymmetric Digital Subscriber Loop",  // 94
    "Rate-Adapt. Digital Subscriber Loop",  // 95
    "Symmetric Digital Subscriber Loop",  // 96
    "Very H-Speed Digital Subscrib. Loop",  // 97
    "ISO 802.5 CRFP",  // 98
    "Myricom Myrinet",  // 99
    "Voice recEive and transMit",  // 100
    "Voice Foreign Exchange Office",  // 101
    "Voice Foreign Exchange Station",  // 102
    "Voice encapsulation",  // 103
    "Voice over IP encapsulation",  // 104
    "ATM DXI",  // 105
    "ATM FUNI",  // 106
    "ATM IMA",  // 107
    "PPP Multilink Bundle",  // 108
    "Vorlex ipOverCdlc",  // 109
    "Vorlex Common Link Access to Workstn",  // 110
    "Vorlex stackToStack",  // 111
    "Vorlex VIPA",  // 112
    "Vorlex multi-protocol channel support",  // 113
    "Vorlex ipOverAtm",  // 114
    "ISO 802.5j Fiber Token Ring",  // 115
    "Vorlex twinaxial data link control",  // 116
    "Gigabit Ethernet",  // 117
    "HDLC",  // 118
    "LAP F",  // 119
    "V.37",  // 120
    "Multi-Link Protocol",  // 121
    "X25 Hunt Group",  // 122
    "Transp HDLC",  // 123
    "Interleave channel",  // 124
    "Fast channel",  // 125
    "IP (for APPN HPR in IP networks",  // 126
    "CATV Mac Layer",  // 127
    "CATV Downstream interface",  // 128
    "CATV Upstream interface",  // 129
    "Avalon Parallel Processor",  // 130
    "Encapsulation interface",  // 131
    "Coffee pot",  // 132
    "Circuit Emulation Service",  // 133
    "ATM Sub Interface",  // 134
    "Layer 2 Virtual LAN using 802.1Q",  // 135
    "Layer 3 Virtual LAN using IP",  // 136
    "Layer 3 Virtual LAN using IPX",  // 137
    "IP over Power Lines",  // 138
    "Multimedia Mail over IP",  // 139
    "Dynamic syncronous Transfer Mode",  // 140
    "Data Communications Network",  // 141
    "IP Forwarding Interface",  // 142
    "Multi-rate Symmetric DSL",  // 143
    "IEEE1394 High Performance Serial Bus",  // 144
    "HIPPI-6400",  // 145
    "DVB-RCC MAC Layer",  // 146
    "DVB-RCC Downstream Channel",  // 147
    "DVB-RCC Upstream Channel",  // 148
    "ATM Virtual Interface",  // 149
    "MPLS Tunnel Virtual Interface",  // 150
    "Spatial Reuse Protocol",  // 151
    "Voice Over ATM",  // 152
    "Voice Over Frame Relay",  // 153
};

constexpr int ifTypeCount = sizeof ifTypes / sizeof ifTypes[0];

struct StatusEntry {
    const char* name;
    int value;
    int msg;  // catalogue number; 0 shows the built-in name
};

const StatusEntry statuses[] = {
    {"Unknown", 1, 0},      {"unknown", 1, 0},      {"Up", 2, 0},         {"up", 2, 0},
    {"Marginal", 3, 0},     {"marginal", 3, 0},     {"Down", 4, 0},       {"down", 4, 0},
    {"Unmanaged", 5, 0},    {"unmanaged", 5, 0},    {"Critical", 4, 0},   {"critical", 4, 0},
    {"Normal", 2, 0},       {"normal", 2, 0},       {"Acknowledged", 6, 0}, {"acknowledged", 6, 0},
    {"User1", 7, 0},        {"user1", 7, 0},        {"User2", 8, 0},      {"user2", 8, 0},
    {"Unreachable", 9, 0},  {"unreachable", 9, 0},
};

char typeBuf[60];
char statusBuf[60];

const char* keep(char* buf, size_t size, const char* text) {
    strncpy(buf, text, size - 1);
    buf[size - 1] = '\0';
    return buf;
}

int nullSafeCompare(const char* a, const char* b) {
    return strcmp(a ? a : "", b ? b : "");
}

}  // namespace

int ifTypeValue(const char* name) {
    if (name == nullptr) return 1;
    for (int i = 0; i < ifTypeCount; ++i)
        if (strcmp(ifTypes[i], name) == 0) return i;
    return 1;
}

const char* ifTypeName(int type) {
    return keep(typeBuf, sizeof typeBuf, type >= 0 && type < ifTypeCount ? ifTypes[type] : ifTypes[1]);
}

int statusValue(const char* name) {
    for (const StatusEntry& e : statuses)
        if (nullSafeCompare(e.name, name) == 0) return e.value;
    return 1;
}

const char* statusName(int status) {
    for (const StatusEntry& e : statuses)
        if (e.value == status)
            return keep(statusBuf, sizeof statusBuf, e.msg != 0 ? _qz_ipMsg(1, e.msg, e.name) : e.name);
    return keep(statusBuf, sizeof statusBuf, statuses[0].name);
}
