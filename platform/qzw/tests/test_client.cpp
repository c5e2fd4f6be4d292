// The map API client against a stand-in map program on real sockets:
// joining the session, answers told from events, the time-out of a silent
// map program, the loop calls, the capability filter, callback arguments,
// the end of the session and garbage from the peer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixtures.h"
#include "qztest.h"

using namespace qzwclienttest;

namespace {

// What the callbacks saw, in order.
std::vector<std::string> calls;

void onSelection(void* data, int kind, QZwMapInfo* map) {
    calls.push_back(std::string(static_cast<const char*>(data)) + ":" + std::to_string(kind) + ":" +
                    (map && map->map_name ? map->map_name : "~"));
}

void onEndSession(void*, int kind, int normalEnd) {
    calls.push_back("end:" + std::to_string(kind) + ":" + std::to_string(normalEnd));
}

void onMapClose(void*, int kind, QZwMapInfo* map, long closeTime) {
    calls.push_back("close:" + std::to_string(kind) + ":" + map->map_name + ":" + std::to_string(closeTime));
}

void onObjects(void* data, int kind, QZwMapInfo*, QZwObjectList* objects) {
    std::string s = std::string(static_cast<const char*>(data)) + ":" + std::to_string(kind) + ":";
    for (int i = 0; i < objects->count; ++i) s += std::to_string(objects->objects[i].object_id) + " ";
    calls.push_back(s);
}

void onSymbols(void* data, int kind, QZwMapInfo*, QZwSymbolList* symbols) {
    std::string s = std::string(static_cast<const char*>(data)) + ":" + std::to_string(kind) + ":";
    for (int i = 0; i < symbols->count; ++i) s += std::to_string(symbols->symbols[i].symbol_id) + " ";
    calls.push_back(s);
}

void onNormalize(void*, int kind, QZwMapInfo* map, QZwSymbolInfo* symbol, int translated) {
    calls.push_back("norm:" + std::to_string(kind) + ":" + map->map_name + ":" + std::to_string(symbol->symbol_id) +
                    ":" + std::to_string(translated));
}

void onAction(void* data, const char* action, const char* item, QZwObjectIdList* selection, int argc, char** argv) {
    std::string s = std::string(static_cast<const char*>(data)) + ":" + action + ":" + (item ? item : "~") + ":";
    for (int i = 0; selection && i < selection->count; ++i) s += std::to_string(selection->object_ids[i]) + ",";
    s += ":" + std::to_string(argc);
    for (int i = 0; i < argc; ++i) s += std::string(" ") + argv[i];
    calls.push_back(s);
}

void onAlert(void*, unsigned long number, long sentAt, const char* app, const char* text) {
    calls.push_back("alert:" + std::to_string(number) + ":" + std::to_string(sentAt) + ":" + app + ":" + text);
}

void onInput(int fd, void* data) {
    char c = 0;
    if (read(fd, &c, 1) == 1) calls.push_back(std::string(static_cast<const char*>(data)) + ":" + c);
}

template <class F>
QZwCallbackProc cb(F f) {
    return reinterpret_cast<QZwCallbackProc>(f);
}

void addMap(_BaseMsg& m, const char* name) {
    QZwMapInfo* map = newMap(name, 1234);
    m.setParameter(map, dynamicParm);
    QZwFreeMapInfo(map);
}

// An object list of the ids; with capability field 77 set true on those
// whose id is even, false on those divisible by 3 (true wins), none else.
QZwObjectList* objectsWithCaps(std::initializer_list<unsigned> ids) {
    auto* l = static_cast<QZwObjectList*>(calloc(1, sizeof(QZwObjectList)));
    l->count = static_cast<int>(ids.size());
    l->objects = static_cast<QZwObjectInfo*>(calloc(ids.size(), sizeof(QZwObjectInfo)));
    int i = 0;
    for (unsigned id : ids) {
        QZwObjectInfo& o = l->objects[i++];
        o.object_id = id;
        if (id % 2 == 0 || id % 3 == 0) {
            o.field_values = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
            o.field_values->count = 1;
            o.field_values->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
            o.field_values->fields[0].field_id = 77;
            auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
            v->field_type = qzwBooleanField;
            v->un.bool_val = id % 2 == 0 ? 1 : 0;
            o.field_values->fields[0].field_val = v;
        }
    }
    return l;
}

QZwFieldBindList* capability77() {
    static QZwFieldBinding b{77, nullptr};
    static QZwFieldBindList l{1, &b};
    return &l;
}

}  // namespace

// ---- joining ---------------------------------------------------------------------

