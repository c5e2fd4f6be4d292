// qzaddobj: registers a daemon from its local registration file: the
// registration service's entries of its manager name are replaced by one
// per object record, and on the local node its start-up line is replaced.
// Run as qzdelobj it only removes. It asks the running service through the
// postmaster; with no postmaster it edits the database file itself, which
// only the master node (or a node whose file names no master) may do, and
// only while no daemon has the database.
//
// usage: qzaddobj [-O] [-t target-host] [-f start-up-file] lrf [remote-host]
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lrf.h"
#include "lrf_text.h"
#include "ors_client.h"
#include "orsfrw.h"
#include "orslock.h"
#include "orsmakeobj.h"
#include "qzcaddr.h"
#include "qzhost.h"
#include "qzlookup.h"
#include "qzshost.h"
#include "qzsmsg.h"
#include "suf.h"

namespace {

const char* const kNullHost = "null_host";

struct Tool {
    std::string prog;
    bool del = false;
    bool osi = false;
    std::string lrfPath, remote, addrHostOpt;
    bool haveAddrHostOpt = false;
    std::string localHost;
    std::string targetHost, targetPaddr = kNullHost;
    bool local = false;
    std::string addrHost;
    std::vector<std::string> addrs;
    bool direct = false;
    std::string dbPath;
    std::unique_ptr<OrsLock> modeLock;
    std::unique_ptr<ORSfrw> db;
};

Tool T;

[[noreturn]] void fatal(int n, std::initializer_list<std::string> args = {}) {
    LRF_Message(n, 1, args);
    std::exit(1);  // reached only when messages are recorded
}

std::string officialName(const std::string& name) {
    const char* h = qzgethost(name.c_str());
    return h ? std::string(h) : name;
}

int parseOptions(int argc, char** argv) {
    int errors = 0;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "Ot:f:")) != -1) {
        switch (c) {
            case 'O': T.osi = true; break;
            case 't':
                T.addrHostOpt = optarg;
                T.haveAddrHostOpt = true;
                break;
            case 'f': SUF_filename = optarg; break;
            default:
                if (optopt == 't' || optopt == 'f') LRF_Message(24, 0, {std::string("-") + static_cast<char>(optopt)});
                else LRF_Message(25, 0, {});
                errors++;
        }
    }
    int operands = argc - optind;
    if (operands < 1 || operands > 2) return errors + 1;
    T.lrfPath = argv[optind];
    if (operands == 2) T.remote = argv[optind + 1];
    return errors;
}

void findLocalHost() {
    char host[257] = {0};
    char network[10] = {0};
    if (QZs_GetHostname(host, 256, host, network) != 0) {
        T.localHost = kNullHost;
        return;
    }
    struct hostent* h = QZs_GetHostByName(host, host, network, nullptr);
    T.localHost = h ? h->h_name : host;
}

void addressList(bool resolve) {
    T.addrs.clear();
    if (resolve) {
        struct hostent* h = gethostbyname_new(T.addrHost.c_str());
        if (h && h->h_addrtype == AF_INET && h->h_addr_list) {
            for (char** a = h->h_addr_list; *a; a++) {
                char text[17];
                if (QZsipAddr2str(reinterpret_cast<const unsigned char*>(*a), text, sizeof text)) T.addrs.push_back(text);
            }
        }
    }
    if (T.addrs.empty()) T.addrs.push_back("");
}

void decideTarget() {
    if (!T.osi) {
        if (T.remote.empty()) {
            T.targetHost = T.localHost;
        } else {
            if (T.remote.find(':') != std::string::npos) fatal(37);
            T.targetHost = officialName(T.remote);
        }
        T.targetPaddr = kNullHost;
        T.local = T.targetHost == T.localHost;
        T.addrHost = T.haveAddrHostOpt ? officialName(T.addrHostOpt) : T.targetHost;
        addressList(true);
        return;
    }
    if (T.remote.empty()) fatal(36);
    if (T.remote[0] != ':') fatal(33);
    T.targetPaddr = T.remote.substr(1);
    switch (islocalpaddr(T.targetPaddr.c_str())) {
        case 0: T.local = false; break;
        case 1:
            if (!T.del) fatal(35);
            T.local = true;
            break;
        case 2: T.local = true; break;
        default: fatal(34);
    }
    T.targetHost = kNullHost;
    T.addrHost = T.haveAddrHostOpt ? T.addrHostOpt : T.targetHost;
    addressList(false);
}

// Direct mode: the database itself, when no daemon holds it and this node
// may change it.
void goDirect() {
    T.direct = true;
    T.modeLock.reset(new OrsLock);
    // A daemon holds the mode lock while it runs: editing beside it would
    // be lost to its own writes.
    if (!T.modeLock->Open(T.dbPath + ".mode") || !T.modeLock->TryExclusive()) fatal(16);
    T.db.reset(new ORSfrw(T.dbPath.c_str()));
    if (!T.db->IsOpen()) fatal(19, {T.dbPath});
    std::string master = T.db->MasterName().str();
    if (!master.empty() && master != T.localHost && islocalpaddr(master.c_str()) != 2) fatal(16);
}

