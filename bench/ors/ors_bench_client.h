// What the registration benchmarks share: the rows they register, their
// lines in the file's form, and one confirmed create through pmd.
#pragma once

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"

namespace orsbench {

using Clock = std::chrono::steady_clock;
inline QZcOIdType kMasterArcs[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 2, 19};

inline double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Rows differ only in objectInstance, so a caller gets distinct rows by varying tag or i: tag "a"
// with i 3 gives "a=3". The password is left unset.
inline QZsOrsEntry row(const std::string& tag, int i) {
    QZsOrsEntry e;
    e.objectClass = "1.3.6.1.4.1.59413.50";
    e.objectInstance = tag + "=" + std::to_string(i);
    e.operations = "YYYYYYYYYYY";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = "BENCH";
    e.targetHost = e.hostName = "bench.test";
    return e;
}

// The result of FormatLine and err are both dropped, so a caller sees only the text left in line.
inline std::string lineOf(const QZsOrsEntry& e) {
    std::string line;
    int err = 0;
    ORSfrw::FormatLine('0', "6b000000", e, &line, &err);
    return line;
}

// bind and sd start at -1 and must be set by the caller before create() runs. msg is a 64 KiB
// receive buffer reused from one create to the next.
struct Client {
    int32_t bind = -1;
    QZcRcvHandle sd = -1;
    std::vector<unsigned char> msg = std::vector<unsigned char>(1 << 16);
};

// One confirmed create; true when confirmed without error.
inline bool create(Client& c, const std::string& me, const QZsOrsEntry& e) {
    // oc and oi are static and refilled on each call, so calls on several threads would share
    // them.
    static QZcObjectClass oc{QZC_GLOBAL_FORM, {}};
    oc.u.globalForm = {11, kMasterArcs};
    static QZcObjectInstance oi{};
    QZcObject obj{&oc, &oi};
    oi.t = QZC_OI_NONSPECIFIC;
    static uint8_t star[] = "*";
    oi.u.nonSpecificForm = {1, star};
    // Copies give the encoder writable pointers, and they must outlive QZcEncode. The order here
    // is the order of the record's elements.
    std::string fields[9] = {e.objectClass, e.objectInstance, e.operations, e.stack, e.qos,
                             e.agent,       e.password,       e.targetHost, e.hostName};
    QZcValue elems[9];
    for (int i = 0; i < 9; i++) {
        elems[i] = QZcValue{};
        elems[i].t = QZC_VAL_OS;
        elems[i].u.os.t = QZC_OS_STRING;
        // The length counts the terminating NUL: "QZs_ACMOT" goes as 10, an empty password as 1.
        elems[i].u.os.u.string.length = static_cast<int32_t>(fields[i].size() + 1);
        elems[i].u.os.u.string.value = reinterpret_cast<uint8_t*>(&fields[i][0]);
    }
    QZcValue seq{};
    seq.t = QZC_VAL_REC;
    seq.u.rec.n = 9;
    seq.u.rec.v = elems;
    unsigned char enc[4096];
    int n = QZcEncode(&seq, enc, sizeof enc);
    if (n <= 0) return false;
    QZcAnyType info{1, n, enc};
    std::string id = "QZADDOBJ" + me;
    QZcExternal ac{};
    ac.ctxid = 1;
    ac.encoding = 1;
    // Again with the NUL: a five-character me gives 8 + 5 + 1 = 14.
    ac.length = static_cast<int32_t>(id.size() + 1);
    ac.data = reinterpret_cast<uint8_t*>(&id[0]);
    QZcActionType type{};
    type.t = QZC_LOCAL_FORM;
    type.u.localForm = 10;
    QZcOpParmsPair vv[3] = {{QZC_KW_ACCESS_CONTROL, reinterpret_cast<QZcOpVarType>(&ac)},
                            {QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                            {0, nullptr}};
    QZcRcvHandle fd = -1;
    int32_t status = 0;
    if (QZcActionReq(c.bind, &obj, 1, &type, vv, &fd, &status) < 0) return false;
    // The next message on sd is taken as this request's answer, so a client should have one create
    // outstanding at a time.
    pollfd p{c.sd, POLLIN, 0};
    if (poll(&p, 1, 60000) != 1) return false;
    QZcPDUCntl cntl{};
    if (QZcReceive(c.sd, 0, &cntl, static_cast<int32_t>(c.msg.size()), c.msg.data()) <= 0) return false;
    std::vector<unsigned char> dec(1 << 16);
    // Only the error parameter is asked for. Its variable starts null, and success needs it still
    // null after a decode that did not fail.
    QZcOpParmsPair got[2] = {{QZC_KW_ERROR, nullptr}, {0, nullptr}};
    return QZcActionCnf(c.msg.data(), &cntl, dec.data(), static_cast<int32_t>(dec.size()), got) >= 0 &&
           got[0].variable == nullptr;
}

}  // namespace orsbench