TEST_F(ClientTest, InitMessageCarriesTheStartedPidAndTheSessionKey) {
    struct Case {
        const char* apiId;
        const char* key;
        int wantPid;  // 0: the process's own
    };
    const Case cases[] = {{"4711", "ab12", 4711}, {nullptr, "k", 0}, {"not a pid", "k", 0}, {"-5", "", 0}};
    for (const Case& c : cases) {
        if (c.apiId) setenv("_QZwAPiId", c.apiId, 1); else unsetenv("_QZwAPiId");
        setenv("QZwSessionKey", c.key, 1);
        int pid = -1;
        std::string key = "<unread>";
        {
            FakeMap map([&](FakeMap& m) {
                const char* k = nullptr;
                if (m.init().id() == 2 && m.init().getFirstParameter(pid) == 0 && m.init().getNextParameter(k) == 0)
                    key = k ? k : "<null>";
                m.drain();
            });
            ASSERT_EQ(0, QZwInit()) << QZwError();
            EXPECT_GE(QZwFileDescriptor(), 0);
        }
        EXPECT_EQ(c.wantPid ? c.wantPid : getpid(), pid) << (c.apiId ? c.apiId : "none");
        EXPECT_EQ(c.key, key);
    }
}

// The map program's own environment names its own port once it listens, and
// it carries no session key: a QZwInit there (its help start) must not join
// its own session.
TEST_F(ClientTest, TheMapProgramItselfDoesNotJoinItsOwnSession) {
    unsetenv("QZwSessionKey");
    int firstType = -1;
    {
        FakeMap map([&](FakeMap& m) { firstType = m.init().id(); });
        EXPECT_EQ(-1, QZwInit());
        EXPECT_EQ(QZW_ERR_NO_SESSION_LOCATION, QZwError());
        // Unblock the stand-in's wait with a connection of its own.
        _MsgChannel probe;
        probe.call("127.0.0.1", map.port());
        _APiMsg hello(3);
        hello.send(&probe);
        map.join();
    }
    EXPECT_EQ(3, firstType);  // the probe came first: the client never called
    EXPECT_EQ(-1, QZwFileDescriptor());
}

