#include "scripted_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qztest.h"

namespace snmptoolstest {

namespace {

// A decoded PDU on the stack: its parts go back through the library's own
// release, on a heap copy of the record.
void release(const QZsnmpPdu& in) {
    QZsnmpPdu* heap = static_cast<QZsnmpPdu*>(malloc(sizeof(QZsnmpPdu)));
    *heap = in;
    QZsnmpFreePdu(heap);
}

}  // namespace

Binding intBinding(std::vector<ObjectID> oid, int32_t v) {
    Binding b;
    b.oid = std::move(oid);
    b.type = QZASN_INTEGER;
    b.value.resize(4);
    memcpy(b.value.data(), &v, 4);
    return b;
}

ScriptedAgent::ScriptedAgent(Script script) : script_(std::move(script)) {
    fd_ = qztest::bindLoopback(SOCK_DGRAM, &port_);
    thread_ = std::thread([this] { serve(); });
}

ScriptedAgent::~ScriptedAgent() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) close(fd_);
}

std::vector<Request> ScriptedAgent::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ScriptedAgent::serve() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        uint8_t buf[65536];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) continue;
        QZsnmpPdu in{};
        bool parsed = snmp_parse(nullptr, &in, buf, static_cast<int>(n)) == 0;
        if (!parsed) {
            release(in);
            continue;
        }
        Request r;
        r.command = in.command;
        r.community.assign(reinterpret_cast<char*>(in.community), in.community_length);
        for (QZsnmpVarBind* v = in.variables; v; v = v->next_variable) {
            Binding b;
            b.oid.assign(v->oid, v->oid + v->oid_length);
            b.type = v->type;
            size_t bytes = v->type == QZASN_OCTET_STR || v->type == QZASN_OPAQUE || v->type == QZASN_IPADDRESS
                               ? v->val_len
                           : v->type == QZASN_OBJECT_ID ? v->val_len * sizeof(ObjectID)
                           : v->type == QZASN_NULL      ? 0
                                                        : 4;
            if (bytes && v->val.string) b.value.assign(v->val.string, v->val.string + bytes);
            r.bindings.push_back(b);
        }
        int number;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(r);
            number = static_cast<int>(requests_.size());
        }
        Answer a = script_(r, number);
        if (!a.silent) {
            QZsnmpPdu out{};
            out.command = QZSNMP_GET_RSP;
            out.request_id = in.request_id;
            out.error_status = a.status;
            out.error_index = a.index;
            out.community = in.community;
            out.community_length = in.community_length;
            std::vector<QZsnmpVarBind> vbs(a.bindings.size());
            for (size_t i = 0; i < a.bindings.size(); ++i) {
                Binding& b = a.bindings[i];
                vbs[i].oid = b.oid.data();
                vbs[i].oid_length = static_cast<uint32_t>(b.oid.size());
                vbs[i].type = b.type;
                vbs[i].val.string = b.value.data();
                vbs[i].val_len = b.type == QZASN_OCTET_STR ? static_cast<uint32_t>(b.value.size()) : 1;
                if (b.type == QZASN_NULL) vbs[i].val_len = 0;
                vbs[i].next_variable = i + 1 < vbs.size() ? &vbs[i + 1] : nullptr;
            }
            out.variables = vbs.empty() ? nullptr : vbs.data();
            uint8_t reply[4096];
            int len = sizeof reply;
            if (snmp_build(nullptr, &out, reply, &len) == 0)
                sendto(fd_, reply, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
        }
        release(in);
    }
}

}  // namespace snmptoolstest
