// What the engine's tests share: the engine log caught in a file, the trace
// mask set for a scope, and traps built by hand into events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "aotlog.h"
#include "dnode.h"
#include "qzsnmp_pdu.h"
#include "zrevent.h"

namespace zrtest {

// The engine log goes to a file of its own while the object lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::string text() const;
    std::vector<std::string> lines() const;
    // Whether some line holds the text.
    bool has(const std::string& part) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class MaskScope {
public:
    explicit MaskScope(int32_t mask) : saved_(AotDebug.value()) { AotDebug = mask; }
    ~MaskScope() { AotDebug = saved_; }

private:
    int32_t saved_;
};

// A trap PDU made with malloc, as the library frees it.
struct TrapFields {
    std::string enterprise = "1.3.6.1.4.1.99";
    std::string agent = "10.1.2.3";
    int generic = 6;
    int specific = 1;
    uint32_t time = 0;
    std::string community = "public";
};
QZsnmpPdu* makePdu(const TrapFields& fields);
// Appends a binding: integers from `number`, other types from `bytes`
// (OIDs as dotted text).
void addBinding(QZsnmpPdu* pdu, uint8_t type, const std::string& bytes, int32_t number = 0);

// An event data holding one new instance of the PDU, with the test's
// reference; released at the end of the scope.
class Event {
public:
    explicit Event(QZsnmpPdu* pdu);
    explicit Event(const TrapFields& fields) : Event(makePdu(fields)) {}
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    EventData* data() const { return data_; }
    EventInst* inst() const { return data_->eventInst(0); }

private:
    EventData* data_;
};

std::vector<ObjectID> oidOf(const std::string& dotted);

// Waits until the process's name cache has an answer for the host name (a
// rule's first event gets the name as written): its lookup is made on the
// cache's workers, so the answer comes in a while.
bool hostAnswered(const std::string& host, int timeoutMs = 30000);

// A child node that counts the events it is offered and answers as told, so
// that a node's own answer and whether it passed the event both show.
class Probe : public Dnode {
public:
    explicit Probe(bool answer = false) : answer_(answer) {}
    bool resolve(EventData*) override {
        ++hits;
        return answer_;
    }
    int hits = 0;

private:
    bool answer_;
};

// A new engine object held with the test's reference for the scope.
template <typename N>
struct Held {
    template <typename... A>
    explicit Held(A... a) : node(new N(a...)) {
        ZR_REF(node, "test");
    }
    ~Held() { ZR_UNREF(node, "test"); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    N* operator->() const { return node; }
    N* node;
};

}  // namespace zrtest