TEST_F(ClientTest, InitCodesHaveFixedMeanings) {
    // No session location: not started by a map program.
    EXPECT_EQ(-1, QZwInit());
    EXPECT_EQ(QZW_ERR_NO_SESSION_LOCATION, QZwError());
    for (const char* bad : {"", "12ab", "0", "-3", "70000", "99999999999999999999"}) {
        setenv("QZwSessionLoc", bad, 1);
        EXPECT_EQ(-1, QZwInit()) << bad;
        EXPECT_EQ(*bad ? QZW_ERR_BAD_SESSION_LOCATION : QZW_ERR_NO_SESSION_LOCATION, QZwError()) << bad;
    }
    // Nothing listens there.
    uint16_t port = 0;
    int s = qztest::bindLoopback(SOCK_STREAM, &port);
    close(s);
    setenv("QZwSessionLoc", std::to_string(htons(port)).c_str(), 1);
    EXPECT_EQ(-1, QZwInit());
    EXPECT_EQ(QZW_ERR_MAP_UNREACHABLE, QZwError());
    EXPECT_EQ(-1, QZwFileDescriptor());

    // A second join while in session: 2, and the first session stays.
    FakeMap map([](FakeMap& m) {
        auto r = m.request();
        if (r) m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const char*>("app")); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    EXPECT_EQ(-1, QZwInit());
    EXPECT_EQ(QZW_ERR_ALREADY_IN_SESSION, QZwError());
    char* name = QZwGetAppName();
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("app", name);
    free(name);
}

TEST_F(ClientTest, CallsWithoutASessionFailWithTheirOwnCode) {
    EXPECT_EQ(nullptr, QZwGetMapInfo());
    EXPECT_EQ(QZW_ERR_NOT_IN_SESSION, QZwError());
    EXPECT_EQ(-1, QZwSetDisplayLabelState(nullptr, 1, 1));
    EXPECT_EQ(QZW_ERR_NOT_IN_SESSION, QZwError());
    EXPECT_LT(QZwProcessEvent(), 0);
}

// ---- answers and events ------------------------------------------------------------

TEST_F(ClientTest, AnEventArrivingDuringACallIsDeliveredAfterIt) {
    calls.clear();
    char tag[] = "sel";
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r || r->id() != 230) return;
        // The map program's events of a request come before its answer.
        m.event(2, [](_BaseMsg& e) { addMap(e, "during"); });
        m.reply(*r, 0, [](_APiMsg& a) { addMap(a, "answer"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    ASSERT_EQ(0, QZwAddCallback(2, nullptr, cb(onSelection), tag));
    QZwMapInfo* info = QZwGetMapInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("answer", info->map_name);
    QZwFreeMapInfo(info);
    EXPECT_TRUE(calls.empty()) << "an event ran inside the call";
    EXPECT_EQ(1, QZwPending());
    EXPECT_EQ(1, QZwProcessEvent());
    EXPECT_EQ(std::vector<std::string>{"sel:2:during"}, calls);
    EXPECT_EQ(0, QZwPending());
}

TEST_F(ClientTest, ASilentMapProgramTimesOutAndItsLateAnswerIsNotTakenForTheNext) {
    FakeMap map([](FakeMap& m) {
        auto first = m.request();  // never answered in time
        auto second = m.request();
        if (!first || !second) return;
        m.reply(*first, 0, [](_APiMsg& a) { addMap(a, "late"); });
        m.reply(*second, 0, [](_APiMsg& a) {
            const char* types[] = {"Network:Bus", nullptr};
            QZwSymbolTypeList l{1, const_cast<char**>(types)};
            a.setParameter(&l);
        });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    QZwSetReplyTimeout(300);
    EXPECT_EQ(nullptr, QZwGetMapInfo());
    EXPECT_EQ(QZW_ERR_REPLY_TIMEOUT, QZwError());
    QZwSetReplyTimeout(20000);
    QZwSymbolTypeList* types = QZwListSymbolTypes();
    ASSERT_NE(nullptr, types) << QZwError();
    ASSERT_EQ(1, types->count);
    EXPECT_STREQ("Network:Bus", types->symbol_types[0]);
    QZwFreeSymbolTypeList(types);
}

// 518 and the no-reply twins never wait; an unanswered 590 is not a failure.
TEST_F(ClientTest, NoReplyRequestsNeverWaitAndAnUnansweredCloseAckIsNoFailure) {
    FakeMap map([](FakeMap& m) {
        for (;;) {
            auto r = m.request();
            if (!r) return;
            if (r->id() == 180) m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("me"); });
        }
    });
    ASSERT_EQ(0, QZwInit());
    QZwSetReplyTimeout(2000);
    QZwMapInfo* mi = newMap("m", 5);
    QZwSymbolIdList ids{0, nullptr};
    EXPECT_EQ(0, QZwSetDisplayLabelState(mi, 7, 1));
    EXPECT_EQ(0, QZwDeleteSymbolsNoReply(mi, &ids));
    EXPECT_EQ(0, QZwSetSymbolLabelNoReply(mi, 7, "x"));
    char* name = QZwGetAppName();  // would time out had the client waited above
    ASSERT_NE(nullptr, name) << QZwError();
    EXPECT_STREQ("me", name);
    free(name);
    QZwSetReplyTimeout(200);
    EXPECT_EQ(0, QZwAckMapClose(mi, 99));
    EXPECT_EQ(0, QZwError());
    QZwFreeMapInfo(mi);
    QZwDone();
    map.join();
    std::vector<int> types;
    for (const Seen& s : map.seen) types.push_back(s.type);
    EXPECT_EQ((std::vector<int>{518, 106, 516, 180, 590}), types);
}

TEST_F(ClientTest, PendingAndPeekSeeQueuedEventsByKind) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        m.event(2, [](_BaseMsg& e) { addMap(e, "a"); });
        m.event(1, [](_BaseMsg& e) { e.setParameter(1); });
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    EXPECT_EQ(0, QZwPending());
    char tag[] = "s";
    ASSERT_EQ(0, QZwAddCallback(2, nullptr, cb(onSelection), tag));
    ASSERT_EQ(0, QZwAddCallback(1, nullptr, cb(onEndSession), nullptr));
    free(QZwGetAppName());
    EXPECT_EQ(1, QZwPending());
    EXPECT_EQ(1, QZwPeekQZwEvent(1));
    EXPECT_EQ(1, QZwPeekQZwEvent(2));
    EXPECT_EQ(0, QZwPeekQZwEvent(4));
    EXPECT_TRUE(calls.empty());  // peeking delivers nothing
    EXPECT_EQ(1, QZwProcessEvent());
    EXPECT_EQ(0, QZwPeekQZwEvent(2));
    EXPECT_EQ(1, QZwPeekQZwEvent(1));
    EXPECT_EQ(1, QZwProcessEvent());
    EXPECT_EQ((std::vector<std::string>{"s:2:a", "end:1:1"}), calls);
    EXPECT_EQ(0, QZwPending());
}

TEST_F(ClientTest, AddedInputsAreServedByTheLoopUntilRemoved) {
    calls.clear();
    int p[2];
    ASSERT_EQ(0, pipe(p));
    char tag[] = "in";
    int id = QZwAddInput(p[0], QZwInputReadable, onInput, tag);
    ASSERT_GT(id, 0);
    EXPECT_EQ(0, QZwAddInput(-1, QZwInputReadable, onInput, tag));
    EXPECT_EQ(0, QZwAddInput(p[0], 0, onInput, tag));
    ASSERT_EQ(1, write(p[1], "k", 1));
    EXPECT_EQ(1, QZwProcessEvent());  // no session needed for inputs
    EXPECT_EQ(std::vector<std::string>{"in:k"}, calls);
    EXPECT_EQ(0, QZwRemoveInput(id));
    EXPECT_EQ(-1, QZwRemoveInput(id));
    ASSERT_EQ(1, write(p[1], "z", 1));
    EXPECT_LT(QZwProcessEvent(), 0);  // nothing left to serve
    EXPECT_EQ(1u, calls.size());
    close(p[0]);
    close(p[1]);
}

// ---- the capability filter ---------------------------------------------------------

TEST_F(ClientTest, CapabilityListsFilterObjectAndSymbolListsAndDropEmptiedEvents) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        // 2 and 4 have the capability, 3 and 9 hold it false, 5 has no value.
        auto send18 = [&](std::initializer_list<unsigned> ids) {
            m.event(18, [&](_BaseMsg& e) {
                addMap(e, "m");
                QZwObjectList* l = objectsWithCaps(ids);
                e.setParameter(l);
                QZwFreeObjectList(l);
            });
        };
        send18({2, 3, 4, 5});
        send18({3, 5, 9});
        send18({});
        m.event(17, [&](_BaseMsg& e) {
            addMap(e, "m");
            QZwObjectList* objs = objectsWithCaps({6, 7});
            QZwSymbolInfo syms[2] = {};
            syms[0].symbol_id = 60;
            syms[0].object = objs->objects[0];
            syms[1].symbol_id = 70;
            syms[1].object = objs->objects[1];
            QZwSymbolList l{2, syms};
            e.setParameter(&l);
            QZwFreeObjectList(objs);
        });
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    char capable[] = "cap", all[] = "all";
    ASSERT_EQ(0, QZwAddCallback(18, capability77(), cb(onObjects), capable));
    ASSERT_EQ(0, QZwAddCallback(18, nullptr, cb(onObjects), all));
    ASSERT_EQ(0, QZwAddCallback(17, capability77(), cb(onSymbols), capable));
    free(QZwGetAppName());
    while (QZwPending()) ASSERT_EQ(1, QZwProcessEvent());
    EXPECT_EQ((std::vector<std::string>{"cap:18:2 4 ", "all:18:2 3 4 5 ", "all:18:3 5 9 ", "cap:18:", "all:18:",
                                        "cap:17:60 "}),
              calls);
}

// ---- callback arguments --------------------------------------------------------------

TEST_F(ClientTest, CallbacksGetTheirKindsParametersInOrder) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        m.event(4, [](_BaseMsg& e) {
            addMap(e, "closing");
            e.setParameter(1700000000L);
        });
        m.event(39, [](_BaseMsg& e) {
            addMap(e, "m");
            QZwSymbolInfo s{};
            s.symbol_id = 42;
            s.symbol_variety = 1;
            e.setParameter(&s);
            e.setParameter(1);
        });
        m.event(10001, [](_BaseMsg& e) {
            QZwObjectId ids[] = {5, 6};
            QZwObjectIdList sel{2, ids};
            const char* words[] = {"-v", "x y", nullptr};
            e.setParameter("Ping");
            e.setParameter("item7");
            e.setParameter(&sel);
            e.setParameter(2);
            e.setParameter(words);
            addMap(e, "m");
            e.setParameter(3UL);
        });
        m.event(10001, [](_BaseMsg& e) {  // an action nobody registered for
            e.setParameter("Other");
            e.setParameter(static_cast<const char*>(nullptr));
            e.setParameter(static_cast<const QZwObjectIdList*>(nullptr));
            e.setParameter(0);
            e.setParameter(static_cast<const char* const*>(nullptr));
            e.setParameter(static_cast<const QZwMapInfo*>(nullptr));
            e.setParameter(0UL);
        });
        m.event(10002, [](_BaseMsg& e) {
            e.setParameter(12UL);
            e.setParameter(99L);
            e.setParameter("IP Map");
            e.setParameter("disk full");
        });
        m.event(1, [](_BaseMsg& e) { e.setParameter(0); });
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    char tag[] = "act";
    ASSERT_EQ(0, QZwAddCallback(4, nullptr, cb(onMapClose), nullptr));
    ASSERT_EQ(0, QZwAddCallback(39, nullptr, cb(onNormalize), nullptr));
    ASSERT_EQ(0, QZwAddCallback(1, nullptr, cb(onEndSession), nullptr));
    ASSERT_EQ(0, QZwAddActionCallback("Ping", onAction, tag));
    ASSERT_EQ(0, QZwRegisterAlertHandler(onAlert, nullptr));
    free(QZwGetAppName());
    while (QZwPending()) ASSERT_EQ(1, QZwProcessEvent());
    EXPECT_EQ((std::vector<std::string>{"close:4:closing:1700000000", "norm:39:m:42:1", "act:Ping:item7:5,6,:2 -v x y",
                                        "alert:12:99:IP Map:disk full", "end:1:0"}),
              calls);
}

