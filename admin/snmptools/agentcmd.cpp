// agentget, agentset, agentnext, agenttrap, agentwalk: one program that acts
// as the command named by the last component of the name it was run under.
// Built twice: with AGENTCMD_AUTHORISED the security service must allow the
// user to run the command; the other build makes no check.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "agentcmd_run.h"
#include "qzmib.h"
#include "qzsnmp.h"
#include "qzsnmp_api.h"
#include "qzsnmp_dump.h"
#include "qzsnmp_errors.h"
#include "qzsnmp_hostaddr.h"
#include "qzutil.h"
#include "snmpcmds_msg.h"
#include "unmanage_community.h"
#ifdef AGENTCMD_AUTHORISED
#include "zrsec.h"
#include "zrsauth.h"
#include "zrsgateway.h"
#endif

// Runs one SNMP request from the command line, with the program's own base name choosing which
// kind. main turns that name into cmdType, PDUTYPE and MINARGS, then parses options, checks the
// argument count, opens a session and fills a PDU before handing over to runRequest. The helpers
// read cmdType to pick the usage text and the argument layout, so it must be set before they are
// called. Errors found here end the process through quit with status 1, so the helpers have no
// failure value for a caller to check.
const char* progname = "";
// Stays -1 until main matches the program name; otherwise it holds the type number from kCommands,
// 0 to 4.
int cmdType = -1;
int PDUTYPE = 0;
int MINARGS = 0;
// -1 means that -r was not given; it is passed on to QZsnmpOpen as it stands, and so is interval
// without -t.
int32_t retries = -1;
int32_t interval = -1;
int32_t remotePort = 65535;
int fulloid = 0;
int html = 0;
const char* mibWriteLock = QZMIB_LOCK_FILE;
struct stat stat_buf;

