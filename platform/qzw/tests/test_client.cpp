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
#include <functional>
#include <string>
#include <vector>

#include "client_fixtures.h"
#include "qztest.h"

using namespace qzwclienttest;

namespace {

// What the callbacks saw, in order.
std::vector<std::string> calls;

// Records the call as tag, kind and map name, for example sel:2:during, with ~ for a missing map
// or name. data is turned into a string unchecked, so a test that expects this call must register
// with a text as its data.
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

// Each id is followed by a blank, so the objects 2 and 4 give cap:18:2 4 with a trailing blank. An
// empty list gives the prefix alone, which tells a call with no objects from no call.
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

// Joins the arguments into one line: ids end in a comma, then come the argument count and the
// words. Selection 5 and 6 with the words -v and "x y" gives act:Ping:item7:5,6,:2 -v x y, where
// the count 2 shows that "x y" stayed one word. A null selection adds no ids.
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

// Takes exactly one byte. A byte left in the pipe would keep the descriptor readable, and the loop
// would call again. The data is touched only after a successful read, so an input that never
// becomes readable may have null data.
void onInput(int fd, void* data) {
    char c = 0;
    if (read(fd, &c, 1) == 1) calls.push_back(std::string(static_cast<const char*>(data)) + ":" + c);
}

// Callbacks of different kinds have different parameter lists but are registered through one
// pointer type. The cast drops the type check, so the function must have the parameter list of the
// kind it is registered for; the compiler will not notice a mismatch.
template <class F>
QZwCallbackProc cb(F f) {
    return reinterpret_cast<QZwCallbackProc>(f);
}

// The map is added as a dynamic parameter and freed straight afterwards, as the message then has
// its own copy.
void addMap(_BaseMsg& m, const char* name) {
    QZwMapInfo* map = newMap(name, 1234);
    m.setParameter(map, dynamicParm);
    QZwFreeMapInfo(map);
}

// An object list of the ids; with capability field 77 set true on those
// whose id is even, false on those divisible by 3 (true wins), none else.
QZwObjectList* objectsWithCaps(std::initializer_list<unsigned> ids) {
    // Built wholly from calloc blocks so that QZwFreeObjectList can release it. For the ids 2, 3,
    // 4 and 5 the field is true on 2 and 4, false on 3 and missing on 5. An id such as 6,
    // divisible by both, counts as even and gets true.
    auto* l = static_cast<QZwObjectList*>(calloc(1, sizeof(QZwObjectList)));
    l->count = static_cast<int>(ids.size());
    l->objects = static_cast<QZwObjectInfo*>(calloc(ids.size(), sizeof(QZwObjectInfo)));
    int i = 0;
    for (unsigned id : ids) {
        QZwObjectInfo& o = l->objects[i++];
        o.object_id = id;
        // For ids such as 5 and 7 field_values stays null from calloc, which is the case of an
        // object that does not have the capability field at all.
        if (id % 2 == 0 || id % 3 == 0) {
            o.field_values = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
            o.field_values->count = 1;
            o.field_values->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
            o.field_values->fields[0].field_id = 77;
            auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
            v->field_type = qzwBooleanField;
            // Evenness is tested alone here, so the entries that reach this line with an odd id
            // are those divisible by 3, and they get an explicit false.
            v->un.bool_val = id % 2 == 0 ? 1 : 0;
            o.field_values->fields[0].field_val = v;
        }
    }
    return l;
}

// The binding and the list are static, so the returned pointer stays valid after the return, and
// each call gives the same one. It names field 77 without a value: the filter asks for a field
// that is true, not for a match with a given value.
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
    // A pid is taken from the environment only if it is a positive number. With the variable
    // unset, not numeric or negative, the client sends its own pid, which the 0 in wantPid stands
    // for.
    const Case cases[] = {{"4711", "ab12", 4711}, {nullptr, "k", 0}, {"not a pid", "k", 0}, {"-5", "", 0}};
    for (const Case& c : cases) {
        if (c.apiId) setenv("_QZwAPiId", c.apiId, 1); else unsetenv("_QZwAPiId");
        setenv("QZwSessionKey", c.key, 1);
        int pid = -1;
        // A mark that no case uses as its key, so a message that was never read cannot be mistaken
        // for an empty key.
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
        // Notes the id of whichever connection comes first. Had QZwInit called after all, this
        // would be 2, the id of its message, and not the 3 of the probe below.
        FakeMap map([&](FakeMap& m) { firstType = m.init().id(); });
        EXPECT_EQ(-1, QZwInit());
        EXPECT_EQ(QZW_ERR_NO_SESSION_LOCATION, QZwError());
        // Unblock the stand-in's wait with a connection of its own.
        _MsgChannel probe;
        probe.call("127.0.0.1", map.port());
        _APiMsg hello(3);
        hello.send(&probe);
        // The script must have finished before firstType is read, and it can finish just because
        // the probe has given it a first message.
        map.join();
    }
    EXPECT_EQ(3, firstType);  // the probe came first: the client never called
    EXPECT_EQ(-1, QZwFileDescriptor());
}

TEST_F(ClientTest, InitCodesHaveFixedMeanings) {
    // No session location: not started by a map program.
    EXPECT_EQ(-1, QZwInit());
    EXPECT_EQ(QZW_ERR_NO_SESSION_LOCATION, QZwError());
    // An empty value counts as no location at all. The others are set but unusable: trailing
    // letters, zero, a negative number, 70000 above the largest port 65535, and a number too long
    // for an integer. The conditional below picks the code accordingly.
    for (const char* bad : {"", "12ab", "0", "-3", "70000", "99999999999999999999"}) {
        setenv("QZwSessionLoc", bad, 1);
        EXPECT_EQ(-1, QZwInit()) << bad;
        EXPECT_EQ(*bad ? QZW_ERR_BAD_SESSION_LOCATION : QZW_ERR_NO_SESSION_LOCATION, QZwError()) << bad;
    }
    // Nothing listens there.
    uint16_t port = 0;
    // Binding and closing at once yields a port number on which nothing listens, so the call is
    // refused there and the location itself is still well formed.
    int s = qztest::bindLoopback(SOCK_STREAM, &port);
    close(s);
    // The location is the port in network order, written as a decimal number, hence the htons
    // before to_string.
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
    // An answer here proves that the failed second QZwInit left the first connection in place.
    char* name = QZwGetAppName();
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("app", name);
    free(name);
}