// ---- interests and the wire shapes of requests --------------------------------------------

TEST_F(ClientTest, InterestsAreCountedPerRegistrationAndBadKindsNeverLeave) {
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (r) m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    for (int bad : {0, 41, 10002}) {
        EXPECT_EQ(-1, QZwAddCallback(bad, nullptr, cb(onEndSession), nullptr)) << bad;
        EXPECT_EQ(QZW_ERR_BAD_ARGUMENT, QZwError());
    }
    EXPECT_EQ(-1, QZwAddCallback(3, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, QZwAddCallback(3, nullptr, cb(onSelection), nullptr));
    ASSERT_EQ(0, QZwAddCallback(3, capability77(), cb(onObjects), nullptr));
    ASSERT_EQ(0, QZwAddCallback(40, nullptr, cb(onSelection), nullptr));
    EXPECT_EQ(0, QZwRemoveCallback(3, nullptr));   // both of kind 3
    EXPECT_EQ(-1, QZwRemoveCallback(3, nullptr));  // none left
    free(QZwGetAppName());
    QZwDone();
    map.join();
    std::vector<std::pair<int, std::vector<int>>> got;
    for (const Seen& s : map.seen) got.push_back({s.type, s.parameterTypes});
    const std::vector<int> kindOnly{P_unsigned_long};
    EXPECT_EQ((std::vector<std::pair<int, std::vector<int>>>{
                  {6, kindOnly}, {6, kindOnly}, {6, kindOnly}, {8, kindOnly}, {8, kindOnly}, {180, {}}}),
              got);
}

// Each call sends its request type with the parameter types the map
// program reads; the answer's result comes back as the call's value.
TEST_F(ClientTest, RequestsTravelWithTheMapProgramsParameterTypes) {
    const int M = P_QZwMapInfo, UL = P_unsigned_long, U = P_unsigned_int, I = P_int, L = P_long, S = P_string;
    struct Case {
        const char* name;
        int type;
        std::vector<int> parameters;
        std::function<bool()> call;  // true when the call gave the answer's value
    };
    QZwMapInfo* mi = newMap("m", 1);
    QZwObjectId oids[] = {4, 5};
    QZwObjectIdList objects{2, oids};
    QZwSymbolPosition pos{};
    const std::vector<Case> cases = {
        {"GetSymbolInfo", 310, {M, UL}, [&] {
             QZwSymbolInfo* s = QZwGetSymbolInfo(mi, 9);
             bool ok = s && s->symbol_id == 77;
             QZwFreeSymbolInfo(s);
             return ok;
         }},
        {"GetSymbolsByObject", 315, {M, U}, [&] {
             QZwSymbolList* l = QZwGetSymbolsByObject(mi, 4);
             bool ok = !l;  // answered null
             return ok;
         }},
        {"ListSymbols", 340, {M, UL, UL, S}, [&] { return !QZwListSymbols(mi, 1, 7, nullptr); }},
        {"ListSymbolsByAttributes", 341, {M, UL, UL, S, U}, [&] { return !QZwListSymbolsByAttributes(mi, 1, 7, "a", 3); }},
        {"SetSymbolLabel", 515, {M, UL, S}, [&] { return QZwSetSymbolLabel(mi, 3, "l") == 0; }},
        {"SetSymbolPosition", 525, {M, UL, P_QZwSymbolPosition}, [&] { return QZwSetSymbolPosition(mi, 3, &pos) == 0; }},
        {"SetSymbolType", 535, {M, UL, S, U}, [&] { return QZwSetSymbolType(mi, 3, "a:b", 1) == 0; }},
        {"SetSymbolBehavior", 485, {M, UL, I, S, S, P_QZwObjectIdList},
         [&] { return QZwSetSymbolBehavior(mi, 3, 2, "app", "act", &objects) == 0; }},
        {"SetSymbolTranslated", 632, {M, UL, U}, [&] { return QZwSetSymbolTranslated(mi, 3, 12) == 0; }},
        {"SetSymbolsVisibility", 107, {M, P_QZwSymbolIdList, I}, [&] {
             QZwSymbolIdList l{0, nullptr};
             return QZwSetSymbolsVisibility(mi, &l, 1) == 0;
         }},
        {"CreateSubmap", 65, {M, U, I, I, S, I, U}, [&] { return QZwCreateSubmap(mi, 4, 1, 0, "n", 2, 0) == 99; }},
        {"AckUserSubmapCreate", 625, {M, UL, UL}, [&] { return QZwAckUserSubmapCreate(mi, 8, 9) == 0; }},
        {"ListSubmaps", 330, {M, S, I, P_QZwFieldBindList}, [&] { return !QZwListSubmaps(mi, nullptr, 0, nullptr); }},
        {"GetObjectInfo", 290, {M, U}, [&] { return !QZwGetObjectInfo(mi, 4); }},
        {"SetSymbolAckState", 510, {M, UL, I}, [&] { return QZwSetSymbolAckState(mi, 3, 1) == 0; }},
        {"AckMapClose", 590, {M, L}, [&] { return QZwAckMapClose(mi, 5) == 0; }},
        {"SetBackgroundGraphic", 445, {M, UL, S}, [&] { return QZwSetBackgroundGraphic(mi, 1, "f") == 0; }},
        {"AlertMsg", 15, {UL, S}, [&] { return QZwAlertMsg(3, "t") == 0; }},
        {"HighlightObject", 320, {M, P_QZwObjectIdList, I}, [&] { return QZwHighlightObject(mi, 4, 1) == 0; }},
        {"DoAction", 620, {S, S, P_QZwObjectIdList, M, UL}, [&] { return QZwDoAction(nullptr, "a", &objects, mi, 0) == 0; }},
        {"LockRegUpdates", 1050, {I}, [&] { return QZwLockRegUpdates(1) == 0; }},
        {"GetFirstMenuItem", 1300, {S, I, S}, [&] { return !QZwGetFirstMenuItem(nullptr, 0, nullptr); }},
        {"ShowHelp", 540, {UL, S}, [&] { return QZwShowHelp(2, "topic") == 0; }},
        {"VerifyConnect", 570, {M, P_QZwObjectInfo, P_QZwObjectInfo, P_QZwFieldBindList, I, I, S},
         [&] { return QZwVerifyConnect(mi, nullptr, nullptr, nullptr, 1, 0, "ok") == 0; }},
    };
    FakeMap map([&](FakeMap& m) {
        for (;;) {
            auto r = m.request();
            if (!r) return;
            switch (r->id()) {
            case 310:
                m.reply(*r, 0, [](_APiMsg& a) {
                    QZwSymbolInfo s{};
                    s.symbol_id = 77;
                    a.setParameter(&s);
                });
                break;
            case 315: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const QZwSymbolList*>(nullptr)); }); break;
            case 340:
            case 341: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const QZwSymbolList*>(nullptr)); }); break;
            case 65: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(99UL); }); break;
            case 330: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const QZwSubmapList*>(nullptr)); }); break;
            case 290: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const QZwObjectInfo*>(nullptr)); }); break;
            case 1300: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const char*>(nullptr)); }); break;
            default: m.reply(*r, 0, [](_APiMsg& a) { a.setParameter(0); }); break;
            }
        }
    });
    ASSERT_EQ(0, QZwInit());
    for (const Case& c : cases) EXPECT_TRUE(c.call()) << c.name << " " << QZwError();
    QZwDone();
    map.join();
    ASSERT_EQ(cases.size(), map.seen.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].type, map.seen[i].type) << cases[i].name;
        EXPECT_EQ(cases[i].parameters, map.seen[i].parameterTypes) << cases[i].name;
    }
    QZwFreeMapInfo(mi);
}

