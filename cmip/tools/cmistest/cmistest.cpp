// cmistest: runs a binary script of CMIS operations (standard input) through
// one postmaster session, sending each operation a chosen number of times,
// printing every confirmation and event indication that comes back, and
// timing requests and replies into a summary file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcsession.h"
#include "qzeclient.h"
#include "qzefake.h"
#include "qzsafefile.h"

namespace {

// ---- settings ------------------------------------------------------------------------
int command_count = 1;
int select_timeout = 20;
bool performance_test = false;
bool calculate_all_waits = false;
bool time_all_selects = false;
bool receive_event_also = false;
bool save_created_instance = false;
bool wait_after_events = false;
int events_per_period = 999999;
char magnet_stack_name[64] = "QZCARPAANY";
QZcAddress destAddr{-1, {}};
char destination_nodename[256] = "";
char test_summary_filename[256] = "";
FILE* test_summary_file = nullptr;
int esm_max_events = 0;
pid_t manager_pid = 0;

struct RequestStats {
    int32_t start_s, start_us, end_s, end_us, wait_start_s, wait_start_us, wait_end_s, wait_end_us;
    int32_t total_time_s, total_time_us, total_wait_s, total_wait_us, total_requests, total_timeouts;
};
RequestStats GetReq{}, SetReq{}, EventReq{};
bool set_stop_time = false;

ems_fdmask receive_mask{};
bool select_did_not_time_out = true;
int32_t select_time_s = 0, select_time_us = 0;

constexpr int kDecodeRoom = 5000;
// At most this many requests of one operation wait for their replies: pmd
// keeps a bounded number of exchanges per registration and drops a peer
// that does not read, so replies are taken while the requests go out.
constexpr int kWindow = 1024;
unsigned char decode_buff[kDecodeRoom + 8];
constexpr int saved_object_buf_len = 8192;
alignas(8) unsigned char first_saved_object_buf[saved_object_buf_len];
alignas(8) unsigned char second_saved_object_buf[saved_object_buf_len];
QZcObject* first_saved_object = nullptr;
QZcObject* second_saved_object = nullptr;

int32_t g_bind = -1;

void usage() {
    std::fputs("Usage: cmistest [-r] [-w ] [-i] [-r] [-y] [-e number_events_to_receive] [-p manager_pid] "
               "[-d destination_addr] [-n destination_nodename/ip_address] [-s QZCCMOT/QZCSNMP] "
               "[-u timeout (in secs)] [-c command_count] [-t test_summary_filename]\n",
               stderr);
}

// ---- times ---------------------------------------------------------------------------
void now(int32_t* s, int32_t* us) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    *s = static_cast<int32_t>(tv.tv_sec);
    *us = static_cast<int32_t>(tv.tv_usec);
}
// *ts,*tus += (b - a), with the borrow and carry of the summaries.
void addDiff(int32_t* ts, int32_t* tus, int32_t as, int32_t aus, int32_t bs, int32_t bus) {
    int32_t ds = bs - as, dus = bus - aus;
    if (dus < 0) {
        dus += 1000000;
        ds -= 1;
    }
    *ts += ds;
    *tus += dus;
    if (*tus > 1000000) {
        *tus -= 1000000;
        *ts += 1;
    }
}

void start_timing(RequestStats* r) {
    r->wait_start_s = r->wait_start_us = r->wait_end_s = r->wait_end_us = 0;
    now(&r->start_s, &r->start_us);
    set_stop_time = false;
}
void stop_timing(RequestStats* r) {
    now(&r->end_s, &r->end_us);
    addDiff(&r->total_time_s, &r->total_time_us, r->start_s, r->start_us, r->end_s, r->end_us);
    r->total_requests += command_count;
    addDiff(&r->total_wait_s, &r->total_wait_us, r->wait_start_s, r->wait_start_us, r->wait_end_s, r->wait_end_us);
}
void afterReceive(RequestStats* r) {
    if (!performance_test) return;
    if (!set_stop_time) {
        now(&r->wait_end_s, &r->wait_end_us);
        set_stop_time = true;
    }
    if (!select_did_not_time_out) r->total_timeouts++;
}

