// Sessions bound to a real pmd and unbound again: the connection opened and
// closed, a bound session locked against change, the requestor's entity
// name borrowed, the refusals of mp_bind and mp_unbind, and the errors when
// pmd is not there or the postmaster client has no free slot.
#include <cstdio>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "pmd_fixture.h"
#include "qztest.h"
#include "xmp_queue.h"
#include "xmp_saf.h"
#include "xom_fixture.h"
#include "xmp_services.h"
#include "xmp_trace.h"
#include "xmpu_child.h"

namespace {

using xomtest::intDesc;
using xomtest::objDesc;
using xomtest::strDesc;

OM_object_identifier comn(const OM_uint8 (&id)[11]) { return xomtest::oid(id, 10); }

bool isOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// The path of the UNIX socket fd is connected to; empty for none.
std::string peerPath(int fd) {
    sockaddr_un a{};
    socklen_t n = sizeof a;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sun_family != AF_UNIX) return "";
    return a.sun_path;
}

class Sessions : public xomtest::XomTest {
protected:
    void SetUp() override {
        xomtest::XomTest::SetUp();
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
    }
    void TearDown() override {
        xomtest::XomTest::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    void startPmd() {
        pmdtest::startPmd({"-raw-request-port", std::to_string(pmdtest::kRawRequestPort), "-raw-trap-port",
                           std::to_string(pmdtest::kRawTrapPort)},
                          {}, &pid_);
    }
    int fdOf(OM_object s) {
        std::vector<std::string> v = values(s, MP_FILE_DESCRIPTOR);
        return v.size() == 1 ? std::stoi(v[0]) : -2;
    }
    bool hiddenPresent(OM_object s, OM_type t, void** slot = nullptr) {
        OM_uint32 index = 0, present = 0;
        void* at = nullptr;
        EXPECT_EQ(_mp_hidden_type_query(rec(s), t, &index, &present, &at), OM_SUCCESS);
        if (slot) *slot = at;
        return present != 0;
    }
    static OM_sint32 problemOf(MP_status err) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        EXPECT_EQ(_mp_type_query(_mp_handle_obj(err), MP_PROBLEM, &index, &present, &slot), OM_SUCCESS);
        return slot ? *static_cast<OM_sint32*>(slot) : 0;
    }
    pid_t pid_ = -1;
};

TEST_F(Sessions, BindOpensTheConnectionAndUnbindClosesIt) {
    startPmd();
    OM_private_object s = nullptr;
    ASSERT_EQ(mp_bind(nullptr, ws, &s), MP_SUCCESS) << pmdtest::pmdLog();
    EXPECT_EQ(values(s, MP_ROLE), std::vector<std::string>{"15"});
    int fd = fdOf(s);
    ASSERT_TRUE(isOpen(fd)) << fd;
    EXPECT_EQ(peerPath(fd), pmdtest::kSocket);
    void* slot = nullptr;
    ASSERT_TRUE(hiddenPresent(s, IMP_SESSION_BIND_ID, &slot));
    EXPECT_EQ(static_cast<uint32_t>(*static_cast<OM_sint32*>(slot)) >> 16, static_cast<uint32_t>(fd));
    ASSERT_TRUE(hiddenPresent(s, IMP_SESSION_CHARACTERISTICS, &slot));
    EXPECT_EQ(xomtest::str(*static_cast<OM_string*>(slot)), "QZCARPAANY");

    // Bound, it is neither bound again nor changed.
    OM_private_object again = nullptr;
    EXPECT_EQ(mp_bind(s, ws, &again), MP_INVALID_SESSION);
    EXPECT_TRUE(isOpen(fd));
    xomtest::Source role{intDesc(MP_ROLE, MP_T_MANAGING)};
    EXPECT_EQ(om_put(s, OM_REPLACE_ALL, role.obj(), nullptr, 0, 0), OM_FUNCTION_DECLINED);

    EXPECT_EQ(mp_unbind(s), MP_SUCCESS);
    EXPECT_FALSE(isOpen(fd));
    EXPECT_EQ(fdOf(s), -1);
    EXPECT_FALSE(hiddenPresent(s, IMP_SESSION_BIND_ID));
    EXPECT_FALSE(hiddenPresent(s, IMP_SESSION_CHARACTERISTICS));
    EXPECT_EQ(mp_unbind(s), MP_SUCCESS);
    EXPECT_EQ(om_put(s, OM_REPLACE_ALL, role.obj(), nullptr, 0, 0), OM_SUCCESS);

    // The same session binds again, and deleting it bound closes its connection.
    OM_private_object same = nullptr;
    ASSERT_EQ(mp_bind(s, ws, &same), MP_SUCCESS);
    EXPECT_EQ(same, s);
    EXPECT_EQ(values(s, MP_ROLE), std::vector<std::string>{"1"});
    fd = fdOf(s);
    EXPECT_TRUE(isOpen(fd));
    EXPECT_EQ(om_delete(s), OM_SUCCESS);
    EXPECT_FALSE(isOpen(fd));
}

