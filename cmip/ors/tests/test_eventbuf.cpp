// The master's event buffer over a running pmd: each event goes to every
// target, newest first, as a non-confirmed action on the slave object named
// by the target, with the master's identity and the value's BER as the
// slaves read it; no target, no event; removing a name that is no target
// changes nothing, removing one stops only its events.
#include <gtest/gtest.h>
#include <poll.h>

#include <cstring>
#include <string>
#include <vector>

#include "eventbuf.h"
#include "orsfrw.h"
#include "pmd_fixture.h"
#include "pmlink.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"
#include "regsvcd.h"

namespace {

// What one event looked like at the slave.
struct Seen {
    int actionType = -1;
    bool confirmed = true;
    std::string target;    // the slave object's name
    std::string identity;  // the access control's text
    std::string der;       // the information's BER
};

// BER of a Text (an OCTET STRING whose length counts its NUL) and of a
// SEQUENCE of elements, short lengths only.
std::string text(const std::string& s) { return std::string("\x04", 1) + char(s.size() + 1) + s + '\0'; }
std::string seq(const std::string& body) { return std::string("\x30", 1) + char(body.size()) + body; }

class EventBuffer : public pmdtest::PmdTest {
protected:
    void SetUp() override {
        PmdTest::SetUp();
        if (HasFatalFailure()) return;
        unsetenv("PSOCKPATH");
        // The targets' names are this station's; the slave object's
        // manager is the watcher.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost alpha.test beta.test\n"));
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf"));
        {
            ORSfrw db("/usr/QZ/conf/qzors");
            const QZsOrsEntry watch{true, 0, ORS_SLAVE_CLASS, "*", "YYYYYYYYYYY", "QZs_ACMOT", "QZs_CMOT_TCP",
                                    "slave-watch", "", "127.0.0.1", "127.0.0.1"};
            ASSERT_EQ(0, db.CreateEntry(watch, nullptr));
        }
        start();
        if (HasFatalFailure()) return;
        std::strcpy(G_MyHostName, "master.test");
        int fd = -1, code = 0;
        ASSERT_EQ(0, open_infrastructure(&fd, &code)) << code << "\n" << log();
        watch_ = QZcOpen(nullptr, "slave-watch", nullptr, nullptr, &watchSd_);
        ASSERT_GT(watch_, 0) << log();
    }
    void TearDown() override {
        if (watch_ > 0) QZcClose(watch_);
        watch_ = -1;
        close_infrastructure();
        PmdTest::TearDown();
    }

    // The next event at the watcher; actionType -1 when none came.
    Seen next(int ms = 20000) {
        Seen s;
        pollfd p{watchSd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return s;
        std::vector<unsigned char> msg(1 << 16), dec(1 << 16);
        QZcPDUCntl cntl{};
        if (QZcReceive(watchSd_, 0, &cntl, static_cast<int32_t>(msg.size()), msg.data()) <= 0) return s;
        QZcObject* obj = nullptr;
        QZcActionType* type = nullptr;
        QZcOpParmsPair vv[3] = {{2, nullptr}, {1, nullptr}, {0, nullptr}};
        if (QZcActionInd(msg.data(), &cntl, dec.data(), static_cast<int32_t>(dec.size()), &obj, &s.confirmed, &type,
                         vv) < 0 ||
            type == nullptr || type->t != QZC_LOCAL_FORM)
            return s;
        s.actionType = type->u.localForm;
        if (obj != nullptr && obj->oi != nullptr && obj->oi->t == QZC_OI_DN &&
            obj->oi->u.dn.n == 1) {
            const auto& v = obj->oi->u.dn.v[0]->ava[0].attributeValue.u.univ.u.string;
            s.target.assign(reinterpret_cast<const char*>(v.value), size_t(v.length));
        }
        if (auto* ac = reinterpret_cast<QZcExternal*>(vv[1].variable))
            s.identity.assign(reinterpret_cast<const char*>(ac->data), size_t(ac->length > 0 ? ac->length - 1 : 0));
        if (auto* info = reinterpret_cast<QZcAnyType*>(vv[0].variable))
            s.der.assign(reinterpret_cast<const char*>(info->ptr), size_t(info->len));
        return s;
    }

    int32_t watch_ = -1;
    QZcRcvHandle watchSd_ = -1;
};

TEST_F(EventBuffer, EachEventGoesToEveryTargetNewestFirst) {
    ORSeventbuf eb(60, 10);
    EXPECT_EQ(0u, eb.targets());
    // No target: nothing goes; the first event the watcher sees is the one
    // sent once there is a target.
    eb.sendNEevent("0001", "lost line\n");
    eb.addNewTarget("alpha.test");
    eb.addNewTarget("beta.test");
    struct Case {
        const char* what;
        std::function<void()> send;
        int actionType;
        std::string der;
    };
    const std::vector<Case> cases = {
        {"a new entry", [&] { eb.sendNEevent("1a2b", "0:line\n"); }, 7,
         seq(text("1a2b") + seq(text("0:line\n")))},
        {"a deleted entry", [&] { eb.sendDEevent("3c4d", "5e000002", "0:gone\n"); }, 8,
         seq(text("3c4d") + seq(seq(text("0:gone\n") + text("5e000002"))))},
        {"a new master", [&] { eb.sendNMevent("beta.test"); }, 9, text("beta.test")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.send();
        for (const char* target : {"beta.test", "alpha.test"}) {
            Seen s = next();
            ASSERT_EQ(c.actionType, s.actionType) << log();
            EXPECT_FALSE(s.confirmed);
            EXPECT_EQ(target, s.target);
            EXPECT_EQ("MASTERmaster.test", s.identity);
            EXPECT_EQ(c.der, s.der);
        }
    }
}

TEST_F(EventBuffer, RemovingANameStopsOnlyItsEvents) {
    ORSeventbuf eb(60, 10);
    for (const char* t : {"alpha.test", "beta.test", "alpha.test"}) eb.addNewTarget(t);
    struct Case {
        const char* what;
        const char* remove;
        std::vector<std::string> targets;  // who gets the next event, in order
    };
    const std::vector<Case> cases = {
        {"a name twice is notified twice", nullptr, {"alpha.test", "beta.test", "alpha.test"}},
        {"a name that is no target", "gamma.test", {"alpha.test", "beta.test", "alpha.test"}},
        {"the first of a name added twice", "alpha.test", {"beta.test", "alpha.test"}},
        {"the last of them", "alpha.test", {"beta.test"}},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.remove != nullptr) eb.delOldTarget(c.remove);
        EXPECT_EQ(c.targets.size(), eb.targets());
        const std::string sum = std::to_string(1000 + ++serial);
        eb.sendNEevent(sum, "0:x\n");
        for (const std::string& t : c.targets) {
            Seen s = next();
            ASSERT_EQ(7, s.actionType) << log();
            EXPECT_EQ(t, s.target);
            EXPECT_EQ(seq(text(sum) + seq(text("0:x\n"))), s.der);
        }
    }
    // Nothing beyond: the next event is the next one sent.
    eb.sendNMevent("end.test");
    Seen s = next();
    EXPECT_EQ(9, s.actionType);
    EXPECT_EQ(text("end.test"), s.der);
}

}  // namespace