void print_summary(const char* title, const RequestStats& r) {
    if (!test_summary_file || r.total_requests <= 0) return;
    FILE* f = test_summary_file;
    std::fprintf(f, "Performance Summary for: %s\n", title);
    std::fprintf(f, "\tTotal Requests: \t%8d\n", r.total_requests);
    std::fprintf(f, "\tTotal Time: \t\t%6d.%06d\n", r.total_time_s, r.total_time_us);
    std::fprintf(f, "\tTotal Wait: \t\t%6d.%06d\n", r.total_wait_s, r.total_wait_us);
    std::fprintf(f, "\tTotal Timeouts: \t%8d\n", r.total_timeouts);
    double t = (r.total_time_s * 1000000.0 + r.total_time_us) / 1000000.0;
    std::fprintf(f, "\tAverage Time per Request: \t%10f\n", t / r.total_requests);
    if (r.total_time_s + r.total_time_us > 0)
        std::fprintf(f, "\tAverage Requests per Second: \t%10f\n", r.total_requests / t);
    else
        std::fprintf(f, "\tAverage Requests per Second: \tN/A\n");
    std::fputs("\n", f);
}

// ---- vectors -------------------------------------------------------------------------
struct Vec {
    QZcOpParmsPair p[16];
    Vec(std::initializer_list<int> kws) {
        int i = 0;
        for (int k : kws) p[i++] = {k, nullptr};
        p[i] = {0, nullptr};
    }
    void compact() {
        int n = 0;
        for (int i = 0; p[i].keyword; i++)
            if (p[i].variable) p[n++] = p[i];
        p[n] = {0, nullptr};
    }
    void defaultDestination() {
        for (int i = 0; p[i].keyword; i++)
            if (p[i].keyword == QZC_KW_DEST_ADDRESS && !p[i].variable && destAddr.t != -1)
                p[i].variable = reinterpret_cast<QZcOpVarType>(&destAddr);
    }
    void* at(int kw) const {
        for (int i = 0; p[i].keyword; i++)
            if (p[i].keyword == kw) return p[i].variable;
        return nullptr;
    }
};

// ---- reply handlers ------------------------------------------------------------------
void handle_event_ind(unsigned char* msg, QZcPDUCntl* c) {
    alignas(8) static unsigned char buf[2048];
    QZcObject* o = nullptr;
    bool confirmed = false;
    QZcEventType* type = nullptr;
    Vec v{11, 9};
    int r = QZcEventInd(msg, c, buf, 2048, &o, &confirmed, &type, v.p);
    if (r < 0) {
        std::printf("QZcEventInd returns error: %d \n", r);
        return;
    }
    v.compact();
    std::printf("COMMAND:  QZcEventReq\n  BIND ID:  %d\n  CONFIRM:  %d\n  EVENT OBJECT: \n", g_bind, confirmed ? 1 : 0);
    PrintObject(o);
    if (type && type->t == QZC_GLOBAL_FORM) {
        std::fputs("  EVENT TYPE (global ID): ", fake_out());
        PrintObjectId(&type->u.globalForm);
    } else if (type && type->t == QZC_LOCAL_FORM) {
        std::fprintf(fake_out(), "  EVENT TYPE (local integer): %d\n", type->u.localForm);
    } else if (type && type->t == QZC_SNMP_TRAP_FORM) {
        std::fputs("  EVENT TYPE: SNMP TRAP \n", fake_out());
    }
    PrintParmList(v.p);
}

using CnfCall = int32_t (*)(unsigned char*, QZcPDUCntl*, unsigned char*, int32_t, QZcOpParmsPair*);
using RspPrint = int (*)(int32_t, int32_t, QZcOpParmsPair*);

void handleCnf(unsigned char* msg, QZcPDUCntl* c, CnfCall call, RspPrint print, Vec v, int room, const char* err) {
    std::vector<uint64_t> buf(static_cast<size_t>(room) / 8 + 1);
    int r = call(msg, c, reinterpret_cast<unsigned char*>(buf.data()), room, v.p);
    if (r < 0) {
        std::printf(err, r);
        return;
    }
    v.compact();
    print(g_bind, c->u.msg.req_id, v.p);
}