TEST_F(Sessions, QueuesHoldTheirResultsUntilUnbindDiscardsThem) {
    startPmd();
    OM_private_object s = nullptr;
    ASSERT_EQ(mp_bind(nullptr, ws, &s), MP_SUCCESS) << pmdtest::pmdLog();
    IMP_OBJECT* so = rec(s);
    // An indication: a new entry at the end of the indication queue.
    P_OP_RSP ind{};
    ind.transactid = 41;
    ind.fu.cnfmode = 1;
    OM_private_object a = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    ASSERT_EQ(_mp_receive_enqueue(so, &ind, nullptr, 0, rec(a), 12, OM_FALSE), MP_SUCCESS);
    ASSERT_TRUE(hiddenPresent(s, IMP_SESSION_PIND_QHEAD));
    void* slot = nullptr;
    hiddenPresent(s, IMP_SESSION_PIND_QHEAD, &slot);
    LINK_list_head* indications = *static_cast<LINK_list_head**>(slot);
    ASSERT_EQ(_mp_link_get_count(indications), 1u);
    auto* entry = reinterpret_cast<IMP_SAF_QUEUE*>(indications->next);
    EXPECT_EQ(entry->id, 41);
    EXPECT_EQ(entry->mode, MP_T_CONFIRMED);
    EXPECT_EQ(entry->primitive, 12);
    EXPECT_TRUE(entry->complete);

    // A confirmation entry gathering a linked reply and its last result.
    IMP_SAF_QUEUE* conf = _mp_saf_queue_new();
    ASSERT_NE(conf, nullptr);
    conf->id = 7;
    OM_uint32 index = 0, present = 0;
    ASSERT_EQ(_mp_hidden_type_query(so, IMP_SESSION_PCON_QHEAD, &index, &present, &slot), OM_SUCCESS);
    *static_cast<LINK_list_head**>(slot) = _mp_link_create(OM_TRUE, 0);
    _mp_attr_set_present(so, index, OM_TRUE);
    ASSERT_EQ(_mp_link_add_to_end(&conf->link, *static_cast<LINK_list_head**>(slot)), OM_SUCCESS);
    EXPECT_EQ(_mp_confirm_locate(so, 7), conf);
    EXPECT_EQ(_mp_confirm_locate(so, 8), nullptr);
    P_OP_RSP linked{};
    linked.linked = 1;
    OM_private_object r1 = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    OM_private_object r2 = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    ASSERT_EQ(_mp_receive_enqueue(so, &linked, conf, 2074, rec(r1), 14, OM_FALSE), MP_SUCCESS);
    EXPECT_FALSE(conf->complete);
    ASSERT_EQ(_mp_receive_enqueue(so, nullptr, conf, 0, rec(r2), 14, OM_FALSE), MP_SUCCESS);
    EXPECT_TRUE(conf->complete);
    EXPECT_EQ(_mp_link_get_count(conf->presult_head), 2u);

    // A failed connection fails the outstanding request with a
    // communications error and leaves the indications.
    _mp_session_terminate(so, 8000115);
    EXPECT_TRUE(hiddenPresent(s, IMP_SESSION_TERMINATED));
    EXPECT_EQ(_mp_handle_obj(r1), nullptr);
    EXPECT_EQ(_mp_handle_obj(r2), nullptr);
    ASSERT_EQ(_mp_link_get_count(conf->presult_head), 1u);
    auto* failed = reinterpret_cast<IMP_RESULT_QUEUE*>(conf->presult_head->next);
    EXPECT_TRUE(failed->error_obj);
    ASSERT_NE(failed->presult_obj, nullptr);
    EXPECT_EQ(xomtest::str(failed->presult_obj->ext_desc.value.string), xomtest::str(comn(IMP_D_MP_C_COMMUNICATIONS_ERROR)));
    EXPECT_TRUE(conf->complete);
    EXPECT_EQ(_mp_link_get_count(indications), 1u);
    OM_private_object error = &failed->presult_obj->ext_desc;

    // Unbinding discards both queues with every object in them.
    EXPECT_EQ(mp_unbind(s), MP_SUCCESS);
    EXPECT_FALSE(hiddenPresent(s, IMP_SESSION_PIND_QHEAD));
    EXPECT_FALSE(hiddenPresent(s, IMP_SESSION_PCON_QHEAD));
    for (OM_private_object gone : {a, error}) EXPECT_EQ(_mp_handle_obj(gone), nullptr);
}

