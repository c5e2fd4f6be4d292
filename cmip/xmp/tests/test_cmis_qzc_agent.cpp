// QZeRegister and QZeDeregister through the real pmd: a libqzc agent that a
// qzors entry names for the sieve class records every indication it gets
// (the request, its class and the system its sieve hangs under) and
// answers it, while the manager holds its confirm list and reads the
// confirmations with mp_receive. The node-list rules: the manager's own
// system first and never twice, unknown kinds passed over, a name that does
// not resolve reported without stopping the walk. And a synchronous CMIS
// get of the shipped package answered by that agent, its attribute read
// back from the result object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cmispkg_fixture.h"
#include "codec_fixture.h"
#include "peer_lines.h"
#include "pmd_fixture.h"
#include "qzc_pei.h"
#include "qzcsession.h"
#include "qztest.h"
#include "svc_fixture.h"
#include "xmp_services.h"
#include "xmp_sieve.h"

using namespace cmispkgtest;

namespace {

const char* const kAgent = "sieve-agent";
const char* const kSieveClass = "1.3.6.1.4.1.59413.2.2.2.20";
const char* const kGetClass = "1.3.6.1.4.1.59413.9";

std::string dotted(const objid& o) {
    std::string s;
    for (int i = 0; i < o.length; i++) s += (i ? "." : "") + std::to_string(o.id[i]);
    return s;
}

// One line per PEI message: "create CLASS AVATYPE a.b.c.d FILTERS" for a
// creation under a system object, "delete CLASS INSTANCE-TEXT" for a
// deletion, "other T" else.
std::string summary(const unsigned char* p, int n) {
    codectest::Decode d(codectest::Bytes(p, p + n));
    PEIMSG* m = nullptr;
    if (d.run([&] { m = aPEIMSG(); }) != 0 || !m) return "undecodable";
    char line[512];
    if (m->t == 0x400B && m->v.cmisCreateRequest) {
        const PEICreateArgument& a = *m->v.cmisCreateRequest;
        const PEIObjectInstance& sup = a.choice.v.superiorObjectInstance;
        std::string where = "choice-" + std::to_string(a.choice.t);
        if (sup.v.distinguishedName.n == 1 && sup.v.distinguishedName.v[0] && sup.v.distinguishedName.v[0]->n == 1) {
            const PEIAttributeValueAssertion& ava = sup.v.distinguishedName.v[0]->v[0];
            const auto& ip = ava.attributeValue.v.cmotSysId.v.inetAddr;
            snprintf(line, sizeof line, "%s %d.%d.%d.%d", dotted(ava.attributeType).c_str(), ip.value[0], ip.value[1],
                     ip.value[2], ip.value[3]);
            where = line;
        }
        snprintf(line, sizeof line, "create %s %s %d",
                 a.managedObjectClass ? dotted(a.managedObjectClass->v.globalForm).c_str() : "-", where.c_str(),
                 a.attributeList.n);
        return line;
    }
    // A request of a base object: its class and its instance's text.
    auto based = [&](const char* kind, const PEIObjectClass* cls, const PEIObjectInstance& inst) {
        const octstgv& text = inst.v.nonSpecificForm;
        snprintf(line, sizeof line, "%s %s %.*s", kind, cls ? dotted(cls->v.globalForm).c_str() : "-", text.length,
                 reinterpret_cast<const char*>(text.value));
        return std::string(line);
    };
    if (m->t == 0x400D)
        return based("delete", m->v.cmisDeleteRequest.baseManagedObjectClass,
                     m->v.cmisDeleteRequest.baseManagedObjectInstance);
    if (m->t == 0x4003)
        return based("get", m->v.cmisGetRequest.baseManagedObjectClass, m->v.cmisGetRequest.baseManagedObjectInstance);
    return "other " + std::to_string(m->t);
}

// A dotted identifier's BER contents octets.
struct Oid {
    OM_object_identifier id{0, nullptr};
    explicit Oid(const char* dotted) { at_str_to_oid(dotted, &id); }
    ~Oid() { at_free(id.elements); }
    std::string octets() const { return std::string(static_cast<const char*>(id.elements), id.length); }
};

class CmisAtQzcAgent : public CmisPackage {
protected:
    void SetUp() override {
        CmisPackage::SetUp();
        if (HasFatalFailure()) return;
        char host[257] = {};
        ASSERT_EQ(gethostname(host, 256), 0);
        self_ = host;
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "passwd: files\ngroup: files\nhosts: files\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.61.0.1 " + self_ +
                                                          " self-alias\n10.61.0.2 beta\n10.61.0.3 gamma\n"));
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        qztest::writeFile("/usr/QZ/conf/qzors", "1a2b:00000010:5f000000:" + std::string(256, ' ') + ":\n" +
                                                    "0:00000001:" + kSieveClass +
                                                    ":*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" + kAgent +
                                                    "::127.0.0.1:here:\n" + "0:00000001:" + kGetClass +
                                                    ":*:YYYYYYYYYYY:QZs_ACMIP:QZs_CMIP_EXP:" + kAgent +
                                                    "::127.0.0.1:here:\n");
        pmdtest::startPmd({}, {}, &pid_);
        ASSERT_EQ(pipe(lines_), 0);
        agent_.emplace(svctest::spawn(kAgent, [this](int32_t bind, QZcRcvHandle sd) { return record(bind, sd); }));
        close(lines_[1]);
        lines_[1] = -1;
        ASSERT_GT(agent_->bind, 0) << pmdtest::pmdLog();
        ASSERT_EQ(mp_bind(nullptr, ws, &session_), MP_SUCCESS) << pmdtest::pmdLog();
    }
    void TearDown() override {
        if (session_) mp_unbind(session_);
        if (lines_[0] >= 0) close(lines_[0]);
        CmisPackage::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }

    // The agent: each indication's summary line to the test, then a result
    // of its kind, until the postmaster goes away.
    int record(int32_t bind, QZcRcvHandle sd) {
        close(lines_[0]);
        for (;;) {
            QZcPDUCntl cntl{};
            unsigned char buf[8192];
            int32_t n = QZcReceive(sd, 0, &cntl, sizeof buf, buf);
            if (n < 0) return 0;
            if (n == 0 || cntl.u.msg.primitive != QZC_PRIM_INDICATION) continue;
            std::string line = summary(buf, n) + "\n";
            if (write(lines_[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 2;
            PEIMSG answer{};
            PEICreateResult created{};
            PEIDeleteResult deleted{};
            PEIGetResult got{};
            PEIAttribute value{};
            int op = line.rfind("create", 0) == 0 ? 3 : line.rfind("get", 0) == 0 ? 0 : 4;
            if (op == 0) {
                // One attribute, {1 3 6 1 4 1 59413 9 1} = 42.
                const int32_t arcs[] = {1, 3, 6, 1, 4, 1, 59413, 9, 1};
                value.attributeId.t = 0x4000;
                value.attributeId.v.globalForm.length = 9;
                for (int i = 0; i < 9; i++) value.attributeId.v.globalForm.id[i] = arcs[i];
                value.attributeValue.t = 2;  // the INTEGER alternative, by its tag
                value.attributeValue.v.snumber = 42;
                got.m = 0x8;
                got.attributeList.n = 1;
                got.attributeList.v[0] = &value;
                answer.t = 0x4004;
                answer.v.cmisGetResult = &got;
            } else if (op == 3) {
                answer.t = 0x400C;
                answer.v.cmisCreateResult = &created;
            } else {
                answer.t = 0x400E;
                answer.v.cmisDeleteResult = &deleted;
            }
            codectest::Bytes pei;
            if (codectest::encode(&pei, 4096, [&] { return fPEIMSG(&answer); }) != 0) return 3;
            P_OP_REQ r{};
            r.fu = FU_T{2, 1, op};
            r.transactid_supplied = 1;
            r.transactid = cntl.u.msg.req_id;
            r.pei_type = PEI_QZCAPI;
            r.fwd_evt_to_laddr = -1;
            int fd = -1;
            if (p_operation(static_cast<short>(bind), &r, nullptr, nullptr, pei.data(), static_cast<int>(pei.size()),
                            &fd) != 0)
                return 4;
        }
    }

    // The next n lines the agent recorded, waiting for each.
    std::vector<std::string> recorded(size_t n) { return lines_read_.next(lines_[0], n); }

    // The confirmation of each invoke id of list, read with mp_receive.
    void confirmed(const QZeConvConfirm* list, OM_sint32 primitive) {
        std::vector<OM_sint32> want;
        for (const QZeConvConfirm* c = list; c; c = c->next)
            if (c->invoke_id >= 0) want.push_back(c->invoke_id);
        for (size_t got = 0; got < want.size();) {
            OM_sint32 prim = 0, mode = 0, completion = 0, id = -1;
            MP_status rext = MP_SUCCESS;
            OM_private_object aext = nullptr;
            ASSERT_EQ(mp_receive(session_, &prim, &mode, &completion, &rext, &aext, &id), MP_SUCCESS);
            if (aext) om_delete(aext);
            if (rext) om_delete(rext);
            if (completion == MP_T_NOTHING || completion == MP_T_OUTSTANDING) {
                MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
                ASSERT_EQ(mp_wait(w, ws, 60000), MP_SUCCESS);
                ASSERT_TRUE(w[0].activated) << "no confirmation came";
                continue;
            }
            EXPECT_EQ(prim, primitive);
            EXPECT_EQ(completion, MP_T_COMPLETED);
            EXPECT_NE(std::find(want.begin(), want.end(), id), want.end()) << id;
            got++;
        }
    }

    static std::string addressOf(const QZeConvAddress& a) {
        if (a.t == 1) return a.u.host;
        char s[20];
        snprintf(s, sizeof s, "%d.%d.%d.%d", a.u.ipaddr[0], a.u.ipaddr[1], a.u.ipaddr[2], a.u.ipaddr[3]);
        return s;
    }
    // The confirm list as "address:status-ok" in its order, freed.
    static std::vector<std::string> drain(QZeConvConfirm* list) {
        std::vector<std::string> out;
        while (list) {
            QZeConvConfirm* next = list->next;
            out.push_back(addressOf(list->address) + (list->status == MP_SUCCESS && list->invoke_id >= 0 ? ":sent"
                                                                                                         : ":not sent"));
            free(list);
            list = next;
        }
        return out;
    }

    std::string self_;
    pid_t pid_ = -1;
    int lines_[2] = {-1, -1};
    std::optional<svctest::Agent> agent_;
    OM_private_object session_ = nullptr;
    peerlines::Lines lines_read_;
};

QZeConvRegNode ipNode(OM_uint8 a, OM_uint8 b, OM_uint8 c, OM_uint8 d) {
    QZeConvRegNode n{};
    n.address.t = 0;
    const OM_uint8 ip[4] = {a, b, c, d};
    memcpy(n.address.u.ipaddr, ip, 4);
    return n;
}
QZeConvRegNode hostNode(const char* host) {
    QZeConvRegNode n{};
    n.address.t = 1;
    n.address.u.host = const_cast<char*>(host);
    return n;
}

std::string created(const std::string& ip, int filters = 0) {
    return std::string("create ") + kSieveClass + " 1.3.6.1.2.1.9.3 " + ip + " " + std::to_string(filters);
}

TEST_F(CmisAtQzcAgent, TheOwnSystemComesFirstAndOnceAndEveryOtherNodeGetsItsSieve) {
    struct Case {
        const char* name;
        std::vector<QZeConvRegNode> nodes;
        OM_sint32 result;
        std::vector<std::string> sent;     // at the agent, in order
        std::vector<std::string> confirm;  // the confirm list, in its order
    } cases[] = {
        {"an empty list: the own system alone", {}, 0, {created("10.61.0.1")}, {"10.61.0.1:sent"}},
        {"the own system again by address and by name text, then beta",
         {ipNode(10, 61, 0, 1), hostNode(self_.c_str()), hostNode("beta")},
         0,
         {created("10.61.0.1"), created("10.61.0.2")},
         {"beta:sent", "10.61.0.1:sent"}},
        {"the own system by another name is sent again",
         {hostNode("self-alias")},
         0,
         {created("10.61.0.1"), created("10.61.0.1")},
         {"self-alias:sent", "10.61.0.1:sent"}},
        {"a kind 2 node is passed over, a name that does not resolve is reported and the walk goes on",
         {[] { QZeConvRegNode n = ipNode(10, 61, 0, 9); n.address.t = 2; return n; }(), hostNode("nowhere.invalid"),
          ipNode(10, 61, 0, 3)},
         QZE_REG_NO_HOST,
         {created("10.61.0.1"), created("10.61.0.3")},
         {"10.61.0.3:sent", "nowhere.invalid:not sent", "10.61.0.1:sent"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i + 1 < c.nodes.size(); i++) c.nodes[i].next = &c.nodes[i + 1];
        QZeConvConfirm* list = reinterpret_cast<QZeConvConfirm*>(0x1);
        OM_return_code omError = 99;
        EXPECT_EQ(QZeRegister(session_, ws, c.nodes.empty() ? nullptr : c.nodes.data(), nullptr, &list, &omError),
                  c.result);
        EXPECT_EQ(omError, OM_SUCCESS);
        EXPECT_EQ(recorded(c.sent.size()), c.sent) << pmdtest::pmdLog();
        confirmed(list, MP_CREATE_CNF);
        EXPECT_EQ(drain(list), c.confirm);
    }
    EXPECT_EQ(recorded(0), std::vector<std::string>{});
}

TEST_F(CmisAtQzcAgent, OnAClientStationTheOwnSystemIsTheServer) {
    ASSERT_EQ(setenv("ZRSERVER", "beta", 1), 0);
    QZeConvRegNode nodes[] = {hostNode("beta"), hostNode(self_.c_str())};
    nodes[0].next = &nodes[1];
    QZeConvConfirm* list = nullptr;
    EXPECT_EQ(QZeRegister(session_, ws, nodes, nullptr, &list, nullptr), 0);
    unsetenv("ZRSERVER");
    EXPECT_EQ(recorded(2), (std::vector<std::string>{created("10.61.0.2"), created("10.61.0.1")}));
    confirmed(list, MP_CREATE_CNF);
    EXPECT_EQ(drain(list), (std::vector<std::string>{self_ + ":sent", "10.61.0.2:sent"}));
}

TEST_F(CmisAtQzcAgent, OneFilterServesSeveralRegistrations) {
    OM_private_object filter = nullptr;
    OM_return_code omError = 99;
    ASSERT_EQ(QZeFilterAttr(ws, "(1.3.6.1.2.1.1.5='abc')", &filter, nullptr, &omError), 0);
    for (int round = 0; round < 2; round++) {
        QZeConvRegNode beta = hostNode("beta");
        QZeConvConfirm* list = nullptr;
        ASSERT_EQ(QZeRegister(session_, ws, &beta, filter, &list, &omError), 0);
        EXPECT_EQ(recorded(2), (std::vector<std::string>{created("10.61.0.1", 1), created("10.61.0.2", 1)}));
        confirmed(list, MP_CREATE_CNF);
        EXPECT_EQ(drain(list), (std::vector<std::string>{"beta:sent", "10.61.0.1:sent"}));
    }
    om_delete(filter);
}

TEST_F(CmisAtQzcAgent, DeregisterDeletesEachSieveAndListsThemInReverse) {
    const char* names[] = {"sieve-a", "sieve-b", "sieve-c"};
    std::vector<QZeConvDeregNode> nodes(3);
    std::vector<OM_private_object> instances;
    for (int i = 0; i < 3; i++) {
        OM_private_object inst = create(XMP_CMIS_OBJECT_INSTANCE);
        putAll(inst, {xomtest::strDesc(MP_NON_SPECIFIC_FORM, names[i])});
        instances.push_back(inst);
        nodes[i].address = ipNode(10, 61, 0, static_cast<OM_uint8>(i + 1)).address;
        nodes[i].instance = inst;
        nodes[i].next = i < 2 ? &nodes[i + 1] : nullptr;
    }
    QZeConvConfirm* list = nullptr;
    OM_return_code omError = 99;
    ASSERT_EQ(QZeDeregister(session_, ws, nodes.data(), &list, &omError), 0);
    EXPECT_EQ(omError, OM_SUCCESS);
    std::vector<std::string> want;
    for (const char* n : names) want.push_back(std::string("delete ") + kSieveClass + " " + n);
    EXPECT_EQ(recorded(3), want) << pmdtest::pmdLog();
    confirmed(list, MP_DELETE_CNF);
    EXPECT_EQ(drain(list), (std::vector<std::string>{"10.61.0.3:sent", "10.61.0.2:sent", "10.61.0.1:sent"}));
    for (OM_private_object o : instances) om_delete(o);
}

TEST_F(CmisAtQzcAgent, ASynchronousGetOfTheCmisPackageReadsTheAgentsAttribute) {
    Oid cls("1.3.6.1.4.1.59413.9");
    OM_private_object oc = create(XMP_CMIS_OBJECT_CLASS);
    putAll(oc, {xomtest::lenDesc(MP_GLOBAL_FORM, cls.octets(), OM_S_OBJECT_IDENTIFIER_STRING)});
    OM_private_object oi = create(XMP_CMIS_OBJECT_INSTANCE);
    putAll(oi, {xomtest::strDesc(MP_NON_SPECIFIC_FORM, "box-7")});
    OM_private_object arg = create(XMP_CMIS_CMIS_GET_ARGUMENT);
    putAll(arg, {xomtest::objDesc(MP_BASE_MANAGED_OBJECT_CLASS, oc), xomtest::objDesc(MP_BASE_MANAGED_OBJECT_INSTANCE, oi)});
    OM_private_object result = nullptr;
    OM_sint32 invoke = -1;
    MP_status st = mp_get_req(session_, nullptr, arg, &result, &invoke);
    ASSERT_EQ(st, MP_SUCCESS) << pmdtest::pmdLog();
    EXPECT_EQ(recorded(1), std::vector<std::string>{std::string("get ") + kGetClass + " box-7"});
    ASSERT_NE(result, nullptr);
    // The result's attribute list: one attribute, its identifier and its value as the agent sent them.
    auto slotOf = [](OM_object o, OM_type t) -> void* {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        IMP_OBJECT* r = o ? _mp_handle_obj(o) : nullptr;
        return r && _mp_type_query(r, t, &index, &present, &slot) == OM_SUCCESS && present ? slot : nullptr;
    };
    auto* list = static_cast<IMP_MVA*>(slotOf(result, MP_ATTRIBUTE_LIST));
    ASSERT_TRUE(list && list->next) << "no attribute list";
    EXPECT_EQ(list->next->next, nullptr) << "one attribute";
    OM_object attr = reinterpret_cast<IMP_MVA_VALUE*>(list->next)->element.value.object.object;
    void* id = slotOf(attr, MP_ATTRIBUTE_ID);
    ASSERT_NE(id, nullptr);
    void* form = slotOf(*static_cast<OM_object*>(id), MP_GLOBAL_FORM);
    ASSERT_NE(form, nullptr);
    char* text = nullptr;
    ASSERT_EQ(at_oid_to_str(*static_cast<OM_object_identifier*>(form), &text), OM_SUCCESS);
    EXPECT_STREQ(text, "1.3.6.1.4.1.59413.9.1");
    at_free(text);
    const auto* value = static_cast<const OM_descriptor*>(slotOf(attr, MP_ATTRIBUTE_VALUE));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->syntax & OM_S_SYNTAX, OM_S_INTEGER);
    EXPECT_EQ(value->value.integer, 42);
    for (OM_private_object o : {oc, oi, arg, result}) om_delete(o);
}

TEST_F(CmisAtQzcAgent, AnUnnamedOwnSystemSendsNothingAndLeavesTheListAlone) {
    // The own host's name no longer resolves: nothing is sent, at all.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.61.0.2 beta\n"));
    QZeConvRegNode beta = hostNode("beta");
    QZeConvConfirm* untouched = reinterpret_cast<QZeConvConfirm*>(0x1);
    QZeConvConfirm* list = untouched;
    EXPECT_EQ(QZeRegister(session_, ws, &beta, nullptr, &list, nullptr), QZE_REG_NO_SELF);
    EXPECT_EQ(list, untouched);
    QZeConvDeregNode sieve{};
    EXPECT_EQ(QZeDeregister(session_, ws, &sieve, &list, nullptr), QZE_REG_NO_SELF);
    EXPECT_EQ(list, untouched);
}

}  // namespace