void handle_get_cnf(unsigned char* msg, QZcPDUCntl* c) {
    // Doubled while the decode says the room is short.
    for (int room = 2048; room <= (1 << 26); room *= 2) {
        Vec v{25, 26, 6, 7, 8};
        std::vector<uint64_t> buf;
        try {
            buf.resize(static_cast<size_t>(room) / 8);
        } catch (const std::bad_alloc&) {
            std::printf("malloc() out of memory. \n");
            return;
        }
        int r = QZcGetCnf(msg, c, reinterpret_cast<unsigned char*>(buf.data()), room, v.p);
        if (r == -5) continue;
        if (r < 0) {
            std::printf("QZcGetCnf returns error: %d \n", r);
            return;
        }
        v.compact();
        FakeGetRsp(g_bind, c->u.msg.req_id, v.p);
        return;
    }
}

void handle_create_cnf(unsigned char* msg, QZcPDUCntl* c) {
    Vec v{6, 26, 7, 8};
    static std::vector<uint64_t> own(32768 / 8);
    unsigned char* buf = reinterpret_cast<unsigned char*>(own.data());
    int room = 32768;
    if (save_created_instance && !first_saved_object) {
        buf = first_saved_object_buf, room = saved_object_buf_len;
    } else if (save_created_instance && !second_saved_object) {
        buf = second_saved_object_buf, room = saved_object_buf_len;
    }
    int r = QZcCreateCnf(msg, c, buf, room, v.p);
    if (r < 0) {
        std::printf("QZcCreateCnf returns error: %d \n", r);
        return;
    }
    v.compact();
    FakeCreateRsp(g_bind, c->u.msg.req_id, v.p);
    if (!save_created_instance) return;
    auto* o = static_cast<QZcObject*>(v.at(26));
    if (!o) return;
    if (!first_saved_object && buf == first_saved_object_buf)
        first_saved_object = o;
    else if (!second_saved_object && buf == second_saved_object_buf)
        second_saved_object = o;
}

// ---- receiving -----------------------------------------------------------------------
// The lowest descriptor of the mask that has input now, or -1.
int inputReady() {
    std::vector<pollfd> fds;
    for (int w = 0; w < receive_mask.words; ++w)
        for (int b = 0; b < 32; ++b)
            if (receive_mask.bits[w] & (1u << b)) fds.push_back(pollfd{w * 32 + b, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 0) <= 0) return -1;
    for (const pollfd& p : fds)
        if (p.revents) return p.fd;
    return -1;
}

void receive_one(int limit) {
    // Everything printed is out before the program waits; while replies
    // are already there, the output is not written reply by reply.
    int ready = inputReady();
    if (ready < 0) {
        std::fflush(stdout);
        std::fflush(fake_out());
    }
    select_did_not_time_out = true;
    int32_t bs = 0, bus = 0, as = 0, aus = 0;
    if (time_all_selects) now(&bs, &bus);
    int w = ready >= 0 ? 0 : ems_wait_input(&receive_mask, &ready, limit);
    if (time_all_selects) {
        now(&as, &aus);
        addDiff(&select_time_s, &select_time_us, bs, bus, as, aus);
    }
    if (w != 0 || ready < 0) {
        select_did_not_time_out = false;
        return;
    }
    QZcPDUCntl c{};
    unsigned char* msg = nullptr;
    int size = 0;
    int r = ems_read_message(static_cast<QZcRcvHandle>(ready), &c, &msg, &size);
    if (r != 0) {
        if (r == QZE_MSG_TERMINATED) {
            ems_fd_bit(EMS_FD_CLEAR, &receive_mask, ready);
            select_did_not_time_out = false;
        }
        return;
    }
    if (c.incoming_connect_flag) {
        ems_fd_bit(EMS_FD_SET, &receive_mask, c.u.new_fd);
    } else {
        int fu = c.u.msg.fu_type, prim = c.u.msg.primitive;
        if (fu == 3 && prim == 1) handle_event_ind(msg, &c);
        else if (fu == 5 && prim == 2) handle_create_cnf(msg, &c);
        else if (fu == 6 && prim == 2) handleCnf(msg, &c, QZcDeleteCnf, FakeDeleteRsp, Vec{25, 26, 7, 8}, 4096, "QZcDeleteCnf returns error: %d \n");
        else if (fu == 0 && prim == 2) handle_get_cnf(msg, &c);
        else if (fu == 2 && prim == 2) handleCnf(msg, &c, QZcSetCnf, FakeSetRsp, Vec{25, 26, 6, 7, 8}, 8192, "QZcSetCnf returns error: %d \n");
        else if (fu == 4 && prim == 2) handleCnf(msg, &c, QZcActionCnf, FakeActionRsp, Vec{25, 26, 7, 4, 3, 8}, 40960, "QZcActionCnf returns error: %d \n");
        else if (fu == 3 && prim == 2) handleCnf(msg, &c, QZcEventCnf, FakeEventRsp, Vec{7, 26, 8, 12, 10}, 2048, "QZcEventCnf returns error: %d \n");
        else ems_error(ems_state, 1, 101, 0, 0, "Request cannot be performed.  (QZe 101)");
    }
    ems_free(&msg);
}

