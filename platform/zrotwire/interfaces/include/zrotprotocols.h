// Vertex protocols: interface-type numbers (1 to 49 the SNMP ifType
// numbers) with the names the topology model and the graph API give them.
// They are plain numbers on the wire and in the API: nothing is range-checked
// against this list, and a number without a name is as good as one with.
// 52 and 53 carry two names each, the model's and the graph API's; 81 is
// also M3100, as the dump tool's generated programs write it.
#pragma once

#include <cstdint>

enum vertexProtocol7603Type : int32_t {
    NONEXISTENT = 0, OTHER_PROTOCOL = 1, REGULAR1822 = 2, HDH1822 = 3, DDN_X25 = 4, RFC877_X25 = 5,
    ETHERNET_CSMACD = 6, ISO88023_CSMACD = 7, ISO88024_TOKENBUS = 8, ISO88025_TOKENRING = 9, ISO88026_MAN = 10,
    STARLAN = 11, PROTEON_10MBIT = 12, PROTEON_80MBIT = 13, HYPERCHANNEL = 14, FDDI = 15, LAPB = 16, SDLC = 17,
    DSL = 18, EL = 19, BASIC_ISDN = 20, PRIMARY_ISDN = 21, PROP_P_P_SERIAL = 22, PPP = 23, SW_LOOPBACK = 24,
    EON = 25, ETHERNET_3MBIT = 26, NSIP = 27, SLIP = 28, ULTRA = 29, DS3 = 30, SIP = 31, FRAME_RELAY = 32,
    RS232_PORT = 33, PARALLEL_PORT = 34, ARCNET = 35, ARCNET_PLUS = 36, ATM = 37, MIO_X25 = 38, SONET_SDH = 39,
    X25_PLE = 40, ISO_8802211C = 41, LOCAL_TALK = 42, SMDS_DXI = 43, FRAME_RELAY_DCE = 44, V35 = 45, HSSI = 46,
    HIPPI = 47, GENERIC_MODEM = 48, AAL5_OVER_ATM = 49, BASE_STATION_80211 = 50, REMOTE_STATION_80211 = 51,
    SMDS_INTERCARRIER = 52, APPN_END_NODE = 52, PROP_VIRT_INTERNAL = 53, APPN_NETWORK_NODE = 53, SNA_SESSION = 54,
    SNA_TG = 55, IP = 56, LANFDDI = 57, LANTR = 58, DATA_LINK_SW = 65, HUBX900 = 70, HUBX900_MOD = 71,
    HUBX900_PORT = 72, HUBX900_TRUNK = 73, RMX3000 = 74, BBNS = 75, SNA_LINK = 76, LANBRIDGE = 77, LANTRSNMP = 78,
    RMX3000_CLI = 79, OMNIPOINT1 = 80, M_3100 = 81, M3100 = 81, LANRMON = 82, LANCLAM = 83, RMX3000_MGR = 84,
    MS_SMS = 85,
    DECNET_PHASE_IV = 86, DECNET_OSI = 87, RBMS_MOP = 88, TS_MOP = 89, IPX = 90, NETWARE_SVR = 91, ARDISNET = 92,
    SAPR3_MGR = 93, MAINT_OP_CONSOLE = 94, ZORVANE_WIN = 95, SYSTEMS_MGT = 96, RPE = 97, DCHP = 98, DECTOOLS = 99,
    CONTROLWARE = 100,
};