namespace {

// One row per command. Either name selects the row, so both spellings behave alike, and minArgs
// counts the node as well as what follows it.
struct Command {
    const char* name;
    const char* second;
    int type;
    int pdu;
    int minArgs;
};

// The minimums follow from the argument layouts: a set needs the node and one variable, type and
// value (4), a trap the node and its five fixed fields (6), a walk just the node (1). The type
// numbers are also tested as literals throughout this code, so renumbering a row means changing
// those tests too.
const Command kCommands[] = {
    {"agentget", "agentget_unsecure", 0, QZSNMP_GET_REQ, 2},
    {"agentset", "agentset_unsecure", 1, QZSNMP_SET_REQ, 4},
    {"agentnext", "agentnext_unsecure", 2, QZSNMP_GETNEXT_REQ, 2},
    {"agenttrap", "agenttrap_unsecure", 3, QZSNMP_TRAP, 6},
    {"agentwalk", "agentwalk_unsecure", 4, QZSNMP_GETNEXT_REQ, 1},
};

const char kOptionText[] = "[-d] [-t timeout] [-r retries] [-p port] [-c community]";

// The last object identifier parsed: the root of a walk.
ObjectID g_oid[QZSNMP_MAX_SUBID_LEN];
// Number of components used in g_oid. With several identifiers on the command line each overwrites
// the one before, so the last one's length remains.
int g_oidLength = 0;

// Prints the synopsis for the current cmdType and exits with 1. The commands that take typed
// values also get the list of types; the default branch serves agenttrap.
[[noreturn]] void usage() {
    switch (cmdType) {
    case 0:
    case 2:
        fprintf(stderr,
                "usage: %s %s [-x] node object-id [object-id ...]\n"
                "       -x provides strict hex formatting of returned octet strings.\n",
                progname, kOptionText);
        break;
    case 1:
        fprintf(stderr,
                "usage: %s %s [-x] node variable type value [variable type value ...]\n"
                "       -x provides strict hex formatting of returned octet strings.\n",
                progname, kOptionText);
        QZmib_dump_types();
        break;
    case 4:
        fprintf(stderr,
                "usage: %s %s [-x] node [object-id]\n"
                "       -x provides strict hex formatting of returned octet strings.\n",
                progname, kOptionText);
        break;
    default:
        fprintf(stderr,
                "usage: %s %s\n"
                "       node enterprise agent-addr generic-trap specific-trap\n"
                "       time-stamp [variable type value ...]\n"
                "Enterprise, agent-addr and time-stamp can be defaulted with a null (\"\") string.\n",
                progname, kOptionText);
        QZmib_dump_types();
        break;
    }
    quit(1);
}

[[noreturn]] void badNumber(const char* name, const char* text, const char* label) {
    fprintf(stderr, "%s: invalid integer value \"%s\" for %s.\n", name, text, label);
    quit(1);
}

// The whole text must be a number: trailing characters or a set errno are refused, which is why
// errno is cleared first. Base 0 lets the prefix choose the base, so 0x10 reads as 16. A zero
// result is accepted only for the exact text "0", so "00" and "0x0" are refused.
uint32_t readNumber(const char* name, const char* text, const char* label) {
    errno = 0;
    char* end = nullptr;
    unsigned long v = _QZstrtoul(text, &end, 0);
    if (*end != '\0' || errno != 0 || (v == 0 && strcmp(text, "0") != 0)) badNumber(name, text, label);
    return static_cast<uint32_t>(v);
}

// The session keeps a port in 16 bits: 0 or a value above 65535 would reach
// some other port than the one asked for. 65535 asks for the configured one.
int32_t readPort(const char* name, const char* text) {
    uint32_t v = readNumber(name, text, "remote port");
    if (v < 1 || v > 65535) badNumber(name, text, "remote port");
    return static_cast<int32_t>(v);
}

// Adds a null-valued binding to the PDU for each identifier, since a get, getnext or walk sends
// names without values. oid is a scratch buffer reused for each argument, and on return it and
// oidLength describe the last one.
void addObjectIds(QZsnmpPdu* pdu, char** args, int count, ObjectID* oid, int* oidLength) {
    // A walk without an object-id starts at 1.3.
    if (cmdType == 4 && count == 0) {
        oid[0] = 1;
        oid[1] = 3;
        *oidLength = 2;
        if (!QZsnmpAddNullVarBind(pdu, oid, 2)) snmpErrorExit(QZsnmpErrno);
        return;
    }
    if (cmdType == 4 && count > 1) usage();
    for (int i = 0; i < count; ++i) {
        // Goes in as the buffer's capacity and comes back as the parsed length, so it has to be
        // reset for each argument.
        int n = QZSNMP_MAX_SUBID_LEN;
        if (QZmib_read_objid(args[i], oid, &n) != 0) {
            fprintf(stderr, _snmpCmdsMsg(1, 3, "%s: Invalid object identifier: \"%s\".\n"), progname, args[i]);
            quit(1);
        }
        if (n == 1) {
            fprintf(stderr,
                    _snmpCmdsMsg(1, 4, "%s: Object identifiers must contain at least two components: \"%s\".\n"),
                    progname, args[i]);
            quit(1);
        }
        *oidLength = n;
        if (!QZsnmpAddNullVarBind(pdu, oid, n)) snmpErrorExit(QZsnmpErrno);
    }
}

// Fills the trap's header from five arguments: enterprise, agent address, generic type, specific
// type and time stamp. An empty enterprise leaves the PDU's enterprise fields untouched, while an
// empty address or time stamp is stored as 0xFFFFFFFF.
void setTrapFields(QZsnmpPdu* pdu, char** f) {
    ObjectID* ent = static_cast<ObjectID*>(malloc(QZSNMP_MAX_SUBID_LEN * sizeof(ObjectID)));
    if (!ent) snmpErrorExit(QZSNMPERR_MALLOC);
    if (f[0][0] != '\0') {
        int n = QZSNMP_MAX_SUBID_LEN;
        if (QZmib_read_objid(f[0], ent, &n) != 0) {
            fprintf(stderr, _snmpCmdsMsg(1, 1, "%s: Could not parse object id \"%s\".\n"), progname, f[0]);
            quit(1);
        }
        // The PDU now points at the allocated buffer, so it must not be freed here; the empty case
        // frees it instead.
        pdu->enterprise = ent;
        pdu->enterprise_length = static_cast<uint32_t>(n);
    } else {
        free(ent);
    }
    if (f[1][0] == '\0') {
        pdu->agent_addr = 0xFFFFFFFFu;
    } else {
        pdu->agent_addr = QZsnmpHostAddress(f[1], nullptr);
        if (pdu->agent_addr == QZSNMP_NO_ADDR && strcmp(f[1], "255.255.255.255") != 0) {
            fprintf(stderr, _snmpCmdsMsg(1, 2, "%s: Invalid agent-addr \"%s\".\n"), progname, f[1]);
            quit(1);
        }
    }
    pdu->generic_type = static_cast<int32_t>(readNumber(progname, f[2], "generic-trap"));
    pdu->specific_type = static_cast<int32_t>(readNumber(progname, f[3], "specific-trap"));
    pdu->time = f[4][0] == '\0' ? 0xFFFFFFFFu : readNumber(progname, f[4], "time-stamp");
}

// Adds typed bindings from groups of three arguments: variable, type, value. For a trap the five
// header fields are taken off first, so a trap with the minimum of 6 arguments arrives here with a
// count of 5, drops to 0 and gets no bindings.
void addVarBinds(QZsnmpPdu* pdu, char** args, int count, ObjectID* oid, int* oidLength) {
    if (cmdType == 3) {
        setTrapFields(pdu, args);
        args += 5;
        count -= 5;
    }
    for (int i = 0; i + 2 < count; i += 3) {
        QZsnmpVarBind vb{};
        // The parser writes the identifier into the caller's buffer, so the last variable's
        // identifier is still there after the loop.
        vb.oid = oid;
        int rc = QZmib_str_to_var(args[i], args[i + 1], args[i + 2], &vb);
        if (rc == 1)
            fprintf(stderr, _snmpCmdsMsg(1, 5, "%s: Badly formed or unknown variable \"%s\".\n"), progname, args[i]);
        else if (rc == 2)
            fprintf(stderr, _snmpCmdsMsg(1, 6, "%s: Unknown type \"%s\".\n"), progname, args[i + 1]);
        else if (rc == 3)
            fprintf(stderr, _snmpCmdsMsg(1, 7, "%s: Invalid value \"%s\".\n"), progname, args[i + 2]);
        if (rc != 0) quit(1);
        *oidLength = static_cast<int>(vb.oid_length);
        if (!QZsnmpAddTypedVarBind(pdu, vb.oid, static_cast<int>(vb.oid_length), vb.type, &vb.val,
                                   static_cast<int>(vb.val_len)))
            snmpErrorExit(QZsnmpErrno);
        free(vb.val.string);
    }
}

#ifdef AGENTCMD_AUTHORISED
// Returns only if the caller may run the command. The security call must succeed (status 0) and
// also grant the right; otherwise the security context is released and the process exits with 1.
void checkRights() {
    // A web server's gateway program runs without a login; only an account
    // root named may do so, since anyone can set QUERY_STRING.
    if (zrs_isGatewayCaller()) return;
    int authorized = 0, status = 0;
    zrs_isClientAuthorized(progname, "x", &authorized, &status);
    if (status != 0 || authorized == 0) {
        fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", progname);
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        zrs_deleteSecContext();
        quit(1);
    }
}
#endif

}  // namespace