TEST_F(Sessions, EmptyingAnEntryDeletesItsObjectsAndKeepsIt) {
    IMP_SAF_QUEUE* q = _mp_saf_queue_new();
    ASSERT_NE(q, nullptr);
    OM_private_object r = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    ASSERT_EQ(_mp_receive_enqueue(nullptr, nullptr, q, 0, rec(r), 11, OM_TRUE), MP_SUCCESS);
    _mp_saf_queue_empty(q);
    EXPECT_EQ(_mp_handle_obj(r), nullptr);
    EXPECT_EQ(_mp_link_get_count(q->presult_head), 0u);
    // Deleting without the objects leaves them to whoever holds them.
    OM_private_object kept = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    ASSERT_EQ(_mp_receive_enqueue(nullptr, nullptr, q, 0, rec(kept), 11, OM_FALSE), MP_SUCCESS);
    _mp_saf_queue_delete(q, OM_FALSE);
    EXPECT_NE(_mp_handle_obj(kept), nullptr);
    om_delete(kept);
    _mp_saf_queue_delete(nullptr, OM_TRUE);
}

TEST_F(Sessions, BindAndUnbindRefuseWhatIsNoSessionOfTheWorkspace) {
    OM_workspace other = mp_initialize();
    ASSERT_NE(other, nullptr);
    OM_private_object foreign = nullptr;
    ASSERT_EQ(om_create(comn(IMP_D_MP_C_SESSION), OM_TRUE, other, &foreign), OM_SUCCESS);
    OM_private_object out = nullptr;
    EXPECT_EQ(mp_bind(foreign, ws, &out), MP_INVALID_SESSION);
    OM_private_object context = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    EXPECT_EQ(mp_bind(context, ws, &out), MP_INVALID_SESSION);
    const std::string contextClass(reinterpret_cast<const char*>(IMP_D_MP_C_CONTEXT), 10);
    OM_descriptor notSession[] = {xomtest::lenDesc(OM_CLASS, contextClass, OM_S_OBJECT_IDENTIFIER_STRING),
                                  xomtest::endDesc()};
    EXPECT_EQ(mp_bind(notSession, ws, &out), MP_INVALID_SESSION);
    EXPECT_EQ(mp_bind(nullptr, nullptr, &out), MP_NO_WORKSPACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(mp_unbind(context), MP_INVALID_SESSION);
    EXPECT_EQ(mp_unbind(nullptr), MP_NO_WORKSPACE);
    EXPECT_EQ(mp_shutdown(other), MP_SUCCESS);
}

TEST_F(Sessions, AnEntityNameTitleIsSentAsTheApplicationsNameAndStaysTheTitles) {
    startPmd();
    OM_private_object title = make(comn(IMP_D_MP_C_ENTITY_NAME));
    xomtest::Source name{strDesc(MP_ENTITY, "xmp-app", OM_S_PRINTABLE_STRING)};
    ASSERT_EQ(om_put(title, OM_REPLACE_ALL, name.obj(), nullptr, 0, 0), OM_SUCCESS);
    OM_private_object s = make(comn(IMP_D_MP_C_SESSION), OM_TRUE);
    xomtest::Source t{objDesc(MP_REQUESTOR_TITLE, title)};
    ASSERT_EQ(om_put(s, OM_REPLACE_ALL, t.obj(), nullptr, 0, 0), OM_SUCCESS);
    om_delete(title);
    OM_private_object bound = nullptr;
    ASSERT_EQ(mp_bind(s, ws, &bound), MP_SUCCESS) << pmdtest::pmdLog();
    void* slot = nullptr;
    ASSERT_TRUE(hiddenPresent(s, IMP_SESSION_MY_NAME, &slot));
    EXPECT_EQ(xomtest::str(*static_cast<OM_string*>(slot)), "xmp-app");
    EXPECT_EQ(mp_unbind(s), MP_SUCCESS);
    EXPECT_FALSE(hiddenPresent(s, IMP_SESSION_MY_NAME));
    // The name was borrowed, never freed through the session.
    std::vector<std::string> titles = values(s, MP_REQUESTOR_TITLE);
    ASSERT_EQ(titles.size(), 1u);
    om_delete(s);
}

TEST_F(Sessions, WithoutPmdBindGivesACommunicationsError) {
    OM_private_object s = nullptr;
    MP_status err = mp_bind(nullptr, ws, &s);
    ASSERT_GT(reinterpret_cast<uintptr_t>(err), 3u);
    EXPECT_EQ(s, nullptr);
    IMP_OBJECT* e = _mp_handle_obj(err);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(xomtest::str(e->ext_desc.value.string), xomtest::str(comn(IMP_D_MP_C_COMMUNICATIONS_ERROR)));
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    ASSERT_EQ(_mp_hidden_type_query(e, MP_PARAMETER, &index, &present, &slot), OM_SUCCESS);
    ASSERT_TRUE(present);
    const auto* param = static_cast<const OM_descriptor*>(slot);
    EXPECT_EQ(param->syntax & OM_S_SYNTAX, OM_S_INTEGER);
    EXPECT_GT(param->value.integer, 8000000);
    unsigned char text[256];
    EXPECT_GT(mp_error_message(err, sizeof text, text), 1u);
    _mp_internal_delete(e, OM_TRUE);
}

TEST_F(Sessions, NoFreeSlotInTheClientIsTooManySessions) {
    startPmd();
    std::vector<OM_private_object> sessions;
    MP_status st = MP_SUCCESS;
    while (sessions.size() < 200) {
        OM_private_object s = nullptr;
        st = mp_bind(nullptr, ws, &s);
        if (st != MP_SUCCESS) break;
        sessions.push_back(s);
    }
    ASSERT_GT(reinterpret_cast<uintptr_t>(st), 3u) << sessions.size() << " sessions bound";
    EXPECT_EQ(xomtest::str(_mp_handle_obj(st)->ext_desc.value.string), xomtest::str(comn(IMP_D_MP_C_LIBRARY_ERROR)));
    EXPECT_EQ(problemOf(st), 1020);
    _mp_internal_delete(_mp_handle_obj(st), OM_TRUE);
    // Every slot in use was a session of ours; one unbound frees one.
    ASSERT_FALSE(sessions.empty());
    EXPECT_EQ(mp_unbind(sessions.back()), MP_SUCCESS);
    OM_private_object s = nullptr;
    EXPECT_EQ(mp_bind(sessions.back(), ws, &s), MP_SUCCESS);
    for (OM_private_object o : sessions) EXPECT_EQ(mp_unbind(o), MP_SUCCESS);
}

}  // namespace

