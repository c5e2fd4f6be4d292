// Writes the seed corpus of qzevlogd's request readers: a get and an event
// report as the postmaster passes them, the report client's built-in filter
// and joins of it as filter values, and log records of a report and a trap.
//
// usage: qzevlogd_make_requests_corpus DIR
#include <fstream>
#include <string>
#include <vector>

#include "eventlog.h"
#include "eventvalues.h"
#include "filter_values.h"
#include "pei_messages.h"
#include "qzcmapi.h"
#include "qzevlog.h"

namespace {

void put(const std::string& dir, const std::string& name, char mode, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << mode << bytes;
}
std::string str(const codectest::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string filterValue(QZcFilter* f) {
    std::vector<unsigned char> parts(1 << 16), out(1 << 16);
    QZcValue v{};
    int used = 0;
    if (QZdProcessFilter(f, &v, parts.data(), &used, static_cast<int>(parts.size())) < 0) return "";
    int n = QZcEncode(&v, out.data(), static_cast<int>(out.size()));
    return n < 0 ? "" : std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n));
}

QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    put(dir, "get", 0, str(peitest::getRequest(13, "log")));
    put(dir, "event_report", 1, str(peitest::eventReport(3, 9)));

    filtervalues::TypeSince f(kStatusChange, 11, 1970);
    QZcFilter either = filtervalues::join(QZC_FILTER_OR, &f.isType, &f.fromTime);
    QZcFilter no = filtervalues::negation(&either);
    put(dir, "filter_and", 2, filterValue(&f.both));
    put(dir, "filter_not_or", 2, filterValue(&no));
    put(dir, "filter_item", 2, filterValue(&f.fromTime));

    qzevlog::LoggedEvent report, trap;
    std::string why;
    QZcEventType et{};
    et.t = QZC_GLOBAL_FORM;
    et.u.globalForm = {11, kStatusChange};
    char text[] = "disk full";
    QZcEventInfo info{0, 9, reinterpret_cast<uint8_t*>(text)};
    qzevlog::eventFromReport(nullptr, &et, &f.since, &info, 0, &report, &why);
    report.seq = 1;
    QZsnmpPdu pdu{};
    pdu.command = QZSNMP_TRAP;
    pdu.generic_type = 2;
    qzevlog::eventFromTrap(&pdu, 0, &trap, &why);
    trap.seq = 2;
    put(dir, "records", 3, qzevlog::EventLog::encodeRecord(report) + qzevlog::EventLog::encodeRecord(trap));
    return 0;
}