// Flushes standard output, then ends the process. It has external linkage, unlike the helpers
// above, as does snmpErrorExit.
void quit(int status) {
    fflush(stdout);
    exit(status);
}

void snmpErrorExit(int code) {
    fprintf(stderr, "%s: %s.\n", progname, QZsnmpErrString(code));
    quit(1);
}

int main(int argc, char** argv) {
#ifdef AGENTCMD_AUTHORISED
    progname = _QZbasename(argv[0]);
#else
    // The unsecure build does without the security library and what it
    // loads; program names are plain ASCII.
    const char* slash = strrchr(argv[0], '/');
    progname = slash ? slash + 1 : argv[0];
#endif
    setlocale(LC_ALL, "");
    // The full base name must match, so a path ending in agentwalk_unsecure gives type 4, a
    // getnext PDU and a minimum of 1.
    for (const Command& c : kCommands)
        if (strcmp(progname, c.name) == 0 || strcmp(progname, c.second) == 0) {
            cmdType = c.type;
            PDUTYPE = c.pdu;
            MINARGS = c.minArgs;
        }
    if (cmdType < 0) {
        fprintf(stderr,
                "invalid program name, must be agentget, agentset, agentnext, agenttrap, or agentwalk.\n"
                "All commands are linked to the same executable.\n");
        quit(1);
    }
#ifdef AGENTCMD_AUTHORISED
    // Comes after the name is known to be valid, because the right is asked for by progname, and
    // before any option or argument is acted on.
    checkRights();
#endif
    const char* community = nullptr;
    const char* unmanageLocal = nullptr;
    QZipAddr_t localAddr = 0;
    int c;
    // Silences getopt's own messages; an unknown option or a missing value falls to the default
    // case and prints the usage text instead.
    opterr = 0;
    // Options end at the node, as the synopsis has them, so that a value
    // such as -42 after it stays an argument.
    while ((c = getopt(argc, argv, "+?c:dxfht:r:p:u:")) != -1) {
        switch (c) {
        case 'c':
            community = optarg;
            break;
        case 'd':
            QZsnmpDumpPacket = 1;
            break;
        case 'x':
            useStrictHex = 1;
            break;
        case 'f':
            fulloid = 1;
            break;
        case 'h':
            html = 1;
            break;
        case 't':
            interval = static_cast<int32_t>(readNumber(progname, optarg, "timeout"));
            break;
        case 'r':
            retries = static_cast<int32_t>(readNumber(progname, optarg, "retries"));
            break;
        case 'p':
            remotePort = readPort(progname, optarg);
            break;
        case 'u':
            if (cmdType != 1) usage();
            if (argc - optind != 1) {
                fprintf(stderr,
                        "The -u (unmanage) option requires two arguments\n"
                        "usage: %s -u <local-addr> <remote-manager-addr>\n",
                        progname);
                usage();
            }
            localAddr = QZsnmpHostAddress(optarg, nullptr);
            if (localAddr == QZSNMP_NO_ADDR) {
                fprintf(stderr, "Invalid local ip address: %s\n", optarg);
                usage();
            }
            unmanageLocal = optarg;
            break;
        default:
            usage();
        }
    }
    // A caller that would not show the community on a command line, which
    // every user of the station may read (the action server running a rule
    // set's SNMP set), gives it in the environment instead.
    if (community == nullptr) community = getenv("QZSNMP_COMMUNITY");
    std::vector<char*> args(argv + optind, argv + argc);
    // Declared outside the block below because args and community keep pointers into these strings
    // until the request is run.
    std::string unmanageVariable;
    std::string unmanageCommunity;
    if (unmanageLocal) {
        unmanageCommunity = unmanageCommunitySetting();
        community = unmanageCommunity.c_str();
        char dotted[16];
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&localAddr);
        snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        unmanageVariable = std::string(
                               ".iso.org.dod.internet.private.enterprises.wyck.nm.snmp.trap.trapDestinationTable."
                               "trapDestinationEntry.trapDestination.") +
                           dotted;
        args.push_back(const_cast<char*>(unmanageVariable.c_str()));
        args.push_back(const_cast<char*>("IpAddress"));
        args.push_back(const_cast<char*>("0.0.0.0"));
        printf(_snmpCmdsMsg(1, 8, "Deleting %s from %s's trap destination table...\n"), dotted, args[0]);
    }
    int n = static_cast<int>(args.size());
    if (n < MINARGS) {
        fprintf(stderr, _snmpCmdsMsg(1, 9, "%s: too few arguments: %d, expect at least %d.\n"), progname, n,
                MINARGS);
        usage();
    }
    // Arguments beyond the minimum must come in whole groups of three: agentset takes 4, 7 or 10,
    // agenttrap 6, 9 or 12. addVarBinds relies on this, as its loop would silently pass over an
    // incomplete last group.
    if ((cmdType == 1 || cmdType == 3) && (n - MINARGS) % 3 != 0) {
        fprintf(stderr, "%s", _snmpCmdsMsg(1, 10, "Variable bindings must be specified as multiples of 3 arguments.\n"));
        fprintf(stderr, _snmpCmdsMsg(1, 11, "%d is not a multiple of 3 extra arguments.\n"), n - MINARGS);
        usage();
    }
    QZsnmpSession* session =
        QZsnmpOpen(community, args[0], retries, interval, 65535, remotePort, nullptr, nullptr);
    if (!session) snmpErrorExit(QZsnmpErrno);
    QZsnmpPdu* pdu = QZsnmpCreatePdu(PDUTYPE);
    QZsnmpPdu* templ = QZsnmpCreatePdu(PDUTYPE);
    if (!pdu || !templ) snmpErrorExit(QZsnmpErrno);
    // Must come before the identifiers are parsed, since names are looked up in the MIB database.
    // A lock file that is present gets one wait of two seconds; if it is still there, the command
    // gives up. Only its existence counts, not what stat reports.
    if (stat(mibWriteLock, &stat_buf) == 0) {
        sleep(2);
        if (stat(mibWriteLock, &stat_buf) == 0) {
            fprintf(stderr, "%s",
                    _snmpCmdsMsg(1, 210,
                                 "The MIB Database is being updated. The object id cannot be parsed. Resend the trap.\n"));
            quit(1);
        }
    }
    // The node in args[0] went to the session, so both helpers start at the argument after it.
    if (cmdType == 1 || cmdType == 3)
        addVarBinds(pdu, args.data() + 1, n - 1, g_oid, &g_oidLength);
    else
        addObjectIds(pdu, args.data() + 1, n - 1, g_oid, &g_oidLength);
    runRequest(session, pdu, templ, g_oid, g_oidLength);
}