namespace {

// The system level of the trace through public calls alone: each call of
// the layer that a bind, a wait that times out and an unbind make writes an
// entry with what it was given and an exit with its result.
TEST_F(Sessions, TheSystemLevelTracesTheLayersCallsOfABindAndAWaitThatTimesOut) {
    startPmd();
    const std::string dir = qztest::makeTempDir("xmpsys");
    const std::string report = xmpu::reportFromChild([&](std::ostream& out) {
        // The parent has traced (at no level) already: the levels are set
        // as an application sets them after its first record.
        setenv("TRACE_PATH", dir.c_str(), 1);
        _mp_debug_level(LEVEL_SYS, 1000);
        out << getpid() << "\n";
        OM_private_object s = nullptr;
        MP_status st = mp_bind(nullptr, ws, &s);
        out << "bind " << (st == MP_SUCCESS);
        MP_Waiting_Sessions list[2] = {{s, OM_TRUE}, {nullptr, OM_FALSE}};
        st = mp_wait(list, ws, 1);
        out << " wait " << (st == MP_SUCCESS) << " activated " << list[0].activated;
        out << " unbind " << (mp_unbind(s) == MP_SUCCESS);
    });
    const std::string pid = report.substr(0, report.find('\n'));
    ASSERT_EQ(report.substr(pid.size()), "\nbind 1 wait 1 activated 0 unbind 1");
    std::istringstream trace(qztest::readFile(dir + "/" + pid + "_" + pid + ".trc"));
    // Each record's head line and value lines, the separators left out.
    std::vector<std::string> records;
    for (std::string line; std::getline(trace, line);) {
        if (line.rfind("128 ", 0) == 0) records.push_back(line.substr(4));
        else if (line.rfind("              PARAM", 0) == 0 && !records.empty()) records.back() += " |" + line.substr(22);
    }
    // The lists' locks, each asked for with its 30 s time-out.
    const std::string lock = "ENTRY:    DosRequestMutexSem | 0xADDR | 0x00007530";
    const std::string locked = "EXIT:     DosRequestMutexSem | 0x00000000";
    const std::string unlock = "ENTRY:    DosReleaseMutexSem | 0xADDR";
    const std::string unlocked = "EXIT:     DosReleaseMutexSem | 0x00000000";
    std::vector<std::string> want;
    auto lockPairs = [&](int n) {
        for (int i = 0; i < n; ++i) want.insert(want.end(), {lock, locked, unlock, unlocked});
    };
    // The workspace is looked for in the root's list (under its lock) at
    // the thread's first check only; later checks know it.
    lockPairs(4);  // the bind's
    char tid[16];
    std::snprintf(tid, sizeof tid, "0x%08X", static_cast<unsigned>(std::stoul(pid)));
    want.insert(want.end(), {"ENTRY:    _get_tid", std::string("EXIT:     _get_tid | ") + tid});
    // The wait on the session's descriptor for 1 ms, none readable.
    want.insert(want.end(), {"ENTRY:    SmsPoll | 0x00000001 | 0x00000001", "EXIT:     SmsPoll | 0x00000000"});
    lockPairs(1);  // the unbind's
    for (std::string& r : records) r = std::regex_replace(r, std::regex("0x[0-9A-F]{9,16}"), "0xADDR");
    EXPECT_EQ(records, want);
}

}  // namespace