// The answer's error code becomes QZwError, and an item's error reaches the
// one-item calls.
TEST_F(ClientTest, ErrorCodesOfAnswersAndOfSingleItemsReachTheCaller) {
    FakeMap map([](FakeMap& m) {
        auto a = m.request();  // 100: the map program refuses
        if (!a) return;
        m.reply(*a, 108, [](_APiMsg& r) { r.setParameter(-1); });
        auto b = m.request();  // 70 of one item that fails
        if (!b) return;
        m.reply(*b, 91, [](_APiMsg& r) {
            QZwErrorInfo e{91, 0};
            QZwErrorList l{-1, 1, &e};
            r.setParameter(&l);
        });
        auto c = m.request();  // 70 that succeeds
        if (!c) return;
        m.reply(*c, 0, [](_APiMsg& r) {
            QZwErrorInfo e{0, 1234};
            QZwErrorList l{0, 1, &e};
            r.setParameter(&l);
        });
        auto d = m.request();  // 495 whose item fails
        if (!d) return;
        m.reply(*d, 82, [](_APiMsg& r) {
            QZwErrorInfo e{82, 0};
            QZwErrorList l{-1, 1, &e};
            r.setParameter(&l);
        });
        auto e = m.request();  // an answer of the wrong form
        if (!e) return;
        m.reply(*e, 0, [](_APiMsg& r) { r.setParameter("not an int"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    QZwMapInfo* mi = newMap("m", 1);
    EXPECT_EQ(-1, QZwDeleteSubmap(mi, 5));
    EXPECT_EQ(108, QZwError());
    EXPECT_EQ(0u, QZwCreateSymbol(mi, 1, 4, "Network:Bus", "l", 1, 1, nullptr, 0));
    EXPECT_EQ(91, QZwError());
    EXPECT_EQ(1234u, QZwCreateSymbolBySelectionName(mi, 1, "host", "Network:Bus", "l", 1, 1, nullptr, 0));
    EXPECT_EQ(0, QZwError());
    EXPECT_EQ(-1, QZwSetStatusOnObject(mi, 4, 5));
    EXPECT_EQ(82, QZwError());
    EXPECT_EQ(-1, QZwUnlockRegUpdates());
    EXPECT_EQ(QZW_ERR_BAD_REPLY, QZwError());
    QZwFreeMapInfo(mi);
    QZwDone();
    map.join();
    ASSERT_EQ(5u, map.seen.size());
    EXPECT_EQ(100, map.seen[0].type);
    EXPECT_EQ(70, map.seen[1].type);
    EXPECT_EQ(495, map.seen[3].type);
}

// ---- the end of the session and garbage ----------------------------------------------------

TEST_F(ClientTest, TheMapProgramsEndEndsTheLoopAfterItsLastEvents) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.event(1, [](_BaseMsg& e) { e.setParameter(1); });
        m.conn().shutdown();  // ... and the map program is gone
    });
    ASSERT_EQ(0, QZwInit());
    ASSERT_EQ(0, QZwAddCallback(1, nullptr, cb(onEndSession), nullptr));
    int p[2];
    ASSERT_EQ(0, pipe(p));
    int input = QZwAddInput(p[0], QZwInputReadable, onInput, nullptr);  // stays, yet the loop ends
    ASSERT_GT(input, 0);
    free(QZwGetAppName());
    map.join();
    int r = 0;
    int rounds = 0;
    while ((r = QZwProcessEvent()) >= 0 && ++rounds < 10) {
    }
    EXPECT_LT(r, 0);
    EXPECT_EQ(std::vector<std::string>{"end:1:1"}, calls);
    EXPECT_EQ(-1, QZwFileDescriptor());
    EXPECT_EQ(nullptr, QZwGetMapInfo());
    EXPECT_EQ(QZW_ERR_NOT_IN_SESSION, QZwError());
    QZwRemoveInput(input);
    close(p[0]);
    close(p[1]);
}

TEST_F(ClientTest, GarbageFromTheMapProgramEndsTheSessionWithoutHarm) {
    struct Bad {
        const char* name;
        std::function<void(FakeMap&, _APiMsg&)> answer;
        bool sessionLives;  // the stream stays in step
    };
    const std::vector<Bad> bad = {
        {"random bytes", [](FakeMap& m, _APiMsg&) {
             const char junk[] = "\x01\x02garbage that is no header at all....";
             m.conn().send(sizeof junk, junk);
             m.conn().enddata();
         }, false},
        {"header announcing a huge body", [](FakeMap& m, _APiMsg&) {
             unsigned char h[28] = {'Q', 'Z', 'W', 'M', 0, 4, 0x70, 0, 0, 0, 0, 1, 0, 0, 0, 230,
                                    0, 0, 0, 1, 0, 0, 0, 1, 0x7f, 0xff, 0xff, 0xff};
             m.conn().send(sizeof h, h);
             m.conn().enddata();
         }, false},
        {"a record that does not decode", [](FakeMap& m, _APiMsg& r) {
             std::vector<char> w;
             r.deleteParameters();
             r.setParameter(0);
             r.setParameter(static_cast<const char*>("abcdefgh"));
             r.encodeWire(w);
             w[QZW_MSG_HEADER_SIZE + 12 + 0] = 0;  // the text's type becomes a map record
             w[QZW_MSG_HEADER_SIZE + 12 + 3] = P_QZwMapInfo;
             m.conn().send(static_cast<int>(w.size()), w.data());
             m.conn().enddata();
         }, false},
        {"an answer of the wrong form", [](FakeMap& m, _APiMsg& r) {
             m.reply(r, 0, [](_APiMsg& a) { a.setParameter(5UL); });
         }, true},
        {"an event whose parameters do not fit its kind", [](FakeMap& m, _APiMsg& r) {
             m.event(18, [](_BaseMsg& e) { e.setParameter("not a map"); });
             m.event(99, [](_BaseMsg& e) { e.setParameter(1); });
             m.reply(r, 0, [](_APiMsg& a) { a.setParameter(static_cast<const QZwMapInfo*>(nullptr)); });
         }, true},
    };
    for (const Bad& b : bad) {
        calls.clear();
        FakeMap map([&](FakeMap& m) {
            auto r = m.requestAfterInterests();
            if (!r) return;
            b.answer(m, *r);
            m.drain();
        });
        ASSERT_EQ(0, QZwInit()) << b.name;
        ASSERT_EQ(0, QZwAddCallback(18, nullptr, cb(onObjects), nullptr));
        QZwSetReplyTimeout(3000);
        EXPECT_EQ(nullptr, QZwGetMapInfo()) << b.name;
        if (b.sessionLives) {
            EXPECT_GE(QZwFileDescriptor(), 0) << b.name;
            while (QZwPending()) EXPECT_EQ(1, QZwProcessEvent()) << b.name;
            EXPECT_TRUE(calls.empty()) << b.name;
        } else {
            EXPECT_EQ(QZW_ERR_CONNECTION_LOST, QZwError()) << b.name;
            EXPECT_EQ(-1, QZwFileDescriptor()) << b.name;
            EXPECT_LT(QZwProcessEvent(), 0) << b.name;
        }
    }
}

// ---- the toolkit's loop ----------------------------------------------------------------
//
// A stand-in for the toolkit's three calls, found by the library at run time
// as a program linked with the toolkit would offer them: inputs are polled,
// and the loop is left by an exception once the test has seen enough.

namespace {

struct XtInput {
    unsigned long id;
    int fd;
    void (*proc)(void*, int*, unsigned long*);
    void* client;
};
std::vector<XtInput> xtInputs;
unsigned long xtNextId = 1;
int xtRounds = 0;
struct LeaveLoop {};

}  // namespace

extern "C" unsigned long XtAppAddInput(_XtAppStruct*, int fd, void*, void (*proc)(void*, int*, unsigned long*),
                                       void* client) {
    xtInputs.push_back(XtInput{xtNextId, fd, proc, client});
    return xtNextId++;
}

extern "C" void XtRemoveInput(unsigned long id) {
    for (size_t i = 0; i < xtInputs.size(); ++i)
        if (xtInputs[i].id == id) {
            xtInputs.erase(xtInputs.begin() + static_cast<long>(i));
            return;
        }
}

extern "C" void XtAppProcessEvent(_XtAppStruct*, unsigned long) {
    if (xtInputs.empty() || ++xtRounds > 100) throw LeaveLoop{};
    std::vector<pollfd> fds;
    for (const XtInput& in : xtInputs) fds.push_back(pollfd{in.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 1000) <= 0) throw LeaveLoop{};
    std::vector<XtInput> now = xtInputs;
    for (size_t i = 0; i < now.size(); ++i)
        if (fds[i].revents) {
            int fd = now[i].fd;
            unsigned long id = now[i].id;
            now[i].proc(now[i].client, &fd, &id);
            return;
        }
}

namespace {

// On the first event, a call from inside the callback: the event that
// arrives during that call is delivered by the loop after the callback.
void onSelectionCalling(void*, int, QZwMapInfo* map) {
    calls.push_back(std::string("sel:") + map->map_name);
    if (calls.size() == 1) {
        QZwMapInfo* info = QZwGetMapInfo();
        calls.push_back(std::string("answer:") + (info ? info->map_name : "~"));
        QZwFreeMapInfo(info);
    }
}

}  // namespace

TEST_F(ClientTest, TheToolkitLoopServesTheSessionAndInputsAndLetsGoOfALostSession) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.event(2, [](_BaseMsg& e) { addMap(e, "first"); });
        auto inner = m.request();  // the callback's own call
        if (!inner) return;
        m.event(2, [](_BaseMsg& e) { addMap(e, "queued"); });
        m.reply(*inner, 0, [](_APiMsg& a) { addMap(a, "inner"); });
        m.conn().shutdown();
    });
    ASSERT_EQ(0, QZwInit());
    ASSERT_EQ(0, QZwAddCallback(2, nullptr, cb(onSelectionCalling), nullptr));
    int p[2];
    ASSERT_EQ(0, pipe(p));
    char tag[] = "in";
    ASSERT_GT(QZwAddInput(p[0], QZwInputReadable, onInput, tag), 0);
    ASSERT_EQ(1, write(p[1], "q", 1));
    free(QZwGetAppName());
    auto* app = reinterpret_cast<_XtAppStruct*>(&calls);  // any non-null context
    bool left = false;
    try {
        QZwXtAppMainLoop(app);
    } catch (const LeaveLoop&) {
        left = true;
    }
    EXPECT_TRUE(left);
    // The input and the session were served; the lost session's input is
    // gone from the toolkit, the caller's pipe stays.
    std::vector<std::string> events;
    for (const std::string& c : calls)
        if (c != "in:q") events.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"sel:first", "answer:inner", "sel:queued"}), events);
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "in:q"));
    ASSERT_EQ(1u, xtInputs.size());
    EXPECT_EQ(p[0], xtInputs[0].fd);
    close(p[0]);
    close(p[1]);
}

