// Input: one byte choosing what the rest is, then the octets:
//  0  a get indication as the postmaster passes it: decoded as the daemon
//     does, its filter then applied to every sample event;
//  1  an event report indication: made the event to log, which must come
//     back from its record in the log file as it went in;
//  2  a filter value (BER): read as a get's filter and applied likewise;
//  3  the log file's bytes after its header: every record read back, each
//     event decoded and filtered; then the same bytes as a file the log
//     opens, whose kept events must read back and take one more.
#include "requests_one.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "eventfilter.h"
#include "eventlog.h"
#include "eventvalues.h"
#include "qzcmapi.h"
#include "qzeclient.h"
#include "qzevlog.h"
#include "requests.h"

namespace {

QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
QZcOIdType kSystem[] = {1, 3, 6, 1, 2, 1, 9, 3};

// Events of each shape the log holds: a report with text, one without
// argument or time, a trap.
const std::vector<qzevlog::LoggedEvent>& samples() {
    static std::vector<qzevlog::LoggedEvent> all = [] {
        std::vector<qzevlog::LoggedEvent> v(3);
        std::string why;
        QZcEventType type{};
        type.t = QZC_GLOBAL_FORM;
        type.u.globalForm = {11, kStatusChange};
        QZcObjectClass oc{};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {8, kSystem};
        static char name[] = "router1";
        QZcObjectInstance oi{};
        oi.t = QZC_OI_NONSPECIFIC;
        oi.u.nonSpecificForm = {7, reinterpret_cast<uint8_t*>(name)};
        QZcObject object{&oc, &oi};
        QZcGenTime when{46, 24, 18, 7, 3, 1992, 0, 30, 2, 1};
        QZcEventInfo info{0, 7, reinterpret_cast<uint8_t*>(name)};
        qzevlog::eventFromReport(&object, &type, &when, &info, 0, &v[0], &why);
        type.t = QZC_LOCAL_FORM;
        type.u.localForm = 3;
        qzevlog::eventFromReport(&object, &type, nullptr, nullptr, 0, &v[1], &why);
        static uint8_t community[] = {'p', 'u', 'b'};
        QZsnmpPdu pdu{};
        pdu.command = QZSNMP_TRAP;
        pdu.generic_type = 6;
        pdu.community = community;
        pdu.community_length = 3;
        qzevlog::eventFromTrap(&pdu, 0, &v[2], &why);
        return v;
    }();
    return all;
}

int filterSamples(const QZcFilter* f) {
    int passed = 0;
    qzevlog::DecodedEvent d;
    for (const qzevlog::LoggedEvent& e : samples()) {
        d.load(e);
        passed += qzevlog::passes(f, d);
    }
    return passed;
}

QZcPDUCntl cntlFor(int fu, size_t size) {
    QZcPDUCntl c{};
    c.u.msg.len_read = static_cast<int32_t>(size);
    c.u.msg.fu_type = fu;
    c.u.msg.primitive = QZC_PRIM_INDICATION;
    c.u.msg.cnfmode = 1;
    c.u.msg.addr.t = QZC_ADDR_LOCAL;
    c.u.msg.log_instance = -1;
    return c;
}

// The bytes as the records of a log file, opened as the daemon opens it at
// start (a small byte bound, so that the bound and the rewrite take part).
void reopen(const char* bytes, size_t len) {
    static const std::string path = "/tmp/qzevlogd_fuzz." + std::to_string(getpid());
    unlink(path.c_str());
    const std::string file = std::string("QZEVLOG1") + std::string(bytes, len);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) std::abort();
    close(fd);
    qzevlog::EventLog log(path, 4, static_cast<gid_t>(-1), 4096);
    std::string why, note;
    if (!log.open(&why, &note)) std::abort();
    qzevlog::LoggedEvent e;
    for (const qzevlog::EventLog::Entry& at : log.entries())
        if (!log.load(at, &e, &why)) std::abort();
    const uint64_t next = log.nextSeq();
    if (!log.append(samples()[0], &why) || !log.flush(&why) || !log.load(next, &e, &why)) std::abort();
    unlink(path.c_str());
}

}  // namespace

int qzevlogRequestsOne(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 1;
    ems_state = 0;
    const uint8_t which = data[0] % 4;
    // The message is the daemon's to change while decoding, as its own copy is.
    std::vector<unsigned char> msg(data + 1, data + size);
    msg.resize(msg.size() + 8);
    const size_t len = size - 1;
    std::vector<unsigned char> room;
    switch (which) {
        case 0: {
            QZcObject* base = nullptr;
            QZcFilter* filter = nullptr;
            if (qzevlog::decodeGet(msg.data(), cntlFor(QZC_FU_GET, len), &room, &base, &filter) < 0) return 1;
            qzevlog::isEventLog(base);
            filterSamples(filter);
            return 0;
        }
        case 1: {
            qzevlog::LoggedEvent e;
            bool confirmed = false, undecodable = false;
            std::string why;
            if (!qzevlog::eventFromIndication(msg.data(), cntlFor(QZC_FU_EVENT, len), &room, 0, &e, &confirmed,
                                              &undecodable, &why))
                return 1;
            e.seq = 1;
            const std::string record = qzevlog::EventLog::encodeRecord(e);
            qzevlog::LoggedEvent back;
            if (qzevlog::EventLog::decodeRecord(record.data(), record.size(), &back) != static_cast<long>(record.size()))
                std::abort();
            for (int i = 0; i < qzevlog::kAttributeCount; i++)
                if (back.value[i] != e.value[i]) std::abort();
            qzevlog::DecodedEvent d;
            d.load(back);
            return 0;
        }
        case 2: {
            std::vector<unsigned char> work(1 << 16);
            QZcValue v{};
            if (QZcDecodeValue(data + 1, static_cast<int>(len), work.data(), static_cast<int>(work.size()), &v) < 0)
                return 1;
            std::vector<unsigned char> parts(1 << 16);
            QZcFilter f{};
            int used = 0;
            if (QZdLoadFilter(&v, &f, parts.data(), &used, static_cast<int>(parts.size())) < 0) return 1;
            filterSamples(&f);
            return 0;
        }
        default: {
            const char* p = reinterpret_cast<const char*>(data + 1);
            size_t at = 0;
            int read = 0;
            qzevlog::DecodedEvent d;
            while (at < len) {
                qzevlog::LoggedEvent e;
                long n = qzevlog::EventLog::decodeRecord(p + at, len - at, &e);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
                d.load(e);
                qzevlog::passes(nullptr, d);
                read++;
            }
            reopen(p, len);
            return read > 0 ? 0 : 1;
        }
    }
}
