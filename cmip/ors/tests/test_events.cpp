// The master's events as a slave receives them through pmd: after a slave
// entry is made, every added entry brings an NE event, every deleted one a
// DE event, and a hand-over an NM event, in that order, each from "MASTER"
// and this node, carrying the master's checksum after the change. The slave
// here is a registration of the test on this station, which pmd reaches by
// the slave's class through an entry naming it.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "master_client.h"
#include "orsfrw.h"
#include "pmd_fixture.h"
#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qztest.h"

namespace {

using orstest::entryFields;
using orstest::Request;
using orstest::Value;

const char* kDb = "/usr/QZ/conf/qzors";
const std::string kSlaveInst = "1.3.6.1.4.1.59413.2.2.3.35=";

struct Event {
    int action = -1;
    bool confirmed = true;
    std::string identity;
    std::vector<std::string> texts;  // every Text of the value, depth first
    std::string der;
};

void textsOf(const QZcValue* v, std::vector<std::string>* out) {
    if (v->t == QZC_VAL_REC) {
        auto* el = static_cast<const QZcValue*>(v->u.rec.v);
        for (int i = 0; i < v->u.rec.n; i++) textsOf(&el[i], out);
    } else if (v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_STRING && v->u.os.u.string.length > 0) {
        const auto& s = v->u.os.u.string;
        out->emplace_back(reinterpret_cast<const char*>(s.value), static_cast<size_t>(s.length - 1));
    }
}

class Events : public orstest::MasterTest {
protected:
    void TearDown() override {
        if (slaveBind_ > 0) QZcClose(slaveBind_);
        slaveBind_ = -1;
        MasterTest::TearDown();
    }
    // The next event to the slave, waited for.
    bool next(Event* e) {
        pollfd p{slaveSd_, POLLIN, 0};
        if (poll(&p, 1, 30000) != 1) return false;
        std::vector<unsigned char> msg(1 << 20), dec(1 << 20), val(1 << 16);
        QZcPDUCntl cntl{};
        if (QZcReceive(slaveSd_, 0, &cntl, static_cast<int32_t>(msg.size()), msg.data()) <= 0) return false;
        QZcObject* obj = nullptr;
        bool mode = true;
        QZcActionType* type = nullptr;
        QZcOpParmsPair vv[3] = {{2, nullptr}, {1, nullptr}, {0, nullptr}};
        if (QZcActionInd(msg.data(), &cntl, dec.data(), static_cast<int32_t>(dec.size()), &obj, &mode, &type, vv) < 0)
            return false;
        e->action = type && type->t == QZC_LOCAL_FORM ? type->u.localForm : -2;
        e->confirmed = mode;
        if (auto* ac = reinterpret_cast<QZcExternal*>(vv[1].variable)) e->identity = reinterpret_cast<char*>(ac->data);
        auto* any = reinterpret_cast<QZcAnyType*>(vv[0].variable);
        if (!any || QZcDecode(any->ptr, any->len, val.data(), static_cast<int>(val.size())) < 0) return false;
        e->der.assign(reinterpret_cast<const char*>(any->ptr), static_cast<size_t>(any->len));
        textsOf(reinterpret_cast<QZcValue*>(val.data()), &e->texts);
        return true;
    }
    std::string checksum() {
        ORSf db(kDb);
        std::string s;
        EXPECT_EQ(0, db.GetGlobalInfo(&s, nullptr, nullptr, nullptr));
        return s;
    }
    std::string lineOf(const std::string& instance) {
        std::string f = qztest::readFile(kDb);
        size_t at = f.find(":" + instance + ":");
        size_t start = f.rfind('\n', at) + 1;
        return f.substr(start, f.find('\n', at) - start + 1);
    }
    int32_t slaveBind_ = -1;
    short slaveSd_ = -1;
};

TEST_F(Events, TheSlaveReceivesNeDeAndNmInOrder) {
    startAll();
    ASSERT_FALSE(HasFatalFailure());
    // A name pmd takes for this station's, resolving to it.
    const std::string slave = me_.substr(0, me_.find('.')) + ".peer";
    addHosts("127.0.0.4 " + slave + "\n");
    slaveBind_ = QZcOpen(nullptr, "slavesim", nullptr, nullptr, &slaveSd_);
    ASSERT_GT(slaveBind_, 0);
    {
        // pmd's way to the slave's objects on this station (it routes a
        // named instance by its class alone): an entry for any instance of
        // the class names the test's registration.
        ORSfrw db(kDb);
        QZsOrsEntry route;
        route.objectClass = ORS_SLAVE_CLASS;
        route.objectInstance = "*";
        route.operations = "YYYYYYYYYYY";
        route.agent = "slavesim";
        route.targetHost = route.hostName = "route.test";
        ASSERT_EQ(0, db.CreateEntry(route, nullptr));
    }
    createOk(entryFields(kSlaveInst + slave, slave, "QZORS_M", ORS_SLAVE_CLASS), "SLAVE" + slave);

    createOk(entryFields("e=1", "e.test"), "QZADDOBJ" + me_);
    const std::string added = lineOf("e=1"), sumAfterAdd = checksum();
    Value del = orstest::nineTexts(entryFields("e=1", "e.test"));
    Request d;
    d.action = 6;
    d.info = &del;
    d.identity = "QZADDOBJ" + me_;
    ASSERT_EQ(-1, act(d).error);
    const std::string deleted = lineOf("e=1"), sumAfterDelete = checksum();
    Value to = orstest::text(slave);
    Request h;
    h.action = 9;
    h.info = &to;
    h.identity = "QZORSUTIL" + me_;
    ASSERT_EQ(-1, act(h).error) << log();

    struct Want {
        const char* what;
        int action;
        std::vector<std::string> texts;
    } wants[] = {
        {"the added entry", 7, {sumAfterAdd, added}},
        // The line as it was before its deletion, and the deletion's time.
        {"the deleted entry", 8, {sumAfterDelete, added, deleted.substr(2, 8)}},
        {"the new master", 9, {slave}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.what);
        Event e;
        ASSERT_TRUE(next(&e)) << log() << pmdtest::pmdLog();
        EXPECT_EQ(w.action, e.action);
        EXPECT_FALSE(e.confirmed);
        EXPECT_EQ("MASTER" + me_, e.identity);
        EXPECT_EQ(w.texts, e.texts);
        // An independent reader finds as many OCTET STRINGs.
        const std::string out = orstest::asn1parse(e.der);
        size_t strings = 0;
        for (size_t at = out.find("OCTET STRING"); at != std::string::npos; at = out.find("OCTET STRING", at + 1))
            strings++;
        EXPECT_EQ(w.texts.size(), strings) << out;
    }
}

}  // namespace