// ---- senders -------------------------------------------------------------------------
unsigned char* decodeBuffer() {
    uintptr_t a = reinterpret_cast<uintptr_t>(decode_buff);
    return decode_buff + (a % 8 ? 8 - a % 8 : 0);
}

int send_create() {
    Vec v{1, 6, 23, 22};
    QZcCreateObject* o = nullptr;
    int r;
    std::vector<uint64_t> buf;
    for (size_t room = 2048;; room *= 2) {
        try {
            buf.assign(room / 8, 0);
        } catch (const std::bad_alloc&) {
            std::printf("malloc() out of memory. \n");
            return QZE_MSG_NO_MEMORY;
        }
        r = FakeCreateInd(nullptr, nullptr, reinterpret_cast<unsigned char*>(buf.data()), static_cast<int>(room), &o, v.p);
        if (r != -5 || room >= (1u << 26)) break;
    }
    if (r < 0) {
        std::printf("FakeCreateInd returns error: %d \n", r);
        return r;
    }
    v.defaultDestination();
    v.compact();
    QZcRcvHandle h;
    int32_t status;
    r = QZcCreateReq(g_bind, o, v.p, &h, &status);
    if (r < 0) {
        std::printf("QZcCreateReq returns error: %d \n", r);
        return r;
    }
    return 0;
}

int send_delete() {
    Vec v{17, 24, 13, 1, 22};
    QZcObject* o = nullptr;
    if (save_created_instance && (first_saved_object || second_saved_object)) {
        QZcObject** saved = first_saved_object ? &first_saved_object : &second_saved_object;
        o = *saved;
        *saved = nullptr;
    } else {
        int r = FakeDeleteInd(nullptr, nullptr, decodeBuffer(), kDecodeRoom, &o, v.p);
        if (r < 0) {
            std::printf("FakeDeleteInd returns error: %d \n", r);
            return r;
        }
    }
    v.defaultDestination();
    v.compact();
    QZcRcvHandle h;
    int32_t status;
    int r = QZcDeleteReq(g_bind, o, v.p, &h, &status);
    if (r < 0) {
        std::printf("QZcDeleteReq returns error: %d \n", r);
        return r;
    }
    return 0;
}