// ---- signals ------------------------------------------------------------------------------

namespace {

volatile sig_atomic_t ticks = 0;
void onTick(int) { ticks = ticks + 1; }

}  // namespace

// Applications take signals (their children's exits, timers) while a call
// waits: an interrupted wait goes on waiting instead of ending the session.
TEST_F(ClientTest, SignalsDuringAWaitDoNotEndTheCallOrTheSession) {
    FakeMap map([](FakeMap& m) {
        auto r = m.request();
        if (!r) return;
        // Answer only once the client has been interrupted many times.
        for (int i = 0; i < 400 && ticks < 40; ++i) usleep(5000);
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("patient"); });
        m.drain();
    });
    struct sigaction sa {};
    sa.sa_handler = onTick;  // no SA_RESTART: waits see EINTR
    struct sigaction old {};
    ASSERT_EQ(0, sigaction(SIGALRM, &sa, &old));
    itimerval every{{0, 2000}, {0, 2000}};
    ASSERT_EQ(0, QZwInit());
    ticks = 0;
    setitimer(ITIMER_REAL, &every, nullptr);
    char* name = QZwGetAppName();
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    ASSERT_NE(nullptr, name) << QZwError();
    EXPECT_STREQ("patient", name);
    free(name);
    EXPECT_GE(ticks, 10);
    EXPECT_GE(QZwFileDescriptor(), 0);
}
