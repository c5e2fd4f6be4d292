#include "engine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "qznamecache.h"
#include "qztest.h"

namespace zrtest {

LogCapture::LogCapture() {
    static int n = 0;
    path_ = qztest::makeTempDir("zrlog") + "/engine" + std::to_string(++n) + ".log";
    AotLog.open(path_.c_str(), nullptr, 1000000);
}

LogCapture::~LogCapture() { AotLog.open(nullptr, nullptr, 1000); }

std::string LogCapture::text() const { return qztest::readFile(path_); }

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    std::istringstream in(text());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool LogCapture::has(const std::string& part) const { return text().find(part) != std::string::npos; }

bool hostAnswered(const std::string& host, int timeoutMs) {
    return qztest::eventually(
        [&] { return QZnameCacheShared().findHost(host, nullptr) != QZnameCache::Host::notYet; }, timeoutMs);
}

std::vector<ObjectID> oidOf(const std::string& dotted) {
    std::vector<ObjectID> out;
    std::istringstream in(dotted);
    for (std::string part; std::getline(in, part, '.');)
        if (!part.empty()) out.push_back(static_cast<ObjectID>(std::strtoul(part.c_str(), nullptr, 10)));
    return out;
}

namespace {

template <typename T>
T* copyOut(const T* from, size_t n) {
    T* p = static_cast<T*>(std::malloc(n ? n * sizeof(T) : 1));
    if (n) std::memcpy(p, from, n * sizeof(T));
    return p;
}

}  // namespace

QZsnmpPdu* makePdu(const TrapFields& fields) {
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(std::calloc(1, sizeof(QZsnmpPdu)));
    pdu->command = 0xA4;
    std::vector<ObjectID> e = oidOf(fields.enterprise);
    pdu->enterprise = copyOut(e.data(), e.size());
    pdu->enterprise_length = uint32_t(e.size());
    std::vector<ObjectID> a = oidOf(fields.agent);
    uint8_t b[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < a.size(); ++i) b[i] = uint8_t(a[i]);
    std::memcpy(&pdu->agent_addr, b, 4);
    pdu->generic_type = fields.generic;
    pdu->specific_type = fields.specific;
    pdu->time = fields.time;
    pdu->community = copyOut(reinterpret_cast<const uint8_t*>(fields.community.data()), fields.community.size());
    pdu->community_length = uint32_t(fields.community.size());
    return pdu;
}

void addBinding(QZsnmpPdu* pdu, uint8_t type, const std::string& bytes, int32_t number) {
    QZsnmpVarBind* v = static_cast<QZsnmpVarBind*>(std::calloc(1, sizeof(QZsnmpVarBind)));
    std::vector<ObjectID> name = oidOf("1.3.6.1.2.1.1.1.0");
    v->oid = copyOut(name.data(), name.size());
    v->oid_length = uint32_t(name.size());
    v->type = type;
    switch (type) {
    case 0x02:
    case 0x41:
    case 0x42:
    case 0x43:
        v->val.integer = copyOut(&number, 1);
        v->val_len = 1;
        break;
    case 0x06: {
        std::vector<ObjectID> o = oidOf(bytes);
        v->val.objid = copyOut(o.data(), o.size());
        v->val_len = uint32_t(o.size());
        break;
    }
    case 0x05:
        break;
    default:
        v->val.string = copyOut(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        v->val_len = uint32_t(bytes.size());
    }
    QZsnmpVarBind** at = &pdu->variables;
    while (*at) at = &(*at)->next_variable;
    *at = v;
}

Event::Event(QZsnmpPdu* pdu) : data_(new EventData(new EventInst(pdu))) { ZR_REF(data_, "test"); }

Event::~Event() { ZR_UNREF(data_, "test"); }

}  // namespace zrtest