int send_gets() {
    Vec v{17, 24, 13, 1, 5, 22};
    QZcObject* o = nullptr;
    int r = FakeGetInd(nullptr, nullptr, decodeBuffer(), kDecodeRoom, &o, v.p);
    if (r < 0) {
        std::printf("FakeGetInd returns error: %d \n", r);
        return r;
    }
    v.defaultDestination();
    v.compact();
    if (performance_test) start_timing(&GetReq);
    int received = 0;
    auto awaitOne = [&] {
        if (performance_test && calculate_all_waits) {
            now(&GetReq.wait_start_s, &GetReq.wait_start_us);
            receive_one(30);
            now(&GetReq.wait_end_s, &GetReq.wait_end_us);
            addDiff(&GetReq.total_wait_s, &GetReq.total_wait_us, GetReq.wait_start_s, GetReq.wait_start_us,
                    GetReq.wait_end_s, GetReq.wait_end_us);
            if (!select_did_not_time_out) GetReq.total_timeouts++;
        } else {
            receive_one(30);
            afterReceive(&GetReq);
        }
        received++;
    };
    for (int i = 0; i < command_count; i++) {
        if (i - received >= kWindow) {
            if (received == 0 && performance_test && !calculate_all_waits)
                now(&GetReq.wait_start_s, &GetReq.wait_start_us);
            awaitOne();
        }
        QZcRcvHandle h;
        int32_t status;
        r = QZcGetReq(g_bind, o, v.p, &h, &status);
        if (r < 0) {
            std::printf("QZcGetReq returns error: %d \n", r);
            return r;
        }
    }
    if (received == 0 && performance_test && !calculate_all_waits) now(&GetReq.wait_start_s, &GetReq.wait_start_us);
    while (received < command_count) awaitOne();
    if (performance_test) {
        if (calculate_all_waits) GetReq.wait_start_s = GetReq.wait_start_us = GetReq.wait_end_s = GetReq.wait_end_us = 0;
        stop_timing(&GetReq);
    }
    return 0;
}

int send_sets() {
    Vec v{17, 24, 13, 1, 22};
    QZcObject* o = nullptr;
    bool confirmed = true;
    QZcModList* mods = nullptr;
    int r = FakeSetInd(nullptr, nullptr, decodeBuffer(), kDecodeRoom, &o, &confirmed, &mods, v.p);
    if (r < 0) {
        std::printf("FakeSetInd returns error: %d \n", r);
        return r;
    }
    v.defaultDestination();
    v.compact();
    if (performance_test) start_timing(&SetReq);
    int received = 0;
    auto awaitOne = [&] {
        if (received == 0 && performance_test) now(&SetReq.wait_start_s, &SetReq.wait_start_us);
        receive_one(60);
        afterReceive(&SetReq);
        received++;
    };
    for (int i = 0; i < command_count; i++) {
        if (confirmed && i - received >= kWindow) awaitOne();
        QZcRcvHandle h;
        int32_t status;
        r = QZcSetReq(g_bind, o, confirmed ? 1 : 0, mods, v.p, &h, &status);
        if (r < 0) {
            std::printf("QZcSetReq returns error: %d \n", r);
            return r;
        }
    }
    while (confirmed && received < command_count) awaitOne();
    if (performance_test) stop_timing(&SetReq);
    return 0;
}

int send_actions() {
    Vec v{17, 24, 13, 1, 14, 2, 22};
    QZcObject* o = nullptr;
    bool confirmed = true;
    QZcActionType* type = nullptr;
    int r = FakeActionInd(nullptr, nullptr, decodeBuffer(), kDecodeRoom, &o, &confirmed, &type, v.p);
    if (r < 0) {
        std::printf("FakeActionInd returns error: %d \n", r);
        return r;
    }
    v.defaultDestination();
    v.compact();
    int received = 0;
    for (int i = 0; i < command_count; i++) {
        if (confirmed && i - received >= kWindow) receive_one(300), received++;
        QZcRcvHandle h;
        int32_t status;
        r = QZcActionReq(g_bind, o, confirmed ? 1 : 0, type, v.p, &h, &status);
        if (r < 0) {
            std::printf("QZcActionReq returns error: %d \n", r);
            return r;
        }
    }
    for (; confirmed && received < command_count; received++) receive_one(300);
    return 0;
}

