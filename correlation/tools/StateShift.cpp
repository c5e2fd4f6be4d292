// StateShift: records a node's new correlation state in the object
// database, keeping the last five (CorrStat1 newest to CorrStat5). The
// correlation engine's set-state action runs it through the action server.
//
// All five are read before anything is written; a write that fails puts
// back what was written before it, so a failure never leaves the history
// half shifted.
#include <arpa/inet.h>
#include <netdb.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "aotlog.h"
#include "qzhost.h"
#include "qzwdb.h"

namespace {

[[noreturn]] void fail(const std::string& line, bool withError = true) {
    AOT_ERROR << line << std::endl;
    if (withError) AOT_ERROR << QZwErrorMsg(QZwError()) << std::endl;
    std::exit(1);
}

bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

// The host name of the node the source names.
std::string hostName(const char* source) {
    in_addr a{};
    if (std::strchr(source, '.')) {
        if (inet_pton(AF_INET, source, &a) == 1) {
            struct hostent* h = gethostbyaddr_new(&a, sizeof a, AF_INET);
            return h && h->h_name ? h->h_name : source;
        }
        struct hostent* h = gethostbyname_new(source);
        return h && h->h_name ? h->h_name : source;
    }
    // An address written as one number: only when it is all digits (a name
    // such as 7router is a name), and within 32 bits.
    if (!allDigits(source)) return source;
    errno = 0;
    unsigned long long v = std::strtoull(source, nullptr, 10);
    if (errno == ERANGE || v > 0xffffffffULL) return source;
    a.s_addr = htonl(static_cast<uint32_t>(v));
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    if (std::strcmp(dotted, "0.0.0.0") == 0) return source;
    struct hostent* h = gethostbyaddr_new(&a, sizeof a, AF_INET);
    return h && h->h_name ? h->h_name : dotted;
}

}  // namespace

int main(int argc, char** argv) {
    // No source begins with "-": such an argument is an option, and there are none.
    if (argc > 1 && argv[1][0] == '-') {
        std::fputs("usage: StateShift source [state]\n", stderr);
        return 1;
    }
    if (QZwDbInit() != 0) {
        AOT_ERROR << "StateShift QZwDbInit Failed" << std::endl;
        AOT_ERROR << QZwErrorMsg(QZwError()) << std::endl;
        return 1;
    }
    const char* names[] = {"IsCorrelate", "CorrStat1", "CorrStat2", "CorrStat3", "CorrStat4", "CorrStat5"};
    QZwFieldId ids[6];
    for (int i = 0; i < 6; ++i) {
        ids[i] = QZwDbFieldNameToFieldId(names[i]);
        if (ids[i] == 0) fail(std::string("StateShift::") + names[i]);
    }
    if (argc < 2 || !argv[1][0]) fail("StateShift::No Oid Source identified", false);
    std::string name = hostName(argv[1]);
    QZwObjectId node = QZwDbHostnameToObjectId(name.c_str());
    if (node == 0) {
        AOT_ERROR << "StateShift::" << QZwErrorMsg(QZwError()) << std::endl;
        AOT_ERROR << "agentAddr is " << name << std::endl;
        return 1;
    }
    if (argc < 3) return 0;

    // The history as it is: stat[1] .. stat[5], null for no value.
    char* stat[6] = {};
    for (int n = 1; n <= 5; ++n) stat[n] = QZwDbGetFieldStringValue(node, ids[n]);
    // What each field becomes: N+1 takes N's value when N has one.
    struct Write {
        int field;
        const char* value;
    };
    Write plan[5];
    int planned = 0;
    for (int n = 4; n >= 1; --n)
        if (stat[n]) plan[planned++] = {n + 1, stat[n]};
    plan[planned++] = {1, argv[2]};
    for (int i = 0; i < planned; ++i) {
        if (QZwDbSetFieldStringValue(node, ids[plan[i].field], plan[i].value) == 0) continue;
        std::string failed = "StateShift::QZwDbSetField corrstat" + std::to_string(plan[i].field) + " Failed";
        // Put back what this run wrote, newest first.
        for (int k = i - 1; k >= 0; --k) {
            int f = plan[k].field;
            if (stat[f])
                QZwDbSetFieldStringValue(node, ids[f], stat[f]);
            else
                QZwDbUnsetFieldValue(node, ids[f]);
        }
        fail(failed);
    }
    if (QZwDbSetFieldBooleanValue(node, ids[0], 1) != 0) fail("StateShift::QZwDbSetField iscorrfield Failed");
    for (char* s : stat) std::free(s);
    return 0;
}
