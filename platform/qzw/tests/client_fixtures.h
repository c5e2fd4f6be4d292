// A stand-in map program for the client tests: a listening channel on a
// port of its own, whose one connection a script serves in a thread, and the
// environment a started application would find (QZwSessionLoc and friends).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qzwapi.h"
#include "qzwmsgchannel.h"

namespace qzwclienttest {

// What the stand-in saw of one request: its type and parameter types.
struct Seen {
    int type = 0;
    std::vector<int> parameterTypes;
};

class FakeMap {
public:
    using Script = std::function<void(FakeMap&)>;

    explicit FakeMap(Script script) {
        port_ = listener_.advertise(0, 5) < 0 ? -1 : listener_.port();
        setenv("QZwSessionLoc", std::to_string(port_).c_str(), 1);
        thread_ = std::thread([this, script] {
            pollfd ring{listener_.id(), POLLIN, 0};
            if (poll(&ring, 1, 20000) <= 0) return;
            conn_.reset(listener_.answer());
            if (!conn_) return;
            init_.reset(new _APiMsg);
            if (init_->receive(conn_.get()) < 0) return;
            script(*this);
        });
    }
    // The client leaves first, which ends the script's wait for requests.
    ~FakeMap() {
        QZwDone();
        join();
    }

    void join() {
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    _MsgChannel& conn() { return *conn_; }
    _APiMsg& init() { return *init_; }

    // The next request; null when the client is gone. Its type and
    // parameter types are kept in seen.
    std::unique_ptr<_APiMsg> request() {
        std::unique_ptr<_APiMsg> m(new _APiMsg);
        if (m->receive(conn_.get()) < 0) return nullptr;
        Seen s;
        s.type = m->id();
        for (int i = 0; i < m->parmCount(); ++i) s.parameterTypes.push_back(m->parameterType(i));
        seen.push_back(s);
        return m;
    }

    // Answers in the request's own message: the error code, then what fill
    // adds.
    void reply(_APiMsg& m, int error, const std::function<void(_APiMsg&)>& fill = nullptr) {
        m.deleteParameters();
        m.setParameter(error);
        if (fill) fill(m);
        m.send(conn_.get());
    }

    void event(int kind, const std::function<void(_BaseMsg&)>& fill = nullptr) {
        _QZwMsg e(kind);
        if (fill) fill(e);
        e.send(conn_.get());
    }

    // Serves the registrations (interest on, action callbacks, alert and help
    // handlers: answered {0, 0}; interest off taken) until a request of
    // another type comes, which is returned.
    std::unique_ptr<_APiMsg> requestAfterInterests() {
        for (;;) {
            std::unique_ptr<_APiMsg> m = request();
            if (!m) return nullptr;
            switch (m->id()) {
            case 6: case 10: case 360: case 595: case 600: case 605: case 610:
                reply(*m, 0, [](_APiMsg& r) { r.setParameter(0); });
                break;
            case 8: break;
            default: return m;
            }
        }
    }

    // Waits until the client hangs up.
    void drain() {
        while (request()) {
        }
    }

    std::vector<Seen> seen;

private:
    _MsgChannel listener_;
    int port_ = -1;
    std::unique_ptr<_MsgChannel> conn_;
    std::unique_ptr<_APiMsg> init_;
    std::thread thread_;
};

// Every test starts without a session and leaves none behind.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("QZwSessionLoc");
        unsetenv("ZRSessionHostname");
        unsetenv("_QZwAPiId");
        unsetenv("QZW_REPLY_TIMEOUT");
        // A started application's key; without one, a process that listens on
        // the session port itself is the map program (see InitCodes...).
        setenv("QZwSessionKey", "0123abcd", 1);
    }
    void TearDown() override { QZwDone(); }
};

inline QZwMapInfo* newMap(const char* name, long created) {
    auto* m = static_cast<QZwMapInfo*>(calloc(1, sizeof(QZwMapInfo)));
    m->map_name = strdup(name);
    m->permissions = 2;
    m->creation_time = created;
    m->root_submap_id = 1;
    return m;
}

}  // namespace qzwclienttest