int send_events() {
    Vec v{11, 9, 22};
    QZcObject* o = nullptr;
    bool confirmed = false;
    QZcEventType* type = nullptr;
    int r = FakeEventInd(nullptr, nullptr, decodeBuffer(), kDecodeRoom, &o, &confirmed, &type, v.p);
    if (r < 0) {
        std::printf("FakeEventInd returns error: %d \n", r);
        return r;
    }
    v.defaultDestination();
    v.compact();
    if (performance_test) start_timing(&EventReq);
    int sent = 0, received = 0;
    auto awaitOne = [&] {
        if (received == 0 && performance_test) now(&EventReq.wait_start_s, &EventReq.wait_start_us);
        receive_one(select_timeout);
        afterReceive(&EventReq);
        received++;
    };
    for (int i = 0; i < command_count; i++) {
        if (confirmed && i - received >= kWindow) awaitOne();
        QZcRcvHandle h;
        int32_t status;
        r = QZcEventReq(g_bind, o, confirmed ? 1 : 0, type, nullptr, v.p, &h, &status);
        if (r < 0) {
            std::printf("QZcEventReq returns error: %d \n", r);
            return r;
        }
        if (wait_after_events && ++sent >= events_per_period) {
            sleep(1);
            sent = 0;
        }
    }
    while (confirmed && received < command_count) awaitOne();
    if (receive_event_also) {
        if (performance_test && !set_stop_time) now(&EventReq.wait_start_s, &EventReq.wait_start_us);
        for (int i = 0; i < command_count; i++) {
            receive_one(select_timeout);
            afterReceive(&EventReq);
        }
    }
    if (performance_test) stop_timing(&EventReq);
    return 0;
}

void continuous_reception() {
    for (int i = 0; i < command_count; i++) receive_one(select_timeout);
    int32_t ss, sus, es, eus, ds = 0, dus = 0;
    int timeouts = 0;
    now(&ss, &sus);
    for (int i = 0; i < esm_max_events; i++) {
        receive_one(select_timeout);
        if (!select_did_not_time_out) timeouts++;
    }
    now(&es, &eus);
    addDiff(&ds, &dus, ss, sus, es, eus);
    double t = (ds * 1000000.0 + dus) / 1000000.0;
    for (FILE* f : {stdout, test_summary_file}) {
        if (!f) continue;
        if (f != stdout) std::fputs("\nContinuous Event Reception \n", f);
        std::fprintf(f, "Maximum Events Received: \t\t%8d\n", esm_max_events);
        std::fprintf(f, "Maximum Timeouts:\t\t\t%8d\n", timeouts);
        std::fprintf(f, "Total Time for Events: \t\t%6d.%06d\n", ds, dus);
        if (ds + dus > 0)
            std::fprintf(f, "Events Per Second:\t\t\t%8f\n", esm_max_events / t);
        else
            std::fprintf(f, "Events Per Second:\t\t\t%8s\n", "N/A");
    }
}