// The map program listens on loopback; an application whose loopback call
// finds nothing tries the host the map program named in ZRSessionHostname.
// The stand-in here listens on another local address only, so loopback
// cannot reach it.
TEST_F(ClientTest, InitFallsBackToTheSessionHostWhenLoopbackFindsNothing) {
    struct Case {
        const char* name;
        const char* host;  // ZRSessionHostname; null: unset
        bool joins;
    };
    const Case cases[] = {
        {"the named host listens", "127.0.0.2", true},
        {"no host named", nullptr, false},
        {"an empty host", "", false},
        {"a named host where nothing listens", "127.0.0.3", false},
        {"a host name that does not resolve", "no-such-host.invalid", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(s, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ASSERT_EQ(1, inet_pton(AF_INET, "127.0.0.2", &sa.sin_addr));
        ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        ASSERT_EQ(0, listen(s, 5));
        socklen_t len = sizeof sa;
        ASSERT_EQ(0, getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len));
        // The port as the map program's channel reports it: network order.
        setenv("QZwSessionLoc", std::to_string(sa.sin_port).c_str(), 1);
        // Each round sets or clears the variable explicitly, since a host left over from the round
        // before would change the outcome of the unset case.
        if (c.host) setenv("ZRSessionHostname", c.host, 1); else unsetenv("ZRSessionHostname");
        setenv("_QZwAPiId", "4711", 1);
        EXPECT_EQ(c.joins ? 0 : -1, QZwInit());
        EXPECT_EQ(c.joins ? 0 : QZW_ERR_MAP_UNREACHABLE, QZwError());
        // The connection waits in the backlog; its init message with it.
        pollfd ring{s, POLLIN, 0};
        // No waiting is needed: the kernel completes a connection into the backlog without an
        // accept, so if QZwInit connected, the socket is readable by the time it has returned.
        bool called = poll(&ring, 1, 0) == 1;
        EXPECT_EQ(c.joins, called);
        if (called) {
            // Accepting late does no harm, because the init message is already held in the
            // socket's buffer and is read from there.
            _MsgChannel conn(new _phoneline(accept4(s, nullptr, nullptr, SOCK_CLOEXEC)));
            _APiMsg init;
            int pid = 0;
            ASSERT_EQ(0, init.receive(&conn));
            EXPECT_EQ(2, init.id());
            EXPECT_EQ(0, init.getFirstParameter(pid));
            EXPECT_EQ(4711, pid);
            EXPECT_GE(QZwFileDescriptor(), 0);
        } else {
            EXPECT_EQ(-1, QZwFileDescriptor());
        }
        // Ends the session of a round that joined. Otherwise the next QZwInit would fail with the
        // code for a client already in session instead of trying the host.
        QZwDone();
        close(s);
    }
    // Loopback that answers is taken whatever host is named.
    setenv("ZRSessionHostname", "no-such-host.invalid", 1);
    FakeMap map([](FakeMap& m) { m.drain(); });
    EXPECT_EQ(0, QZwInit());
}

TEST_F(ClientTest, TheReplyTimeOutIsTheEnvironmentsAtEachInitInSeconds) {
    struct Case {
        const char* value;  // QZW_REPLY_TIMEOUT; null: unset
        int wantMs;
    };
    // Values are whole seconds, kept as an int of milliseconds. 2147483 gives 2147483000, which
    // still fits below 2147483647, while 2147484 would pass it and falls back to 60000. Zero,
    // negative, fractional, suffixed and empty values fall back in the same way.
    const Case cases[] = {
        {nullptr, 60000}, {"2", 2000},   {"2147483", 2147483000}, {"2147484", 60000}, {"0", 60000},
        {"-3", 60000},    {"1.5", 60000}, {"5s", 60000},           {"", 60000},
    };
    for (const Case& c : cases) {
        const char* shown = c.value ? c.value : "unset";
        if (c.value) setenv("QZW_REPLY_TIMEOUT", c.value, 1); else unsetenv("QZW_REPLY_TIMEOUT");
        FakeMap map([](FakeMap& m) { m.drain(); });
        ASSERT_EQ(0, QZwInit()) << shown;
        EXPECT_EQ(c.wantMs, QZwGetReplyTimeout()) << shown;
        // Changes the setting late in each round on purpose. The next round expects the value from
        // the environment again, so a 250 that survived the session would show up there.
        QZwSetReplyTimeout(250);  // a session's own setting ends with it
    }
    // A silent map program: the call gives up after the environment's time.
    setenv("QZW_REPLY_TIMEOUT", "1", 1);
    FakeMap map([](FakeMap& m) {
        // The request is taken off the connection and left without a reply, so the client has
        // nothing to read until its second has passed.
        auto r = m.request();  // never answered
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    EXPECT_EQ(nullptr, QZwGetAppName());
    EXPECT_EQ(QZW_ERR_REPLY_TIMEOUT, QZwError());
    EXPECT_GE(QZwFileDescriptor(), 0);  // the session goes on
}

// QZwInit opens the object database, QZwDone closes it; what the session
// wrote is there for the next one.
TEST_F(ClientTest, InitOpensTheObjectDatabaseAndDoneClosesIt) {
    ASSERT_EQ(0, QZwDbMakeDbDir(nullptr)) << QZwError();
    // Looked up before there is a session: the result is 0, and the error says that the database
    // is not open rather than that the field is unknown.
    EXPECT_EQ(0u, QZwDbFieldNameToFieldId("Selection Name"));
    EXPECT_EQ(QZW_ERR_NOT_INITIALIZED, QZwError());
    QZwFieldId field = 0;
    {
        FakeMap map([](FakeMap& m) { m.drain(); });
        ASSERT_EQ(0, QZwInit());
        // A field of this name may already exist in the database. It is removed so that the
        // host-name call below really meets its absence.
        if (QZwFieldId old = QZwDbFieldNameToFieldId("IP Hostname")) {
            ASSERT_EQ(0, QZwDbDeleteField(old));
        }
        // Without the host name field the host-name call has nothing to ask.
        QZwMapInfo* mi = newMap("m", 1);
        EXPECT_EQ(0u, QZwCreateSymbolByHostname(mi, 1, "h", "Net:Host", nullptr, 1, 1, nullptr, 0));
        EXPECT_EQ(QZW_ERR_NO_SUCH_FIELD, QZwError());
        QZwFreeMapInfo(mi);
        field = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
        ASSERT_NE(0u, field) << QZwError();
        QZwDone();
        EXPECT_EQ(0u, QZwDbFieldNameToFieldId("IP Hostname"));
        EXPECT_EQ(QZW_ERR_NOT_INITIALIZED, QZwError());
        map.join();
        EXPECT_TRUE(map.seen.empty());
    }
    FakeMap map([](FakeMap& m) { m.drain(); });
    ASSERT_EQ(0, QZwInit());
    // The same id comes back in a second session, which shows that closing the database kept what
    // the first session created.
    EXPECT_EQ(field, QZwDbFieldNameToFieldId("IP Hostname"));
}

TEST_F(ClientTest, CallsWithoutASessionFailWithTheirOwnCode) {
    // The three calls show the three ways to report a missing session: a null record, -1 with an
    // error code, and a negative result from the loop call.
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
        // QZwAddCallback sends a request of its own, so the script first has to get past that
        // registration to reach the call for the map.
        auto r = m.requestAfterInterests();
        if (!r || r->id() != 230) return;
        // The map program's events of a request come before its answer.
        m.event(2, [](_BaseMsg& e) { addMap(e, "during"); });
        m.reply(*r, 0, [](_APiMsg& a) { addMap(a, "answer"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    ASSERT_EQ(0, QZwAddCallback(2, nullptr, cb(onSelection), tag));
    // The client meets the event first while it waits for the answer. It has to put the event
    // aside and read on, and must neither return the event's map nor run the callback from inside
    // this call.
    QZwMapInfo* info = QZwGetMapInfo();
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("answer", info->map_name);
    QZwFreeMapInfo(info);
    EXPECT_TRUE(calls.empty()) << "an event ran inside the call";
    EXPECT_EQ(1, QZwPending());
    // The loop call takes the queued event and runs the callback, although nothing new has arrived
    // on the connection. After that the queue is empty.
    EXPECT_EQ(1, QZwProcessEvent());
    EXPECT_EQ(std::vector<std::string>{"sel:2:during"}, calls);
    EXPECT_EQ(0, QZwPending());
}

TEST_F(ClientTest, ASilentMapProgramTimesOutAndItsLateAnswerIsNotTakenForTheNext) {
    FakeMap map([](FakeMap& m) {
        // Both requests are collected before either is answered, so the answer to the first is
        // certain to arrive after its time-out and ahead of the answer to the second.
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
    // Short, since this wait is meant to run out. It is raised before the second call, which has
    // to succeed even on a slow machine.
    QZwSetReplyTimeout(300);
    EXPECT_EQ(nullptr, QZwGetMapInfo());
    EXPECT_EQ(QZW_ERR_REPLY_TIMEOUT, QZwError());
    QZwSetReplyTimeout(20000);
    // The late map record is the first thing this call finds on the connection. It must be
    // recognised as the answer to an abandoned request and dropped; taken for this answer it would
    // have the wrong form.
    QZwSymbolTypeList* types = QZwListSymbolTypes();
    ASSERT_NE(nullptr, types) << QZwError();
    ASSERT_EQ(1, types->count);
    EXPECT_STREQ("Network:Bus", types->symbol_types[0]);
    QZwFreeSymbolTypeList(types);
}

// 518 and the no-reply twins never wait; an unanswered 590 is not a failure.
TEST_F(ClientTest, NoReplyRequestsNeverWaitAndAnUnansweredCloseAckIsNoFailure) {
    // Answers the application name alone and leaves the other requests without a reply, so a
    // client that waited for one of them would run into its time-out.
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
    // The request that follows gets no answer, so the test would otherwise spend the full two
    // seconds here. Both its result and QZwError must be 0 although the time has run out.
    QZwSetReplyTimeout(200);
    EXPECT_EQ(0, QZwAckMapClose(mi, 99));
    EXPECT_EQ(0, QZwError());
    QZwFreeMapInfo(mi);
    QZwDone();
    map.join();
    std::vector<int> types;
    for (const Seen& s : map.seen) types.push_back(s.type);
    // The order proves that the three requests without an answer were really sent, and sent before
    // the name was asked for, rather than dropped or held back.
    EXPECT_EQ((std::vector<int>{518, 106, 516, 180, 590}), types);
}

TEST_F(ClientTest, PendingAndPeekSeeQueuedEventsByKind) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        // Two events of different kinds are placed ahead of the reply, so both are in the client's
        // queue by the time its call returns.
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
    // The name itself does not matter. Waiting for the answer is what makes the client read both
    // events from the connection and queue them.
    free(QZwGetAppName());
    // The result is 1 although two events are queued: it says that something is pending and does
    // not count.
    EXPECT_EQ(1, QZwPending());
    EXPECT_EQ(1, QZwPeekQZwEvent(1));
    EXPECT_EQ(1, QZwPeekQZwEvent(2));
    EXPECT_EQ(0, QZwPeekQZwEvent(4));
    EXPECT_TRUE(calls.empty());  // peeking delivers nothing
    // One call delivers one event, the oldest first. Kind 2 is gone afterwards while kind 1 can
    // still be seen.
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
    // Refusals give 0, not -1, here for a bad descriptor and for an empty condition. Valid ids are
    // greater than 0, so the two cannot be confused.
    EXPECT_EQ(0, QZwAddInput(-1, QZwInputReadable, onInput, tag));
    EXPECT_EQ(0, QZwAddInput(p[0], 0, onInput, tag));
    ASSERT_EQ(1, write(p[1], "k", 1));
    EXPECT_EQ(1, QZwProcessEvent());  // no session needed for inputs
    EXPECT_EQ(std::vector<std::string>{"in:k"}, calls);
    EXPECT_EQ(0, QZwRemoveInput(id));
    // The id is used up by the first removal, and a second one reports failure.
    EXPECT_EQ(-1, QZwRemoveInput(id));
    // The byte makes the pipe readable, yet the removed input must not be called. With no input
    // and no session left, the loop call returns a negative value instead of waiting.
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
        // Three lists for the three outcomes. The first is cut to 2 and 4, the second loses each
        // of its entries, and the third is empty from the start. The filtered callback is skipped
        // for the second but called for the third, as the filter emptied nothing there.
        send18({2, 3, 4, 5});
        send18({3, 5, 9});
        send18({});
        m.event(17, [&](_BaseMsg& e) {
            addMap(e, "m");
            QZwObjectList* objs = objectsWithCaps({6, 7});
            // A symbol is judged by the object it points to. Symbol 60 refers to object 6, where
            // the field is true, and stays; symbol 70 refers to object 7, which has no value, and
            // is dropped.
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
    // Two registrations for one kind, with and without a filter. The filtered one comes first and
    // is also called first, and its filter must not shorten the list that the second one sees.
    ASSERT_EQ(0, QZwAddCallback(18, capability77(), cb(onObjects), capable));
    ASSERT_EQ(0, QZwAddCallback(18, nullptr, cb(onObjects), all));
    ASSERT_EQ(0, QZwAddCallback(17, capability77(), cb(onSymbols), capable));
    free(QZwGetAppName());
    while (QZwPending()) ASSERT_EQ(1, QZwProcessEvent());
    // The missing entry is the point: between the two full lists of the second callback there is
    // no cap:18: line for 3, 5 and 9.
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
            // An action event carries the action, the item, the selection, the argument count, the
            // argument vector, the map and a number. The callback gets the first five, so the
            // reader has to know where each one stands.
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
            // The casts give the null a type, which selects the overload of setParameter and with
            // it the parameter type in the message. A plain nullptr would not say which one is
            // meant.
            e.setParameter(static_cast<const char*>(nullptr));
            e.setParameter(static_cast<const QZwObjectIdList*>(nullptr));
            e.setParameter(0);
            e.setParameter(static_cast<const char* const*>(nullptr));
            e.setParameter(static_cast<const QZwMapInfo*>(nullptr));
            e.setParameter(0UL);
        });
        m.event(10002, [](_BaseMsg& e) {
            // The alert handler gets these four in the order sent: number, time, application,
            // text. The number is unsigned long and the time is long, and the types count, because
            // a reader for another type fails.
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
    // The action called Other left no trace, and the remaining calls follow the order of their
    // events. The last line shows 0 for normalEnd, as sent.
    EXPECT_EQ((std::vector<std::string>{"close:4:closing:1700000000", "norm:39:m:42:1", "act:Ping:item7:5,6,:2 -v x y",
                                        "alert:12:99:IP Map:disk full", "end:1:0"}),
              calls);
}

// The map program's answer decides: a refused action registration is not
// kept, and a removed one gets no more action messages.
TEST_F(ClientTest, ActionCallbacksFollowTheMapProgramsAnswers) {
    calls.clear();
    FakeMap map([](FakeMap& m) {
        for (;;) {
            auto r = m.request();
            if (!r) return;
            // A request other than a registration or a removal sets off one event for each of the
            // three names, ahead of the reply. The test thus decides when the events come: not
            // before its final call for the name.
            if (r->id() != 10 && r->id() != 360) {
                for (const char* action : {"Refused", "Ping", "Pong"})
                    m.event(10001, [&](_BaseMsg& e) {
                        QZwObjectId ids[] = {5};
                        QZwObjectIdList sel{1, ids};
                        e.setParameter(action);
                        e.setParameter("item");
                        e.setParameter(&sel);
                        e.setParameter(0);
                        e.setParameter(static_cast<const char* const*>(nullptr));
                        addMap(e, "m");
                        e.setParameter(1UL);
                    });
                m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
                continue;
            }
            const char* name = nullptr;
            r->getFirstParameter(name);
            const bool refuse = name && (strcmp(name, "Refused") == 0 || strcmp(name, "Nobody") == 0);
            // A refusal consists of two parts, the error code 30 ahead of the result -1. The
            // client has to turn the first into QZwError and the second into the return value.
            m.reply(*r, refuse ? 30 : 0, [&](_APiMsg& a) { a.setParameter(refuse ? -1 : 0); });
        }
    });
    ASSERT_EQ(0, QZwInit());
    char ping[] = "ping", pong[] = "pong", refused[] = "refused";
    EXPECT_EQ(-1, QZwAddActionCallback("Refused", onAction, refused));
    EXPECT_EQ(30, QZwError());
    ASSERT_EQ(0, QZwAddActionCallback("Ping", onAction, ping));
    // Taken back before the events are sent, so the event for Ping finds no handler.
    EXPECT_EQ(0, QZwRemoveActionCallback("Ping"));
    EXPECT_EQ(0, QZwError());
    EXPECT_EQ(-1, QZwRemoveActionCallback("Nobody"));
    EXPECT_EQ(30, QZwError());
    ASSERT_EQ(0, QZwAddActionCallback("Pong", onAction, pong));
    free(QZwGetAppName());
    while (QZwPending()) ASSERT_EQ(1, QZwProcessEvent());
    // Of the three events one gets through. Refused was never kept, Ping was removed, and Pong is
    // still registered.
    EXPECT_EQ(std::vector<std::string>{"pong:Pong:item:5,:0"}, calls);
    QZwDone();
    map.join();
    std::vector<int> types;
    for (const Seen& s : map.seen) types.push_back(s.type);
    // The refused calls were sent too: the client asks the map program each time and does not
    // decide by itself.
    EXPECT_EQ((std::vector<int>{10, 10, 360, 360, 10, 180}), types);
}

// ---- interests and the wire shapes of requests --------------------------------------------

TEST_F(ClientTest, InterestsAreCountedPerRegistrationAndBadKindsNeverLeave) {
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (r) m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.drain();
    });
    ASSERT_EQ(0, QZwInit());
    // Kinds just outside the range, below at 0 and above at 41, and the kind of alert events,
    // which have their own registration call. None of them may produce a message; the list at the
    // end would show it.
    for (int bad : {0, 41, 10002}) {
        EXPECT_EQ(-1, QZwAddCallback(bad, nullptr, cb(onEndSession), nullptr)) << bad;
        EXPECT_EQ(QZW_ERR_BAD_ARGUMENT, QZwError());
    }
    EXPECT_EQ(-1, QZwAddCallback(3, nullptr, nullptr, nullptr));
    // Two registrations for kind 3 send two interests. The removal below takes both away and sends
    // two messages of type 8, while the second removal finds nothing and sends none.
    ASSERT_EQ(0, QZwAddCallback(3, nullptr, cb(onSelection), nullptr));
    ASSERT_EQ(0, QZwAddCallback(3, capability77(), cb(onObjects), nullptr));
    ASSERT_EQ(0, QZwAddCallback(40, nullptr, cb(onSelection), nullptr));
    EXPECT_EQ(0, QZwRemoveCallback(3, nullptr));   // both of kind 3
    EXPECT_EQ(-1, QZwRemoveCallback(3, nullptr));  // none left
    free(QZwGetAppName());
    QZwDone();
    map.join();
    std::vector<std::pair<int, std::vector<int>>> got;
    // Keeps the type together with the parameter types, so the comparison covers the form of each
    // message as well as its order.
    for (const Seen& s : map.seen) got.push_back({s.type, s.parameterTypes});
    const std::vector<int> kindOnly{P_unsigned_long};
    EXPECT_EQ((std::vector<std::pair<int, std::vector<int>>>{
                  {6, kindOnly}, {6, kindOnly}, {6, kindOnly}, {8, kindOnly}, {8, kindOnly}, {180, {}}}),
              got);
}

// ---- the wire shape of every request call --------------------------------------------------

namespace {

using Fill = std::function<void(_APiMsg&)>;

Fill answerInt(int v) {
    return [v](_APiMsg& a) { a.setParameter(v); };
}
Fill answerText(const char* t) {
    return [t](_APiMsg& a) { a.setParameter(t); };
}
// The answers of the record requests, each with a mark the call must hand back.
void answerMap(_APiMsg& a) { addMap(a, "answered"); }
void answerObjectIds(_APiMsg& a) {
    QZwObjectId ids[] = {42};
    QZwObjectIdList l{1, ids};
    a.setParameter(&l);
}
void answerSymbolTypes(_APiMsg& a) {
    const char* types[] = {"Net:Bus", nullptr};
    QZwSymbolTypeList l{1, const_cast<char**>(types)};
    a.setParameter(&l);
}
void answerBindings(_APiMsg& a) {
    QZwFieldBinding b{88, nullptr};
    QZwFieldBindList l{1, &b};
    a.setParameter(&l);
}
// The id 1234 is the mark. Calls that return the list hand it back in errors[0], and calls that
// create one symbol return it as their result.
void answerErrors(_APiMsg& a) {
    QZwErrorInfo e{0, 1234};
    QZwErrorList l{0, 1, &e};
    a.setParameter(&l);
}
void answerSymbol(_APiMsg& a) {
    QZwSymbolInfo s{};
    s.symbol_id = 77;
    a.setParameter(&s);
}
void answerSymbols(_APiMsg& a) {
    QZwSymbolInfo s{};
    s.symbol_id = 78;
    QZwSymbolList l{1, &s};
    a.setParameter(&l);
}
void answerSubmap(_APiMsg& a) {
    QZwSubmapInfo s{};
    s.submap_id = 55;
    a.setParameter(&s);
}
void answerSubmaps(_APiMsg& a) {
    QZwSubmapInfo s{};
    s.submap_id = 56;
    QZwSubmapList l{1, &s};
    a.setParameter(&l);
}
void answerObject(_APiMsg& a) {
    QZwObjectInfo o{};
    o.object_id = 66;
    a.setParameter(&o);
}
void answerObjects(_APiMsg& a) {
    QZwObjectInfo o{};
    o.object_id = 67;
    QZwObjectList l{1, &o};
    a.setParameter(&l);
}
void answerApp(_APiMsg& a) {
    QZwAppRegInfo r{};
    r.command = const_cast<char*>("cmd");
    a.setParameter(&r);
}
void answerAction(_APiMsg& a) {
    QZwActionRegInfo r{};
    r.min_selected = r.max_selected = -1;
    r.command = const_cast<char*>("act");
    a.setParameter(&r);
}
void answerItem(_APiMsg& a) {
    QZwMenuItemRegInfo r{};
    r.label = const_cast<char*>("lbl");
    a.setParameter(&r);
}
// A function walk's step: the result, the function's type and argument.
void answerFunction(_APiMsg& a) {
    a.setParameter(7);
    a.setParameter(3);
    a.setParameter("arg");
}
// Answers with a null of a given type, for calls where finding nothing is no error. T selects the
// overload, so the answer still has the parameter type that the call expects.
template <class T>
Fill answerNone() {
    return [](_APiMsg& a) { a.setParameter(static_cast<const T*>(nullptr)); };
}

// Releases the answer and passes the verdict on. The caller's comparison is an argument and is
// therefore worked out before the body runs, so the record is read before it is freed.
template <class R>
bool took(R* r, bool ok, void (*release)(R*)) {
    if (r) release(r);
    return ok;
}
// Releases the text with free whether or not it matched, so a failing row does not leak. The
// comparison has to come first.
bool tookText(char* t, const char* want) {
    bool ok = t && strcmp(t, want) == 0;
    free(t);
    return ok;
}
// Compares the three values of answerFunction: 7 as the return value, 3 as the type and arg as the
// argument.
bool tookFunction(int result, int type, char* arg) {
    bool ok = result == 7 && type == 3 && arg && strcmp(arg, "arg") == 0;
    free(arg);
    return ok;
}

std::string text(const char* t) { return t ? t : "~"; }

// What a request of symbols to create asks for, symbol by symbol.
std::string symbolsAsked(_APiMsg& m) {
    // Turns the list into one line that a row can compare as a whole. An icon gives, for example,
    // m: submap 1/4 object 12 Net:Bus 'lbl' status 3/2 icon at 10,20 flags 1. If the parameters
    // cannot be read, the result is a word that matches no expected line.
    QZwMapInfo* map = nullptr;
    QZwSymbolCreateList* l = nullptr;
    if (m.getFirstParameter(map) < 0 || m.getNextParameter(l) < 0 || !l) {
        QZwFreeMapInfo(map);
        return "unreadable";
    }
    std::string s = text(map ? map->map_name : nullptr) + ":";
    for (int i = 0; i < l->count; ++i) {
        const QZwSymbolCreateInfo& c = l->symbols[i];
        s += " submap " + std::to_string(c.submap_name_style) + "/" + std::to_string(c.submap_un.submap_id);
        // The style says which member of the union is valid, so it has to be checked before either
        // is read. A named object is shown as field and value, such as 10=sel, and a form that
        // fits neither appears as a question mark.
        if (c.object_name_style == QZwObjectById)
            s += " object " + std::to_string(c.obj_un.object_id);
        else if (c.object_name_style == QZwObjectByName && c.obj_un.object_name &&
                 c.obj_un.object_name->field_val && c.obj_un.object_name->field_val->field_type == qzwStringField)
            s += " object " + std::to_string(c.obj_un.object_name->field_id) + "=" +
                 text(c.obj_un.object_name->field_val->un.string_val);
        else
            s += " object ?";
        s += " " + text(c.symbol_type) + " '" + text(c.label) + "' status " + std::to_string(c.status) + "/" +
             std::to_string(c.status_source);
        // Position and endpoints share a union chosen by the variety: 1 has a position, which may
        // be null and is then left out, and 2 has two endpoints, shown as style and id, such as
        // between 1/21 1/22.
        if (c.symbol_variety == 1) {
            s += " icon";
            if (const QZwSymbolPosition* p = c.sc_var_un.position)
                s += " at " + std::to_string(p->un.coords.x) + "," + std::to_string(p->un.coords.y);
        } else if (c.symbol_variety == 2) {
            const auto& e = c.sc_var_un.endpoints;
            s += " between " + std::to_string(e.endpoint1_name_style) + "/" + std::to_string(e.un_endpoint1.symbol_id) +
                 " " + std::to_string(e.endpoint2_name_style) + "/" + std::to_string(e.un_endpoint2.symbol_id);
        }
        s += " flags " + std::to_string(c.flags);
    }
    QZwFreeMapInfo(map);
    QZwFreeSymbolCreateList(l);
    return s;
}

template <class L>
std::string listAsked(_APiMsg& m, void (*release)(L*), std::string (*entries)(const L&)) {
    // Reads the map and the list that follows it, as the listed requests begin with these two. The
    // row supplies the release function and the formatter for its list type, and the text is built
    // before the list is released.
    QZwMapInfo* map = nullptr;
    L* l = nullptr;
    if (m.getFirstParameter(map) < 0 || m.getNextParameter(l) < 0 || !l) {
        QZwFreeMapInfo(map);
        return "unreadable";
    }
    std::string s = entries(*l);
    QZwFreeMapInfo(map);
    release(l);
    return s;
}
std::string symbolIds(const QZwSymbolIdList& l) {
    std::string s;
    for (int i = 0; i < l.count; ++i) s += std::to_string(l.symbol_ids[i]) + " ";
    return s;
}
std::string objectIds(const QZwObjectIdList& l) {
    std::string s;
    for (int i = 0; i < l.count; ++i) s += std::to_string(l.object_ids[i]) + " ";
    return s;
}
// Each entry is the id, a colon, the status and a blank, so symbol 9 with status 3 reads 9:3 plus
// the blank.
std::string symbolStatuses(const QZwSymbolStatusList& l) {
    std::string s;
    for (int i = 0; i < l.count; ++i)
        s += std::to_string(l.symbols[i].symbol_id) + ":" + std::to_string(l.symbols[i].status) + " ";
    return s;
}
std::string objectStatuses(const QZwObjectStatusList& l) {
    std::string s;
    for (int i = 0; i < l.count; ++i)
        s += std::to_string(l.objects[i].object_id) + ":" + std::to_string(l.objects[i].status) + " ";
    return s;
}
// A null text gives ~, which is how registering for every action shows up in the request, while a
// parameter of another type gives the word unreadable.
std::string firstText(_APiMsg& m) {
    const char* t = nullptr;
    return m.getFirstParameter(t) < 0 ? "unreadable" : text(t);
}
std::string firstKind(_APiMsg& m) {
    unsigned long k = 0;
    return m.getFirstParameter(k) < 0 ? "unreadable" : std::to_string(k);
}

void onAnyAction(void*, const char*, const char*, QZwObjectIdList*, int, char**) {}
void onAnyHelp(void*, unsigned long, long, const char*, const char*, const char*) {}

}  // namespace

// Every request call sends its request type with the parameter types that the
// map program's message function of that type reads, in their order, and
// hands back what the answer holds after the error code (the calls of one
// item make their one-item request and take the item's answer).
TEST_F(ClientTest, RequestsTravelWithTheMapProgramsParameterTypes) {
    // Short names for the parameter type codes, so that a row's list reads like the layout of its
    // request: {M, UL, S} is a map record, an unsigned long and a text.
    const int M = P_QZwMapInfo, UL = P_unsigned_long, U = P_unsigned_int, I = P_int, L = P_long, S = P_string;
    const int OIDS = P_QZwObjectIdList, BINDS = P_QZwFieldBindList, OBJ = P_QZwObjectInfo;
    struct Case {
        const char* name;
        int type;
        std::vector<int> parameters;
        Fill answer;                               // null: the request has no answer
        std::function<bool()> call;                // true when the call gave back the answer's value
        std::function<std::string(_APiMsg&)> asked = nullptr;  // what the request says, where it matters
        std::string wantAsked = "";
    };
    // The object database names the host name field of the host-name call.
    ASSERT_EQ(0, QZwDbMakeDbDir(nullptr)) << QZwError();
    // Opened before the session, because the id of the host name field is needed to write down the
    // expected request text.
    ASSERT_EQ(0, QZwDbInit()) << QZwError();
    QZwFieldId hostField = QZwDbFieldNameToFieldId("IP Hostname");
    // Whether the field was found or created, its id is set by the database, which is why the
    // expected text below is put together from it and not written as a constant.
    if (!hostField) hostField = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
    ASSERT_NE(0u, hostField) << QZwError();
    const std::string host = std::to_string(hostField);

    QZwMapInfo* mi = newMap("m", 1);
    // The records from here on are shared by the rows, whose functions refer to them by reference.
    // They must stay unchanged and alive until the last row has run.
    QZwObjectId oids[] = {4, 5};
    QZwObjectIdList objects{2, oids};
    QZwSymbolPosition pos{};
    pos.placement = 1;
    pos.un.coords.x = 10;
    pos.un.coords.y = 20;
    QZwSymbolId sids[] = {9};
    QZwSymbolIdList symbols{1, sids};
    QZwSymbolCreateInfo icon{};
    icon.submap_name_style = QZwSubmapById;
    icon.submap_un.submap_id = 1;
    icon.object_name_style = QZwObjectById;
    icon.obj_un.object_id = 4;
    icon.status = 1;
    icon.status_source = 1;
    icon.symbol_type = const_cast<char*>("Net:Bus");
    icon.symbol_variety = 1;
    QZwSymbolCreateList creates{1, &icon};
    QZwSymbolStatus sstat{9, 3, 0};
    QZwSymbolStatusList symbolStatusList{1, &sstat};
    QZwObjectStatus ostat{4, 5, 0};
    QZwObjectStatusList objectStatusList{1, &ostat};
    QZwSubmapCreateInfo sub{};
    sub.submapPolicy = 1;
    sub.submapName = const_cast<char*>("s");
    QZwSubmapCreateList submaps{1, &sub};
    QZwFieldBinding bind{88, nullptr};
    QZwFieldBindList binds{1, &bind};
    QZwSymbolVerify verdict{9, 1, 4, 1};
    QZwSymbolVerifyList verdicts{1, &verdict};
    QZwObjectInfo object{};
    object.object_id = 4;
    QZwAppRegInfo app{};
    app.command = const_cast<char*>("c");
    QZwActionRegInfo action{};
    action.min_selected = action.max_selected = -1;
    QZwMenuItemRegInfo item{};
    item.label = const_cast<char*>("l");
    item.precedence = -1;
    QZwToolPalRegInfo tool{};
    tool.label = const_cast<char*>("t");
    tool.precedence = -1;
    QZwFieldValue connName{};
    connName.field_type = qzwStringField;
    connName.un.string_val = const_cast<char*>("link7");
    // The binding identifies an object by its selection name. In the request it must show up as
    // object 10=link7, field id and value.
    QZwFieldBinding connBinding{QZW_SELECTION_NAME_FIELD_ID, &connName};
    // Receives what the function walks write. tookFunction frees the text each time, and the
    // pointer is set anew by the next walk before it is read again.
    int fnType = 0;
    char* fnArg = nullptr;

    // Results of 7 are chosen because neither success nor failure would give that value by itself;
    // a call that returns 7 must have taken it from the answer. The rows run in this order, and
    // the position of a row also selects the answer.
    const std::vector<Case> cases = {
        // events and registrations
        {"AddCallback", 6, {UL}, answerInt(0),
         [&] { return QZwAddCallback(5, nullptr, cb(onSelection), nullptr) == 0; },
         firstKind, "5"},
        {"RemoveCallback", 8, {UL}, nullptr, [&] { return QZwRemoveCallback(5, nullptr) == 0; }, firstKind, "5"},
        {"AddActionCallback", 10, {S}, answerInt(0),
         [&] { return QZwAddActionCallback("Ping", onAnyAction, nullptr) == 0; },
         firstText, "Ping"},
        {"AddActionCallback for every action", 10, {S}, answerInt(0),
         [&] { return QZwAddActionCallback(nullptr, onAnyAction, nullptr) == 0; }, firstText, "~"},
        {"RemoveActionCallback", 360, {S}, answerInt(0), [&] { return QZwRemoveActionCallback("Ping") == 0; },
         firstText, "Ping"},
        {"RegisterAlertHandler", 595, {}, answerInt(0), [&] { return QZwRegisterAlertHandler(onAlert, nullptr) == 0; }},
        {"UnregisterAlertHandler", 600, {}, answerInt(0), [&] { return QZwUnregisterAlertHandler() == 0; }},
        {"RegisterHelpHandler", 605, {}, answerInt(0), [&] { return QZwRegisterHelpHandler(onAnyHelp, nullptr) == 0; }},
        {"UnregisterHelpHandler", 610, {}, answerInt(0), [&] { return QZwUnregisterHelpHandler() == 0; }},
        // applications and actions
        {"CreateApp", 1070, {S, P_QZwAppRegInfo}, answerInt(7), [&] { return QZwCreateApp("a", &app) == 7; }},
        {"SetApp", 1080, {P_QZwAppRegInfo}, answerInt(7), [&] { return QZwSetApp(&app) == 7; }},
        {"GetApp", 1090, {}, answerApp, [&] {
             // The command text cmd is the mark set by answerApp. Finding it shows that the whole
             // record came back, not just a non-null pointer.
             QZwAppRegInfo* r = QZwGetApp();
             return took(r, r && text(r->command) == "cmd", QZwFreeAppRegInfo);
         }},
        {"DeleteApp", 1100, {S}, answerInt(7), [&] { return QZwDeleteApp("a") == 7; }},
        {"CreateAction", 1320, {S, P_QZwActionRegInfo}, answerInt(7),
         [&] { return QZwCreateAction("x", &action) == 7; }},
        {"SetAction", 1330, {S, P_QZwActionRegInfo}, answerInt(7), [&] { return QZwSetAction("x", &action) == 7; }},
        {"GetAction", 1340, {S}, answerAction, [&] {
             QZwActionRegInfo* r = QZwGetAction("x");
             return took(r, r && text(r->command) == "act", QZwFreeActionRegInfo);
         }},
        {"DeleteAction", 1350, {S}, answerInt(7), [&] { return QZwDeleteAction("x") == 7; }},
        {"GetFirstAction", 1360, {}, answerText("x1"), [&] { return tookText(QZwGetFirstAction(), "x1"); }},
        {"GetNextAction", 1370, {}, answerText("x2"), [&] { return tookText(QZwGetNextAction(), "x2"); }},
        {"CheckAction", 615, {S, S, OIDS, M, UL}, answerInt(0),
         [&] { return QZwCheckAction("a", "x", &objects, mi, 2) == 1; }},
        {"DoAction", 620, {S, S, OIDS, M, UL}, answerInt(0),
         [&] { return QZwDoAction(nullptr, "a", &objects, mi, 0) == 0; }},
        // registration contexts and updates
        {"SetRegContext", 1000, {S}, answerInt(7), [&] { return QZwSetRegContext("a") == 7; }},
        {"GetRegContext", 1010, {}, answerText("ctx"), [&] { return tookText(QZwGetRegContext(), "ctx"); }},
        {"RenameRegContext", 1020, {S, S}, answerInt(7), [&] { return QZwRenameRegContext("a", "b") == 7; }},
        {"GetFirstRegContext", 1030, {S}, answerText("c1"), [&] { return tookText(QZwGetFirstRegContext("p"), "c1"); }},
        {"GetNextRegContext", 1040, {}, answerText("c2"), [&] { return tookText(QZwGetNextRegContext(), "c2"); }},
        {"LockRegUpdates", 1050, {I}, answerInt(7), [&] { return QZwLockRegUpdates(1) == 7; }},
        {"UnlockRegUpdates", 1060, {}, answerInt(7), [&] { return QZwUnlockRegUpdates() == 7; }},
        {"SaveRegUpdates", 1110, {I}, answerInt(7), [&] { return QZwSaveRegUpdates(1) == 7; }},
        {"UndoRegUpdates", 1120, {}, answerInt(7), [&] { return QZwUndoRegUpdates() == 7; }},
        {"SetMenuPathSeparator", 1130, {S}, answerInt(7), [&] { return QZwSetMenuPathSeparator("->") == 7; }},
        {"GetMenuPathSeparator", 1140, {}, answerText("->"), [&] { return tookText(QZwGetMenuPathSeparator(), "->"); }},
        // menus, object menus, tools
        {"CreateMenu", 1150, {S}, answerInt(7), [&] { return QZwCreateMenu("m") == 7; }},
        {"DeleteMenu", 1160, {S}, answerInt(7), [&] { return QZwDeleteMenu("m") == 7; }},
        {"CreateMenuItem", 1200, {P_QZwMenuItemRegInfo}, answerText("i1"),
         [&] { return tookText(QZwCreateMenuItem(&item), "i1"); }},
        {"SetMenuItem", 1210, {S, P_QZwMenuItemRegInfo}, answerInt(7),
         [&] { return QZwSetMenuItem("i1", &item) == 7; }},
        {"GetMenuItem", 1220, {S}, answerItem, [&] {
             QZwMenuItemRegInfo* r = QZwGetMenuItem("i1");
             return took(r, r && text(r->label) == "lbl", QZwFreeMenuItemRegInfo);
         }},
        {"DeleteMenuItem", 1230, {S}, answerInt(7), [&] { return QZwDeleteMenuItem("i1") == 7; }},
        {"AddMenuItem", 1170, {S, S}, answerInt(7), [&] { return QZwAddMenuItem("m", "i1") == 7; }},
        {"RemoveMenuItem", 1180, {S, S}, answerInt(7), [&] { return QZwRemoveMenuItem("m", "i1") == 7; }},
        {"FindMenuItem", 1240, {S}, answerText("i2"), [&] { return tookText(QZwFindMenuItem("m->x"), "i2"); }},
        {"GetMenuItemPath", 1250, {S}, answerText("m->x"), [&] { return tookText(QZwGetMenuItemPath("i2"), "m->x"); }},
        {"GetMenuItemMenu", 1190, {S}, answerText("m"), [&] { return tookText(QZwGetMenuItemMenu("i2"), "m"); }},
        {"GetFirstMenuItem", 1300, {S, I, S}, answerNone<char>(),
         [&] { return !QZwGetFirstMenuItem(nullptr, 0, nullptr) && QZwError() == 0; }},
        {"GetFirstMenuItem of a function", 1300, {S, I, S}, answerText("i3"),
         [&] { return tookText(QZwGetFirstMenuItem("m", 2, "Ping"), "i3"); }},
        {"GetNextMenuItem", 1310, {}, answerText("i4"), [&] { return tookText(QZwGetNextMenuItem(), "i4"); }},
        {"AddMenuItemFunction", 1260, {S, I, S}, answerInt(7),
         [&] { return QZwAddMenuItemFunction("i1", 2, "a") == 7; }},
        {"RemoveMenuItemFunction", 1270, {S, I, S}, answerInt(7),
         [&] { return QZwRemoveMenuItemFunction("i1", 2, "a") == 7; }},
        {"GetFirstMenuItemFunction", 1280, {S}, answerFunction, [&] {
             // The answer holds three values. The first is returned and the other two are written
             // through the pointers, so fnType and fnArg may be read only after the call, as the
             // separate statement ensures.
             int r = QZwGetFirstMenuItemFunction("i1", &fnType, &fnArg);
             return tookFunction(r, fnType, fnArg);
         }},
        {"GetNextMenuItemFunction", 1290, {}, answerFunction, [&] {
             int r = QZwGetNextMenuItemFunction(&fnType, &fnArg);
             return tookFunction(r, fnType, fnArg);
         }},
        {"CreateObjMenuItem", 1530, {P_QZwMenuItemRegInfo}, answerText("o1"),
         [&] { return tookText(QZwCreateObjMenuItem(&item), "o1"); }},
        {"AddObjMenuItem", 1420, {S, S}, answerInt(7), [&] { return QZwAddObjMenuItem("m", "o1") == 7; }},
        {"RemoveObjMenuItem", 1440, {S, S}, answerInt(7), [&] { return QZwRemoveObjMenuItem("m", "o1") == 7; }},
        {"FindObjMenuItem", 1480, {S}, answerText("o2"), [&] { return tookText(QZwFindObjMenuItem("m->o"), "o2"); }},
        {"GetFirstObjMenuItem", 1490, {S, I, S}, answerText("o3"),
         [&] { return tookText(QZwGetFirstObjMenuItem("m", 2, "Ping"), "o3"); }},
        {"GetNextObjMenuItem", 1500, {}, answerText("o4"), [&] { return tookText(QZwGetNextObjMenuItem(), "o4"); }},
        {"AddObjMenuItemFunction", 1430, {S, I, S}, answerInt(7),
         [&] { return QZwAddObjMenuItemFunction("o1", 2, "a") == 7; }},
        {"RemoveObjMenuItemFunction", 1450, {S, I, S}, answerInt(7),
         [&] { return QZwRemoveObjMenuItemFunction("o1", 2, "a") == 7; }},
        {"GetFirstObjMenuItemFunction", 1510, {S}, answerFunction, [&] {
             // The walk over object menu items has request types of its own, 1510 and 1520, but
             // the same form of answer as the one over menu items.
             int r = QZwGetFirstObjMenuItemFunction("o1", &fnType, &fnArg);
             return tookFunction(r, fnType, fnArg);
         }},
        {"GetNextObjMenuItemFunction", 1520, {}, answerFunction, [&] {
             int r = QZwGetNextObjMenuItemFunction(&fnType, &fnArg);
             return tookFunction(r, fnType, fnArg);
         }},
        {"AddToolPalItem", 1460, {P_QZwToolPalRegInfo}, answerInt(7), [&] { return QZwAddToolPalItem(&tool) == 7; }},
        {"RemoveToolPalItem", 1470, {S}, answerInt(7), [&] { return QZwRemoveToolPalItem("t") == 7; }},
        // selections, highlights, management, alerts
        {"GetSelections", 300, {M, S}, answerObjectIds, [&] {
             // The answered list has the single id 42, different from the 4 and 5 used in
             // requests, so an echo of a sample record could not pass for the answer.
             QZwObjectIdList* r = QZwGetSelections(mi, "x");
             return took(r, r && r->count == 1 && r->object_ids[0] == 42, QZwDbFreeObjectIdList);
         }},
        {"HighlightObjects", 320, {M, OIDS, I}, answerInt(7),
         [&] { return QZwHighlightObjects(mi, &objects, 0) == 7; }},
        {"HighlightObject", 320, {M, OIDS, I}, answerInt(0), [&] { return QZwHighlightObject(mi, 4, 1) == 0; },
         [](_APiMsg& m) { return listAsked<QZwObjectIdList>(m, QZwDbFreeObjectIdList, objectIds); }, "4 "},
        {"ManageObjects", 630, {M, OIDS}, answerInt(7), [&] { return QZwManageObjects(mi, &objects) == 7; }},
        {"UnmanageObjects", 631, {M, OIDS}, answerInt(7), [&] { return QZwUnmanageObjects(mi, &objects) == 7; }},
        {"AlertMsg", 15, {UL, S}, answerInt(7), [&] { return QZwAlertMsg(3, "t") == 7; }},
        // the map
        {"GetMapInfo", 230, {}, answerMap, [&] {
             QZwMapInfo* r = QZwGetMapInfo();
             return took(r, r && text(r->map_name) == "answered", QZwFreeMapInfo);
         }},
        {"BeginMapSync", 25, {M}, answerInt(7), [&] { return QZwBeginMapSync(mi) == 7; }},
        {"EndMapSync", 125, {M}, answerInt(7), [&] { return QZwEndMapSync(mi) == 7; }},
        {"AckMapClose", 590, {M, L}, answerInt(7), [&] { return QZwAckMapClose(mi, 5) == 7; }},
        {"ClearBackgroundGraphic", 35, {M, UL}, answerInt(7), [&] { return QZwClearBackgroundGraphic(mi, 1) == 7; }},
        {"SetBackgroundGraphic", 445, {M, UL, S}, answerInt(7),
         [&] { return QZwSetBackgroundGraphic(mi, 1, "f") == 7; }},
        {"ListSymbolTypes", 345, {}, answerSymbolTypes, [&] {
             QZwSymbolTypeList* r = QZwListSymbolTypes();
             return took(r, r && r->count == 1 && text(r->symbol_types[0]) == "Net:Bus", QZwFreeSymbolTypeList);
         }},
        {"ListSymbolTypeCaps", 335, {S}, answerBindings, [&] {
             QZwFieldBindList* r = QZwListSymbolTypeCaps("Net:Bus");
             return took(r, r && r->count == 1 && r->fields[0].field_id == 88, QZwDbFreeFieldBindList);
         }},
        // symbols
        {"CreateSymbols", 70, {M, P_QZwSymbolCreateList}, answerErrors, [&] {
             // Here the error list itself is returned. The single-symbol rows further down send
             // the same type 70 with a list of one, take the id 1234 out of that one entry and
             // return it.
             QZwErrorList* r = QZwCreateSymbols(mi, &creates);
             return took(r, r && r->count == 1 && r->errors[0].symbolId == 1234, QZwFreeErrorList);
         }},
        {"CreateSymbolsNoReply", 71, {M, P_QZwSymbolCreateList}, nullptr,
         [&] { return QZwCreateSymbolsNoReply(mi, &creates) == 0; }},
        {"DeleteSymbols", 105, {M, P_QZwSymbolIdList}, answerInt(7),
         [&] { return QZwDeleteSymbols(mi, &symbols) == 7; }},
        {"DeleteSymbolsNoReply", 106, {M, P_QZwSymbolIdList}, nullptr,
         [&] { return QZwDeleteSymbolsNoReply(mi, &symbols) == 0; }},
        {"CreateSymbol", 70, {M, P_QZwSymbolCreateList}, answerErrors,
         [&] { return QZwCreateSymbol(mi, 4, 12, "Net:Bus", "lbl", 3, 2, &pos, 1) == 1234; }, symbolsAsked,
         "m: submap 1/4 object 12 Net:Bus 'lbl' status 3/2 icon at 10,20 flags 1"},
        {"CreateSymbolBySelectionName", 70, {M, P_QZwSymbolCreateList}, answerErrors,
         [&] { return QZwCreateSymbolBySelectionName(mi, 4, "sel", "Net:Bus", nullptr, 3, 2, nullptr, 0) == 1234; },
         symbolsAsked, "m: submap 1/4 object 10=sel Net:Bus '~' status 3/2 icon flags 0"},
        {"CreateSymbolByHostname", 70, {M, P_QZwSymbolCreateList}, answerErrors,
         [&] { return QZwCreateSymbolByHostname(mi, 4, "h.example", "Net:Host", "h", 1, 1, &pos, 2) == 1234; },
         symbolsAsked, "m: submap 1/4 object " + host + "=h.example Net:Host 'h' status 1/1 icon at 10,20 flags 2"},
        {"CreateConnSymbol", 70, {M, P_QZwSymbolCreateList}, answerErrors,
         [&] { return QZwCreateConnSymbol(mi, 12, 21, 22, "Conn:Line", "c", 3, 2, 4) == 1234; }, symbolsAsked,
         "m: submap 1/0 object 12 Conn:Line 'c' status 3/2 between 1/21 1/22 flags 4"},
        {"CreateConnSymbolByName", 70, {M, P_QZwSymbolCreateList}, answerErrors,
         [&] { return QZwCreateConnSymbolByName(mi, &connBinding, 21, 22, nullptr, nullptr, 1, 1, 0) == 1234; },
         symbolsAsked, "m: submap 1/0 object 10=link7 ~ '~' status 1/1 between 1/21 1/22 flags 0"},
        {"DeleteSymbol", 105, {M, P_QZwSymbolIdList}, answerInt(7), [&] { return QZwDeleteSymbol(mi, 9) == 7; },
         [](_APiMsg& m) { return listAsked<QZwSymbolIdList>(m, QZwFreeSymbolIdList, symbolIds); }, "9 "},
        {"GetConnSymbol", 205, {M, UL, UL}, answerSymbol, [&] {
             // Symbols 21 and 22 are the two ends. The request has them as two unsigned longs
             // after the map.
             QZwSymbolInfo* r = QZwGetConnSymbol(mi, 21, 22);
             return took(r, r && r->symbol_id == 77, QZwFreeSymbolInfo);
         }},
        {"GetSymbolInfo", 310, {M, UL}, answerSymbol, [&] {
             QZwSymbolInfo* r = QZwGetSymbolInfo(mi, 9);
             return took(r, r && r->symbol_id == 77, QZwFreeSymbolInfo);
         }},
        {"GetSymbolsByObject", 315, {M, U}, answerSymbols, [&] {
             QZwSymbolList* r = QZwGetSymbolsByObject(mi, 4);
             return took(r, r && r->count == 1 && r->symbols[0].symbol_id == 78, QZwFreeSymbolList);
         }},
        {"GetSymbolsByObject of none", 315, {M, U}, answerNone<QZwSymbolList>(),
         [&] { return !QZwGetSymbolsByObject(mi, 4) && QZwError() == 0; }},
        {"ListSymbols", 340, {M, UL, UL, S}, answerSymbols, [&] {
             // The last argument is null, yet the request still carries a text parameter for it,
             // as the row's type list requires: an absent value keeps its place.
             QZwSymbolList* r = QZwListSymbols(mi, 1, 7, nullptr);
             return took(r, r && r->count == 1 && r->symbols[0].symbol_id == 78, QZwFreeSymbolList);
         }},
        {"ListSymbols of none", 340, {M, UL, UL, S}, answerNone<QZwSymbolList>(),
         [&] { return !QZwListSymbols(mi, 1, 7, nullptr) && QZwError() == 0; }},
        {"ListSymbolsByAttributes", 341, {M, UL, UL, S, U}, answerNone<QZwSymbolList>(),
         [&] { return !QZwListSymbolsByAttributes(mi, 1, 7, "a", 3) && QZwError() == 0; }},
        {"SetStatusOnSymbols", 500, {M, P_QZwSymbolStatusList}, answerErrors, [&] {
             QZwErrorList* r = QZwSetStatusOnSymbols(mi, &symbolStatusList);
             return took(r, r && r->count == 1 && r->errors[0].symbolId == 1234, QZwFreeErrorList);
         }},
        {"SetStatusOnSymbolsNoReply", 501, {M, P_QZwSymbolStatusList}, nullptr,
         [&] { return QZwSetStatusOnSymbolsNoReply(mi, &symbolStatusList) == 0; }},
        {"SetStatusOnSymbol", 500, {M, P_QZwSymbolStatusList}, answerErrors,
         [&] { return QZwSetStatusOnSymbol(mi, 9, 3) == 0 && QZwError() == 0; },
         [](_APiMsg& m) { return listAsked<QZwSymbolStatusList>(m, QZwFreeSymbolStatusList, symbolStatuses); }, "9:3 "},
        {"SetSymbolLabel", 515, {M, UL, S}, answerInt(7), [&] { return QZwSetSymbolLabel(mi, 3, "l") == 7; }},
        {"SetSymbolLabelNoReply", 516, {M, UL, S}, nullptr, [&] { return QZwSetSymbolLabelNoReply(mi, 3, "l") == 0; }},
        {"SetDisplayLabelState", 518, {M, UL, I}, nullptr, [&] { return QZwSetDisplayLabelState(mi, 3, 1) == 0; }},
        {"SetSymbolApp", 520, {M, UL}, answerInt(7), [&] { return QZwSetSymbolApp(mi, 3) == 7; }},
        {"SetSymbolAppNoReply", 521, {M, UL}, nullptr, [&] { return QZwSetSymbolAppNoReply(mi, 3) == 0; }},
        {"ClearSymbolApp", 522, {M, UL}, answerInt(7), [&] { return QZwClearSymbolApp(mi, 3) == 7; }},
        {"ClearSymbolAppNoReply", 523, {M, UL}, nullptr, [&] { return QZwClearSymbolAppNoReply(mi, 3) == 0; }},
        {"SetSymbolPosition", 525, {M, UL, P_QZwSymbolPosition}, answerInt(7),
         [&] { return QZwSetSymbolPosition(mi, 3, &pos) == 7; }},
        {"SetSymbolPositionNoReply", 526, {M, UL, P_QZwSymbolPosition}, nullptr,
         [&] { return QZwSetSymbolPositionNoReply(mi, 3, &pos) == 0; }},
        {"SetSymbolStatusSource", 530, {M, UL, I}, answerInt(7),
         [&] { return QZwSetSymbolStatusSource(mi, 3, 2) == 7; }},
        {"SetSymbolStatusSourceNoReply", 531, {M, UL, I}, nullptr,
         [&] { return QZwSetSymbolStatusSourceNoReply(mi, 3, 2) == 0; }},
        {"SetSymbolType", 535, {M, UL, S, U}, answerInt(7), [&] { return QZwSetSymbolType(mi, 3, "a:b", 1) == 7; }},
        {"SetSymbolTypeNoReply", 536, {M, UL, S, U}, nullptr,
         [&] { return QZwSetSymbolTypeNoReply(mi, 3, "a:b", 1) == 0; }},
        {"SetSymbolBehavior", 485, {M, UL, I, S, S, OIDS}, answerInt(7),
         [&] { return QZwSetSymbolBehavior(mi, 3, 2, "app", "act", &objects) == 7; }},
        {"SetSymbolBehaviorNoReply", 486, {M, UL, I, S, S, OIDS}, nullptr,
         [&] { return QZwSetSymbolBehaviorNoReply(mi, 3, 2, "app", "act", &objects) == 0; }},
        {"SetSymbolTranslated", 632, {M, UL, U}, answerInt(7), [&] { return QZwSetSymbolTranslated(mi, 3, 12) == 7; }},
        {"SetSymbolsVisibility", 107, {M, P_QZwSymbolIdList, I}, answerInt(7),
         [&] { return QZwSetSymbolsVisibility(mi, &symbols, 1) == 7; }},
        // submaps
        {"CreateSubmap", 65, {M, U, I, I, S, I, U}, [](_APiMsg& a) { a.setParameter(99UL); },
         [&] { return QZwCreateSubmap(mi, 4, 1, 0, "n", 2, 0) == 99; }},
        {"CreateSubmaps", 66, {M, P_QZwSubmapCreateList}, answerErrors, [&] {
             // Submaps report through the same kind of error list as symbols, with the new id in
             // the field named symbolId.
             QZwErrorList* r = QZwCreateSubmaps(mi, &submaps);
             return took(r, r && r->count == 1 && r->errors[0].symbolId == 1234, QZwFreeErrorList);
         }},
        {"CreateSubmapsNoReply", 67, {M, P_QZwSubmapCreateList}, nullptr,
         [&] { return QZwCreateSubmapsNoReply(mi, &submaps) == 0; }},
        {"DeleteSubmap", 100, {M, UL}, answerInt(7), [&] { return QZwDeleteSubmap(mi, 5) == 7; }},
        {"DisplaySubmap", 115, {M, UL}, answerInt(7), [&] { return QZwDisplaySubmap(mi, 5) == 7; }},
        {"GetSubmapInfo", 305, {M, UL}, answerSubmap, [&] {
             QZwSubmapInfo* r = QZwGetSubmapInfo(mi, 5);
             return took(r, r && r->submap_id == 55, QZwFreeSubmapInfo);
         }},
        {"ListSubmaps", 330, {M, S, I, BINDS}, answerSubmaps, [&] {
             QZwSubmapList* r = QZwListSubmaps(mi, "a", 2, &binds);
             return took(r, r && r->count == 1 && r->submaps[0].submap_id == 56, QZwFreeSubmapList);
         }},
        {"ListSubmaps of none", 330, {M, S, I, BINDS}, answerNone<QZwSubmapList>(),
         [&] { return !QZwListSubmaps(mi, nullptr, 0, nullptr) && QZwError() == 0; }},
        {"SetSubmapName", 505, {M, UL, S}, answerInt(7), [&] { return QZwSetSubmapName(mi, 5, "n") == 7; }},
        {"SetSubmapNameNoReply", 506, {M, UL, S}, nullptr, [&] { return QZwSetSubmapNameNoReply(mi, 5, "n") == 0; }},
        {"AckUserSubmapCreate", 625, {M, UL, UL}, answerInt(141),
         [&] { return QZwAckUserSubmapCreate(mi, 8, 9) == 141; }},
        {"CloseSubmap", 80, {M, UL}, answerInt(7), [&] { return QZwCloseSubmap(mi, 5) == 7; }},
        {"CloseSubmapWindow", 81, {M, UL}, answerInt(7), [&] { return QZwCloseSubmapWindow(mi, 5) == 7; }},
        {"IsSubmapDisplayed", 82, {M, UL}, answerInt(1), [&] { return QZwIsSubmapDisplayed(mi, 5) == 1; }},
        // objects and configuration
        {"GetObjectInfo", 290, {M, U}, answerObject, [&] {
             // The row after this one gets a null object as its answer and expects null with
             // QZwError 0: not found is told apart from failed by the error code.
             QZwObjectInfo* r = QZwGetObjectInfo(mi, 4);
             return took(r, r && r->object_id == 66, QZwFreeObjectInfo);
         }},
        {"GetObjectInfo of none", 290, {M, U}, answerNone<QZwObjectInfo>(),
         [&] { return !QZwGetObjectInfo(mi, 4) && QZwError() == 0; }},
        {"ListObjectsOnMap", 325, {M, BINDS}, answerObjects, [&] {
             QZwObjectList* r = QZwListObjectsOnMap(mi, &binds);
             return took(r, r && r->count == 1 && r->objects[0].object_id == 67, QZwFreeObjectList);
         }},
        {"SetStatusOnObjects", 495, {M, P_QZwObjectStatusList}, answerErrors, [&] {
             QZwErrorList* r = QZwSetStatusOnObjects(mi, &objectStatusList);
             return took(r, r && r->count == 1 && r->errors[0].symbolId == 1234, QZwFreeErrorList);
         }},
        {"SetStatusOnObjectsNoReply", 496, {M, P_QZwObjectStatusList}, nullptr,
         [&] { return QZwSetStatusOnObjectsNoReply(mi, &objectStatusList) == 0; }},
        {"SetStatusOnObject", 495, {M, P_QZwObjectStatusList}, answerErrors,
         [&] { return QZwSetStatusOnObject(mi, 12, 5) == 0 && QZwError() == 0; },
         [](_APiMsg& m) { return listAsked<QZwObjectStatusList>(m, QZwFreeObjectStatusList, objectStatuses); },
         "12:5 "},
        {"SetObjectAckState", 480, {M, OIDS, I}, answerInt(7),
         [&] { return QZwSetObjectAckState(mi, &objects, 1) == 7; }},
        {"SetSymbolAckState", 510, {M, UL, I}, answerInt(7), [&] { return QZwSetSymbolAckState(mi, 3, 1) == 7; }},
        {"GetAppConfigValues", 165, {M, S}, answerBindings, [&] {
             QZwFieldBindList* r = QZwGetAppConfigValues(mi, "a");
             return took(r, r && r->count == 1 && r->fields[0].field_id == 88, QZwDbFreeFieldBindList);
         }},
        {"SetAppConfigValues", 410, {M, BINDS}, answerInt(7), [&] { return QZwSetAppConfigValues(mi, &binds) == 7; }},
        {"GetAppName", 180, {}, answerText("me"), [&] { return tookText(QZwGetAppName(), "me"); }},
        // verification answers and help
        {"VerifyAdd", 560, {M, BINDS, I, I, S}, answerInt(7),
         [&] { return QZwVerifyAdd(mi, &binds, 1, 0, "ok") == 7; }},
        {"VerifyAppConfigChange", 565, {M, BINDS, I, S}, answerInt(7),
         [&] { return QZwVerifyAppConfigChange(mi, &binds, 1, "ok") == 7; }},
        {"VerifyConnect", 570, {M, OBJ, OBJ, BINDS, I, I, S}, answerInt(7),
         [&] { return QZwVerifyConnect(mi, nullptr, nullptr, nullptr, 1, 0, "ok") == 7; }},
        {"VerifyDeleteSymbols", 575, {M, P_QZwSymbolVerifyList}, answerInt(7),
         [&] { return QZwVerifyDeleteSymbols(mi, &verdicts) == 7; }},
        {"VerifyDescribe", 585, {M, OBJ, BINDS, I, S}, answerInt(7),
         [&] { return QZwVerifyDescribe(mi, &object, &binds, 1, "ok") == 7; }},
        {"ShowHelp", 540, {UL, S}, answerInt(7), [&] { return QZwShowHelp(2, "topic") == 7; }},
    };
    std::vector<std::string> asked(cases.size());
    FakeMap map([&](FakeMap& m) {
        // Matches requests to rows by position, so each call has to send exactly one request. A
        // call that sent none or two would shift the answers for the rows after it. The loop ends
        // when there is no further request.
        for (size_t i = 0;; ++i) {
            auto r = m.request();
            if (!r) return;
            if (i >= cases.size()) continue;  // more requests than calls: the count below fails
            // The request is read before the reply goes out, while its parameters are still at
            // hand.
            if (cases[i].asked) asked[i] = cases[i].asked(*r);
            if (cases[i].answer) m.reply(*r, 0, cases[i].answer);
        }
    });
    ASSERT_EQ(0, QZwInit());
    QZwSetReplyTimeout(5000);
    // EXPECT and not ASSERT, so one failing row does not hide the others. For the requests without
    // an answer the call itself must return success at once.
    for (const Case& c : cases) EXPECT_TRUE(c.call()) << c.name << " " << QZwError();
    QZwDone();
    map.join();
    // Checked with ASSERT because the loop below indexes map.seen by row and must not run past its
    // end.
    ASSERT_EQ(cases.size(), map.seen.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].type, map.seen[i].type) << cases[i].name;
        EXPECT_EQ(cases[i].parameters, map.seen[i].parameterTypes) << cases[i].name;
        if (cases[i].asked) {
            EXPECT_EQ(cases[i].wantAsked, asked[i]) << cases[i].name;
        }
    }
    QZwFreeMapInfo(mi);
}

// The answer's error code becomes QZwError, and an item's error reaches the
// one-item calls.
TEST_F(ClientTest, ErrorCodesOfAnswersAndOfSingleItemsReachTheCaller) {
    FakeMap map([](FakeMap& m) {
        auto a = m.request();  // 100: the map program refuses
        if (!a) return;
        // Error code and result are separate values: 108 becomes QZwError, and the -1 is what the
        // call returns.
        m.reply(*a, 108, [](_APiMsg& r) { r.setParameter(-1); });
        auto b = m.request();  // 70 of one item that fails
        if (!b) return;
        m.reply(*b, 91, [](_APiMsg& r) {
            // The item failed with 91, and the answer's own code says the same. The id in the item
            // is 0, which is also what the creating call returns for a failure.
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
    // A success after a failure: the id comes from the item, and QZwError must be back at 0 and
    // not still show 91.
    EXPECT_EQ(1234u, QZwCreateSymbolBySelectionName(mi, 1, "host", "Network:Bus", "l", 1, 1, nullptr, 0));
    EXPECT_EQ(0, QZwError());
    EXPECT_EQ(-1, QZwSetStatusOnObject(mi, 4, 5));
    EXPECT_EQ(82, QZwError());
    // The reply's error code is 0, but its value is a text where an int belongs. The call fails
    // with a code of its own for that and does not report success with an unset value.
    EXPECT_EQ(-1, QZwUnlockRegUpdates());
    EXPECT_EQ(QZW_ERR_BAD_REPLY, QZwError());
    QZwFreeMapInfo(mi);
    QZwDone();
    map.join();
    // The five calls made five requests. The count is asserted first because the lines below index
    // into the list.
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
        // The reply goes out before the event, so the call for the name returns normally and the
        // loop is left to find both the event and the closed connection.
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
    // Limits the loop to ten rounds, so that a client which failed to notice the end would fail
    // the test rather than hang it.
    int rounds = 0;
    while ((r = QZwProcessEvent()) >= 0 && ++rounds < 10) {
    }
    EXPECT_LT(r, 0);
    // The event sent before the close is still delivered, and it is delivered once: the loss of
    // the connection adds no second end event.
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
        // When true, the bytes were a well-formed message with unfitting content, so the next
        // message can still be found. When false, the client can no longer tell where a message
        // begins and has to give the session up.
        bool sessionLives;  // the stream stays in step
    };
    const std::vector<Bad> bad = {
        {"random bytes", [](FakeMap& m, _APiMsg&) {
             const char junk[] = "\x01\x02garbage that is no header at all....";
             m.conn().send(sizeof junk, junk);
             m.conn().enddata();
         }, false},
        {"header announcing a huge body", [](FakeMap& m, _APiMsg&) {
             // A header with nothing after it. Its last word announces a body of 0x7fffffff bytes,
             // so the client must refuse on the number alone, without trying to allocate or wait
             // for that much.
             unsigned char h[28] = {'Q', 'Z', 'W', 'M', 0, 4, 0x70, 0, 0, 0, 0, 1, 0, 0, 0, 230,
                                    0, 0, 0, 1, 0, 0, 0, 1, 0x7f, 0xff, 0xff, 0xff};
             m.conn().send(sizeof h, h);
             m.conn().enddata();
         }, false},
        {"a record that does not decode", [](FakeMap& m, _APiMsg& r) {
             std::vector<char> w;
             // The request is reused as the answer and so keeps its id. It gets an error code of 0
             // and a text, and is changed after encoding, since setParameter itself would not
             // build such a message.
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
             // The call wants a map record and finds an unsigned long. It fails, but the message
             // was read to its end, so the session continues.
             m.reply(r, 0, [](_APiMsg& a) { a.setParameter(5UL); });
         }, true},
        {"an event whose parameters do not fit its kind", [](FakeMap& m, _APiMsg& r) {
             // A text stands where the object event has its map, and kind 99 has no callback.
             // Neither may reach onObjects, and neither may disturb the answer that follows.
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
        // Null in each row, though for different reasons: the connection is lost, the form is
        // wrong, or, in the last row, the answer is a null map.
        EXPECT_EQ(nullptr, QZwGetMapInfo()) << b.name;
        if (b.sessionLives) {
            EXPECT_GE(QZwFileDescriptor(), 0) << b.name;
            while (QZwPending()) EXPECT_EQ(1, QZwProcessEvent()) << b.name;
            EXPECT_TRUE(calls.empty()) << b.name;
        } else {
            // A lost session must be visible in three places: the error code of the call, the
            // descriptor and the loop call, which must not wait on a connection that is gone.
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

// One registered input. The client pointer is handed back unchanged to proc, which also gets
// pointers to the descriptor and the id, as the toolkit does.
struct XtInput {
    unsigned long id;
    int fd;
    void (*proc)(void*, int*, unsigned long*);
    void* client;
};
std::vector<XtInput> xtInputs;
// Starts at 1 and only grows, so 0 is not handed out and a removed id does not come back to remove
// a later input.
unsigned long xtNextId = 1;
int xtRounds = 0;
// Thrown to get out of the main loop, since the calls made by the loop have no result by which to
// stop it.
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
            // Returns right after the erase, because the index no longer fits the shortened
            // vector. An unknown id changes nothing.
            xtInputs.erase(xtInputs.begin() + static_cast<long>(i));
            return;
        }
}

extern "C" void XtAppProcessEvent(_XtAppStruct*, unsigned long) {
    // With no inputs left nothing could ever happen again, and more than 100 rounds mean that the
    // loop does not end. Both leave by the exception, so the test fails instead of hanging.
    if (xtInputs.empty() || ++xtRounds > 100) throw LeaveLoop{};
    std::vector<pollfd> fds;
    for (const XtInput& in : xtInputs) fds.push_back(pollfd{in.fd, POLLIN, 0});
    // A second without input, or a failed poll, ends the loop in the same way.
    if (poll(fds.data(), fds.size(), 1000) <= 0) throw LeaveLoop{};
    // Works on a copy, as proc may add or remove inputs and so move the elements of xtInputs while
    // this loop is still using them.
    std::vector<XtInput> now = xtInputs;
    for (size_t i = 0; i < now.size(); ++i)
        if (fds[i].revents) {
            int fd = now[i].fd;
            unsigned long id = now[i].id;
            now[i].proc(now[i].client, &fd, &id);
            // Serves one input per call. The poll results could be out of date after a callback,
            // which may have read from other descriptors or removed their inputs.
            return;
        }
}

namespace {

// On the first event, a call from inside the callback: the event that
// arrives during that call is delivered by the loop after the callback.
// The first is counted among the events alone: the pipe's input may be
// served before it.
int selectionEvents = 0;
// The write end of the test's pipe while the test runs, otherwise -1. The second selection event
// writes to it, which makes the caller's own input readable at a known moment.
int pipeToLoop = -1;

void onSelectionCalling(void*, int, QZwMapInfo* map) {
    calls.push_back(std::string("sel:") + map->map_name);
    // The first event makes a nested call, during which the second event arrives. The second event
    // then writes to the pipe, so the input is served after both events, and the order of the
    // record is fixed.
    if (++selectionEvents == 1) {
        QZwMapInfo* info = QZwGetMapInfo();
        calls.push_back(std::string("answer:") + (info ? info->map_name : "~"));
        QZwFreeMapInfo(info);
    } else if (write(pipeToLoop, "q", 1) != 1) {
        calls.push_back("pipe write failed");
    }
}

// The caller's input makes a call of its own, which the map answers before
// it goes without a word.
void onInputCalling(int fd, void* data) {
    // The byte is read first. Otherwise the pipe would still be readable when the loop comes round
    // again, and the input would be served twice.
    onInput(fd, data);
    QZwMapInfo* info = QZwGetMapInfo();
    calls.push_back(std::string("input answer:") + (info ? info->map_name : "~"));
    QZwFreeMapInfo(info);
}

}  // namespace

TEST_F(ClientTest, TheToolkitLoopServesTheSessionAndInputsAndEndsWithALostSession) {
    calls.clear();
    // Reset because the counter outlives a single run of this test, and the nested call depends on
    // the first event being number 1.
    selectionEvents = 0;
    FakeMap map([](FakeMap& m) {
        auto r = m.requestAfterInterests();
        if (!r) return;
        m.reply(*r, 0, [](_APiMsg& a) { a.setParameter("x"); });
        m.event(2, [](_BaseMsg& e) { addMap(e, "first"); });
        auto inner = m.request();  // the callback's own call
        if (!inner) return;
        // Sent ahead of the inner answer, so the nested call reads it from the connection and
        // queues it. The descriptor may then have nothing left to poll, and the loop must still
        // deliver the event without waiting for new input.
        m.event(2, [](_BaseMsg& e) { addMap(e, "queued"); });
        m.reply(*inner, 0, [](_APiMsg& a) { addMap(a, "inner"); });
        auto last = m.request();  // the input's call
        if (!last) return;
        m.reply(*last, 0, [](_APiMsg& a) { addMap(a, "last"); });
        // Closes after the last answer without sending an end event, so the client learns of the
        // end from the connection alone.
        m.conn().shutdown();
    });
    ASSERT_EQ(0, QZwInit());
    ASSERT_EQ(0, QZwAddCallback(2, nullptr, cb(onSelectionCalling), nullptr));
    int p[2];
    ASSERT_EQ(0, pipe(p));
    pipeToLoop = p[1];
    char tag[] = "in";
    ASSERT_GT(QZwAddInput(p[0], QZwInputReadable, onInputCalling, tag), 0);
    free(QZwGetAppName());
    auto* app = reinterpret_cast<_XtAppStruct*>(&calls);  // any non-null context
    bool left = false;
    try {
        QZwXtAppMainLoop(app);
    } catch (const LeaveLoop&) {
        left = true;
    }
    // The map went without an end of session: the loop returned by itself,
    // after the events and the input, and the toolkit keeps none of its
    // inputs.
    EXPECT_FALSE(left);
    EXPECT_EQ(QZW_ERR_CONNECTION_LOST, QZwError());
    EXPECT_EQ((std::vector<std::string>{"sel:first", "answer:inner", "sel:queued", "in:q", "input answer:last"}),
              calls);
    // The inputs must be taken back from the toolkit, both the one for the session and the
    // caller's own. One left behind would be called for a connection that no longer exists.
    EXPECT_TRUE(xtInputs.empty());
    EXPECT_EQ(-1, QZwFileDescriptor());
    pipeToLoop = -1;
    close(p[0]);
    close(p[1]);
}

// ---- signals ------------------------------------------------------------------------------

namespace {

// Written by the signal handler, so it has a type that is written in one piece, and volatile keeps
// the waiting loop reading it from memory.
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
    // The previous handling is saved so that it can be restored for the tests that follow.
    ASSERT_EQ(0, sigaction(SIGALRM, &sa, &old));
    itimerval every{{0, 2000}, {0, 2000}};
    ASSERT_EQ(0, QZwInit());
    ticks = 0;
    // Started after the join, so that the interruptions fall into the wait for the answer.
    setitimer(ITIMER_REAL, &every, nullptr);
    char* name = QZwGetAppName();
    itimerval off{};
    // Stopped before the old handling comes back, because the default action of SIGALRM ends the
    // process and a late tick would do so.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    ASSERT_NE(nullptr, name) << QZwError();
    EXPECT_STREQ("patient", name);
    free(name);
    // Shows that the wait really was interrupted. Without it the test could pass with a timer that
    // never fired.
    EXPECT_GE(ticks, 10);
    EXPECT_GE(QZwFileDescriptor(), 0);
}