void removeOld(const std::string& name) {
    if (ORSInit("QZADDOBJ") != 0) goDirect();
    if (T.direct) {
        int n = T.db->DelMgr(name, T.targetHost, nullptr);
        if (n == 0) n = T.db->DelMgr(name, T.targetPaddr, nullptr);
        if (n == ORS_NOT_OPEN || n == ORS_IO_ERROR) fatal(19, {T.dbPath});
        if (n < 0) fatal(18, {std::to_string(n), "ORSfile->DelMgr"});
        return;
    }
    int r = ORSMgrDelete(name, T.targetHost);
    // Without a presentation address there is nothing registered under one;
    // asked for all the same, the master would refuse any node but itself
    // the removal of "null_host" entries, and no other node could register.
    if (r == 0 && T.targetPaddr != kNullHost) r = ORSMgrDelete(name, T.targetPaddr);
    if (r == -7) fatal(22);
    if (r == -6) fatal(23);
    if (r != 0) fatal(16);
}

// One registration: 0, or the code the messages are chosen by.
int addEntry(const QZsOrsEntry& e) {
    if (!T.direct) return ORSAdd(e);
    int rc = T.db->CreateEntry(e, nullptr);
    if (rc == ORS_DUPLICATE) return -4;
    if (rc == ORS_IO_ERROR) fatal(19, {T.dbPath});
    if (rc != 0) fatal(18, {std::to_string(rc), "ORSfile->CreateEntry"});
    return 0;
}

void objectRecords(FILE* f, const LrfRec1& r1) {
    const bool special = r1.name == "QZORS_M";
    std::string rec;
    while (LRF_ReadRecord(&rec, RecNBuf, f, false) == 1) {
        if (special) {
            LRF_Message(27, 0, {LRF_RecNum_str, r1.name});
            continue;
        }
        LrfObject o;
        if (LRF_ParseRecN(rec, r1.qos, T.osi, &o) != 0) continue;
        const std::string entryHost = o.stack == "QZs_ACMIP" ? T.targetPaddr : T.targetHost;
        if (entryHost == kNullHost) fatal(13, {LRF_RecNum_str, LRF_FieldName(LRF_F_STACK)});
        const std::string num = LRF_RecNum_str;
        for (const std::string& addr : T.addrs) {
            std::string mid, inst;
            if (!LRF_ExpandHost(o.instance, T.addrHost, &mid) || !LRF_ExpandAddr(mid, addr, &inst)) {
                LRF_Message(13, 0, {num, LRF_FieldName(LRF_F_INSTANCE)});
                break;
            }
            QZsOrsEntry e;
            if (ORSMakeObj(r1.name, o.qos, o.objectClass, inst, o.ops, o.stack, o.password, T.addrHost, entryHost, &e) !=
                0) {
                LRF_Message(13, 0, {num, LRF_FieldName(LRF_F_INSTANCE)});
                break;
            }
            int r = addEntry(e);
            switch (r) {
                case 0: break;
                case -1: LRF_Message(28, 0, {num}); break;
                case -4:
                case -5: LRF_Message(17, 0, {num}); break;
                case -6: LRF_Message(23, 0, {}); break;
                case -7: LRF_Message(22, 0, {}); break;
                case -3: fatal(16);
                default: fatal(18, {std::to_string(r), "ORSAdd"});
            }
            if (o.instance.find('~') == std::string::npos) break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    {
        char buf[4096];
        std::snprintf(buf, sizeof buf, "%s", _QZDefaultconfDirName());
        T.dbPath = _QZConcatPath(buf, "qzors");
    }
    const char* slash = std::strrchr(argv[0], '/');
    T.prog = slash ? slash + 1 : argv[0];
    if (T.prog != "qzaddobj" && T.prog != "qzdelobj") fatal(11, {T.prog});
    T.del = T.prog == "qzdelobj";
    LRF_Message(1, 0, {T.prog});
    if (parseOptions(argc, argv) != 0) fatal(3, {T.prog});
    if (getuid() != 0) fatal(14);
    findLocalHost();
    decideTarget();
    if (SUF_Reset() != 0) fatal(12);

    FILE* f = std::fopen(T.lrfPath.c_str(), "r");
    if (!f) fatal(4, {T.lrfPath});
    LRF_Reset();
    std::string rec;
    LrfRec1 r1;
    LrfRec2 r2;
    if (LRF_ReadRecord(&rec, Rec1Buf, f, true) != 1) fatal(5, {T.lrfPath});
    if (LRF_ParseRec1(rec, &r1) != 0) std::exit(1);
    if (LRF_ReadRecord(&rec, Rec2Buf, f, true) != 1) fatal(5, {T.lrfPath});
    if (LRF_ParseRec2(rec, &r2) != 0) std::exit(1);

    if (r1.name == "QZORS_M") {
        if (!T.local) fatal(26, {r1.name});
    } else {
        removeOld(r1.name);
    }
    if (T.local && SUF_Delete(r1.name) != 0) fatal(12);
    if (!T.del) {
        if (T.local) {
            SufLine l;
            l.name = r1.name;
            l.path = r1.path;
            l.flag = r2.flag;
            for (int k = 0; k < 6; k++) l.f[k] = r2.f[k];
            int rc = SUF_Append(l);
            if (rc == -3) fatal(18, {std::to_string(rc), "SUF_Append"});
            if (rc != 0) fatal(12);
        }
        objectRecords(f, r1);
    }
    std::fclose(f);
    SUF_Close();
    LRF_Message(2, 0, {});
    return 0;
}
