// An SNMP agent played by the test: a UDP socket on loopback whose answers
// a function of the request decides, recording every request it got.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qzsnmp.h"

namespace snmptoolstest {

struct Binding {
    std::vector<ObjectID> oid;
    uint8_t type = QZASN_INTEGER;
    std::vector<uint8_t> value;  // integer kinds: 4 bytes in host order
};

struct Answer {
    bool silent = false;  // send nothing
    int status = 0;
    int index = 0;
    std::vector<Binding> bindings;
};

struct Request {
    int command = 0;
    std::string community;
    std::vector<Binding> bindings;
};

Binding intBinding(std::vector<ObjectID> oid, int32_t v);

class ScriptedAgent {
public:
    using Script = std::function<Answer(const Request& request, int number)>;
    explicit ScriptedAgent(Script script);
    ~ScriptedAgent();
    uint16_t port() const { return port_; }
    std::vector<Request> requests() const;

private:
    void serve();

    Script script_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace snmptoolstest