bool copyOption(char* to, size_t room, const char* from) {
    if (std::strlen(from) >= room) return false;
    std::strcpy(to, from);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int c;
    bool eGiven = false;
    opterr = 0;
    while ((c = getopt(argc, argv, "wiryl:e:p:d:n:s:c:t:u:")) != -1) {
        switch (c) {
            case 'w': calculate_all_waits = true; break;
            case 'i': save_created_instance = true; break;
            case 'r': receive_event_also = true; break;
            case 'y': time_all_selects = true; break;
            case 'l':
                wait_after_events = true;
                events_per_period = std::atoi(optarg);
                if (events_per_period < 1) {
                    std::printf("Events per time period must be greater than 0\n");
                    return 255;
                }
                break;
            case 'e':
                esm_max_events = std::atoi(optarg);
                eGiven = true;
                if (esm_max_events < 1) {
                    std::printf("cmistest: esm_max_events must be greater than 0\n");
                    return 255;
                }
                break;
            case 'p': manager_pid = std::atoi(optarg); break;
            case 'd':
                destAddr.t = QZC_ADDR_LOCAL;
                destAddr.u.laddr = std::atoi(optarg);
                break;
            case 'n': {
                if (!copyOption(destination_nodename, sizeof destination_nodename, optarg)) {
                    usage();
                    return 255;
                }
                int a, b, cc, d;
                char extra;
                if (std::sscanf(optarg, "%d.%d.%d.%d%c", &a, &b, &cc, &d, &extra) == 4) {
                    destAddr.t = QZC_ADDR_NETWORK;
                    destAddr.u.network_address.t = QZC_NETADDR_IP;
                    uint8_t* ip = destAddr.u.network_address.u.ipAddress;
                    ip[0] = static_cast<uint8_t>(a), ip[1] = static_cast<uint8_t>(b);
                    ip[2] = static_cast<uint8_t>(cc), ip[3] = static_cast<uint8_t>(d);
                } else {
                    destAddr.t = QZC_ADDR_NODE_NAME;
                    destAddr.u.node_name = destination_nodename;
                }
                break;
            }
            case 's':
                if (!copyOption(magnet_stack_name, sizeof magnet_stack_name, optarg)) {
                    usage();
                    return 255;
                }
                break;
            case 'c':
                command_count = std::atoi(optarg);
                if (command_count < 1) {
                    std::printf("cmistest: command_count must be greater than 0\n");
                    return 255;
                }
                break;
            case 't': {
                if (!copyOption(test_summary_filename, sizeof test_summary_filename, optarg)) {
                    usage();
                    return 255;
                }
                // Appended to without following a link planted at the name.
                int fd = QZopenNoFollow(test_summary_filename, QZ_SAFE_APPEND, 0666);
                test_summary_file = fd >= 0 ? fdopen(fd, "a") : nullptr;
                if (!test_summary_file) {
                    if (fd >= 0) close(fd);
                    std::printf("cmistest: could not open %s\n", test_summary_filename);
                    return 255;
                }
                performance_test = true;
                break;
            }
            case 'u': select_timeout = std::atoi(optarg); break;
            default:
                usage();
                return 255;
        }
    }
    if (optind < argc) {
        usage();
        return 255;
    }
    // The reader sets the stream back to retry an operation in a larger
    // buffer: a script on a pipe is read from a copy that can be.
    if (lseek(0, 0, SEEK_CUR) < 0) {
        FILE* copy = std::tmpfile();
        if (!copy) {
            std::printf("cmistest: cannot copy the script\n");
            return 255;
        }
        char block[8192];
        for (size_t n; (n = std::fread(block, 1, sizeof block, stdin)) > 0;) std::fwrite(block, 1, n, copy);
        std::rewind(copy);
        FakeBindStreams(copy, nullptr);
    }
    ems_state = 50;
    magnet_stack = magnet_stack_name;
    QZcRcvHandle rcv = -1;
    int rc = ems_open_connection(nullptr, "", &g_bind, &rcv);
    if (rc != 0) return rc;
    ems_fd_bit(EMS_FD_SET, &receive_mask, rcv);
    if (performance_test) EventReq = GetReq = SetReq = RequestStats{};

    for (;;) {
        int code = FakeReadShort();
        if (code == 100 || code <= 0) break;
        switch (code) {
            case 101: send_actions(); break;
            case 102:
                if (send_create() == 0) receive_one(120);
                if (save_created_instance && destAddr.t == QZC_ADDR_NODE_NAME) {
                    destAddr.t = -1;
                    FakeReadShort();
                    if (send_create() == 0) receive_one(120);
                    destAddr.t = QZC_ADDR_NODE_NAME;
                }
                break;
            case 103:
                if (send_delete() == 0) receive_one(120);
                break;
            case 104: send_gets(); break;
            case 105: send_sets(); break;
            case 106: send_events(); break;
            case 107: {
                int sig = FakeReadLong();
                if (manager_pid > 0) kill(manager_pid, sig);
                break;
            }
            case 108: receive_one(select_timeout); break;
            case 115: {
                int s = FakeReadLong();
                if (s > 0) sleep(static_cast<unsigned>(s));
                break;
            }
            default: break;
        }
    }
    if (eGiven) continuous_reception();
    while (select_did_not_time_out && !eGiven && !time_all_selects) receive_one(select_timeout);
    if (save_created_instance) {
        if (first_saved_object && send_delete() == 0) receive_one(120);
        if (second_saved_object && destAddr.t == QZC_ADDR_NODE_NAME) {
            destAddr.t = -1;
            if (send_delete() == 0) receive_one(120);
            destAddr.t = QZC_ADDR_NODE_NAME;
        }
        select_did_not_time_out = true;
        while (select_did_not_time_out && !eGiven) receive_one(select_timeout);
    }
    if (performance_test) {
        print_summary("Event Requests", EventReq);
        print_summary("Get Requests", GetReq);
        print_summary("Set Requests", SetReq);
        std::fclose(test_summary_file);
    }
    if (time_all_selects) std::printf("\tTotal Select Wait: \t\t%6d.%06d\n", select_time_s, select_time_us);
    std::fflush(stdout);
    return ems_close_connection(g_bind);
}
