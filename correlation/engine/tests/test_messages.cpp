// Engine messages: the bytes behind the channel header for each parameter
// type, what arrives on the far end, bodies a peer cannot be trusted with,
// and the action node's line and its delivery to the action server.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actiondnode.h"
#include "actionsender.h"
#include "actionprocessor.h"
#include "corrdnode.h"
#include "engine_fixture.h"
#include "esemessage.h"
#include "qztest.h"
#include "zrtoken.h"

namespace {

// Copies the four bytes as they lie in memory. The count at the front of a body and the id and
// sender pid at its end travel in the host's own order, so the expected bodies build those three
// with this and the words inside an entry with net32.
std::string host32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Most significant byte first, whatever the host: 0xfffffffe, which is -2 as an Int, becomes ff ff
// ff fe.
std::string net32(uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return std::string(b, 4);
}

// Two channels joined back to back: what is sent on a is read from b. The tests send and then
// receive in one thread, so a message has to fit in the socket's buffer, as nothing drains b
// meanwhile. The constructor uses EXPECT because gtest's ASSERT macros return from the function
// and cannot stand in a constructor.
struct Pair {
    Pair() {
        int sv[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        a = std::make_unique<_MsgChannel>(new _phoneline(sv[0]));
        b = std::make_unique<_MsgChannel>(new _phoneline(sv[1]));
    }
    std::unique_ptr<_MsgChannel> a, b;
};

// A header and whatever body bytes a peer chooses.
class RawMsg : public _Msg {
public:
    // The header gives the body's true size, so the framing is sound and a refusal at the far end
    // can come only from what the body holds. An empty body skips the send and goes as a bare
    // header. Returns -1 as soon as a write fails, otherwise what enddata() returns.
    int sendRaw(_MsgChannel* ch, const std::string& body) {
        type(0x47000);
        if (writeHeader(ch, 0, uint32_t(body.size())) < 0) return -1;
        if (!body.empty() && ch->send(int(body.size()), body.data()) < 0) return -1;
        return ch->enddata();
    }
};

TEST(EngineMessages, BytesPerParameterType) {
    // Fixes the sender pid that ends every body, so the expected bytes can be written out. It has
    // to be set before the messages below are built.
    setenv("_QZwAPiId", "123", 1);
    char text[] = "ab";
    char empty[] = "";
    char* none = nullptr;
    char one[] = "x", two[] = "yz";
    char* list[] = {one, two, nullptr};
    char** listp = list;
    char** nolist = nullptr;
    // The zero in the middle shows that a block goes by its length: copied as a C string it would
    // end after one byte.
    char bytes[] = {'\x01', '\x00', '\x7f'};
    struct Case {
        const char* name;
        std::function<void(_ESEMsg&)> add;
        std::string value;  // type code and value
    };
    // A string's length counts its NUL, which keeps null and empty apart: "ab" goes as 3, "" as 1
    // and null as 0 with no bytes after it. A list is its count followed by a length and text for
    // each string. A block with a null pointer goes with length 0 even though its caller said 5.
    const std::vector<Case> cases = {
        {"Int", [](_ESEMsg& m) { int v = -2; m.setIntParameter(&v, 0); }, net32(2) + net32(0xfffffffe)},
        {"ULong", [](_ESEMsg& m) { unsigned long v = 7; m.setULongParameter(&v, 0); }, net32(3) + net32(7)},
        {"String", [&](_ESEMsg& m) { char* p = text; m.setStringParameter(&p, 0); },
         net32(1) + net32(3) + std::string("ab\0", 3)},
        {"empty String", [&](_ESEMsg& m) { char* p = empty; m.setStringParameter(&p, 0); },
         net32(1) + net32(1) + std::string("\0", 1)},
        {"null String", [&](_ESEMsg& m) { m.setStringParameter(&none, 0); }, net32(1) + net32(0)},
        {"StringList", [&](_ESEMsg& m) { m.setStringListParameter(&listp, 0); },
         net32(4) + net32(2) + net32(2) + std::string("x\0", 2) + net32(3) + std::string("yz\0", 3)},
        {"null StringList", [&](_ESEMsg& m) { m.setStringListParameter(&nolist, 0); }, net32(4) + net32(0)},
        {"Block", [&](_ESEMsg& m) { EseBlock b{3, bytes}; m.setBlockParameter(&b, 0); },
         net32(5) + net32(3) + std::string(bytes, 3)},
        {"null Block", [](_ESEMsg& m) { EseBlock b{5, nullptr}; m.setBlockParameter(&b, 0); }, net32(5) + net32(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _ESEMsg m(5004);
        c.add(m);
        // The whole body is count, entries, id, pid. For the Int case that is 1, type 2, -2, 5004
        // and 123: five words, 20 bytes.
        EXPECT_EQ(host32(1) + c.value + host32(5004) + host32(123), m.body());
    }
    _ESEMsg nothing(7);
    EXPECT_EQ(host32(0) + host32(7) + host32(123), nothing.body());
    EXPECT_EQ(123, _ESEMsg::myPid());
}

TEST(EngineMessages, WhatArrives) {
    Pair p;
    _ESEMsg out(5001);
    char text[] = "hello";
    char* t = text;
    char* none = nullptr;
    char empty[] = "";
    char* e = empty;
    char one[] = "x", two[] = "yz", three[] = "";
    char* list[] = {one, two, three, nullptr};
    char** lp = list;
    int v = 42;
    for (int i = 0; i < 5; ++i) out.setIntParameter(&v, 0);
    out.setStringParameter(&t, 0);
    out.setStringParameter(&none, 0);
    out.setStringParameter(&e, 0);
    out.setStringListParameter(&lp, 0);
    EseBlock nb{0, nullptr};
    out.setBlockParameter(&nb, 0);
    // Five Ints, three Strings, a StringList and a Block fill the ten places exactly, so the ULong
    // added next is the one that makes the table grow, to 20. Everything read back below has
    // therefore been through that growth.
    EXPECT_EQ(10, out.capacity());
    // The largest value the four bytes on the wire can carry. Where unsigned long has eight bytes,
    // a reader that went through a signed int would hand back a different number.
    unsigned long u = 0xfffffffful;
    out.setULongParameter(&u, 0);
    EXPECT_EQ(20, out.capacity());
    ASSERT_EQ(0, out.send(p.a.get()));

    _ESEMsg in;
    ASSERT_EQ(0, in.receive(p.b.get()));
    EXPECT_EQ(5001, in.id());
    EXPECT_EQ(_ESEMsg::myPid(), in.senderPid());
    EXPECT_EQ(11, in.parameterCount());
    int got = 0;
    EXPECT_EQ(0, in.getNextIntParameter(&got));
    EXPECT_EQ(0, in.getNextIntParameter(&got));
    // Going back to the first entry also moves the reading position, so the next call looks at
    // entry 1, not at entry 2.
    EXPECT_EQ(0, in.getFirstIntParameter(&got));  // entry 0 again
    EXPECT_EQ(42, got);
    char* s = nullptr;
    // A call for the wrong type fails but still uses up the entry. That is why the loop below
    // starts at 2: three more Ints, entries 2 to 4, lead to "hello" at entry 5. The failed status
    // does not stop the later reads.
    EXPECT_EQ(-1, in.getNextStringParameter(&s));  // entry 1 is an Int
    EXPECT_EQ(-1, in.status());
    for (int i = 2; i < 5; ++i) EXPECT_EQ(0, in.getNextIntParameter(&got));
    EXPECT_EQ(0, in.getNextStringParameter(&s));
    EXPECT_STREQ("hello", s);
    EXPECT_EQ(0, in.getNextStringParameter(&s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(0, in.getNextStringParameter(&s));
    EXPECT_STREQ("", s);
    char** l = nullptr;
    EXPECT_EQ(0, in.getNextStringListParameter(&l));
    ASSERT_NE(nullptr, l);
    EXPECT_STREQ("yz", l[1]);
    EXPECT_STREQ("", l[2]);
    EXPECT_EQ(nullptr, l[3]);
    // Filled with values that cannot be right, so the checks show that the call overwrites both
    // members for an empty block.
    EseBlock b{9, reinterpret_cast<char*>(1)};
    EXPECT_EQ(0, in.getNextBlockParameter(&b));
    EXPECT_EQ(0, b.length);
    EXPECT_EQ(nullptr, b.bytes);
    unsigned long ul = 0;
    EXPECT_EQ(0, in.getNextULongParameter(&ul));
    EXPECT_EQ(0xfffffffful, ul);
    EXPECT_EQ(-1, in.getNextIntParameter(&got));  // past the last
}

// Each body goes out under a correct header, and receive() must refuse it without reading outside
// the bytes it was given. Every case has a Pair of its own, because a refusal leaves the channel
// unusable for the next one.
TEST(EngineMessages, UntrustedBodiesFailAndShutTheChannel) {
    const std::string trailer = host32(5001) + host32(1);
    struct Case {
        const char* name;
        std::string body;
    };
    // Some lengths are chosen for their arithmetic: 0x40000000 list entries of four bytes each
    // come to 0 in 32 bits, and 0x7fffffff added to any positive offset overflows an int. In
    // "string without its NUL" the length 3 matches the bytes present, and only the last byte,
    // 'c', is wrong.
    const Case cases[] = {
        {"count beyond the body", host32(1000) + trailer},
        {"negative count", host32(-1) + trailer},
        {"string longer than the body", host32(1) + net32(1) + net32(1000) + "ab" + trailer},
        {"string without its NUL", host32(1) + net32(1) + net32(3) + "abc" + trailer},
        {"string with an inner NUL", host32(1) + net32(1) + net32(3) + std::string("a\0b", 3) + trailer},
        {"block longer than the body", host32(1) + net32(5) + net32(0x7fffffff) + trailer},
        {"list count beyond the body", host32(1) + net32(4) + net32(0x40000000) + trailer},
        {"list text without its NUL", host32(1) + net32(4) + net32(1) + net32(2) + "ab" + trailer},
        {"unknown type", host32(1) + net32(9) + net32(0) + trailer},
        {"reference to a live object", host32(1) + net32(0) + net32(5) + net32(0) + trailer},
        {"no trailer", host32(1) + net32(2) + net32(7)},
        {"bytes left over", host32(1) + net32(2) + net32(7) + trailer + "z"},
        {"truncated value", host32(1) + net32(2) + "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        RawMsg raw;
        ASSERT_EQ(0, raw.sendRaw(p.a.get(), c.body));
        // A sound message behind it is not read: the channel is shut.
        _ESEMsg sound(1);
        // Sent before the first receive, so it is already waiting when the second one runs. The
        // second -1 then means that the channel was shut, not that there was nothing to read.
        ASSERT_EQ(0, sound.send(p.a.get()));
        _ESEMsg in;
        EXPECT_EQ(-1, in.receive(p.b.get()));
        EXPECT_EQ(-1, in.receive(p.b.get()));
    }
    // The same framing with a sound body is read.
    Pair p;
    RawMsg raw;
    // Differs from the refused "reference to a live object" only in the last word of the entry, 1
    // in place of 0, so it is that word which decides.
    ASSERT_EQ(0, raw.sendRaw(p.a.get(), host32(1) + net32(0) + net32(5) + net32(1) + trailer));
    _ESEMsg in;
    EXPECT_EQ(0, in.receive(p.b.get()));
    EXPECT_EQ(5001, in.id());
}

// The action server's end, listening where the sender calls.
struct ActionServer {
    // The parent directory is made before its child, and a failing mkdir is ignored since the
    // directories may exist. A socket file left at the path would make the bind fail, so it is
    // removed first.
    ActionServer() {
        for (const char* d : {"/usr/QZ", "/usr/QZ/sockets"}) mkdir(d, 0755);
        unlink(kPath);
        EXPECT_GE(listener.advertise(kPath, 5), 0);
    }
    ~ActionServer() { unlink(kPath); }
    // The next request: its form, its line and the program's entries.
    struct Request {
        int form = 0;
        std::string line = "(none)";
        std::vector<std::string> entries;
    };
    // Takes one connection and reads one message from it. Form 1 carries the line as a String,
    // form 2 as a Block whose length marks its end. If nobody calls in time, the Request keeps its
    // defaults, and "(none)" tells that apart from an empty line or a null one.
    Request nextRequest() {
        Request r;
        std::unique_ptr<_MsgChannel> ch;
        EXPECT_TRUE(qztest::eventually([&] { return (ch.reset(listener.answer()), ch != nullptr); }, 10000));
        if (!ch) return r;
        _ESEMsg m;
        EXPECT_EQ(0, m.receive(ch.get()));
        EXPECT_EQ(5004, m.id());
        EXPECT_EQ(0, m.getNextIntParameter(&r.form));
        if (r.form == 2) {
            EseBlock b{0, nullptr};
            EXPECT_EQ(0, m.getNextBlockParameter(&b));
            r.line.assign(b.bytes ? b.bytes : "", size_t(b.length));
        } else {
            char* text = nullptr;
            EXPECT_EQ(0, m.getNextStringParameter(&text));
            r.line = text ? text : "(null)";
        }
        char** list = nullptr;
        // The entries are an optional third parameter, so the type at index 2 is checked before it
        // is read; the two reads above have left the position there.
        if (m.parameterType(2) == ESE_STRINGLIST && m.getNextStringListParameter(&list) == 0)
            for (size_t i = 0; list && list[i]; ++i) r.entries.push_back(list[i]);
        return r;
    }
    // The line of the next request, which must be in the short form.
    std::string next() {
        const Request r = nextRequest();
        EXPECT_EQ(1, r.form);
        return r.line;
    }
    // Looks once, without the retries of nextRequest(). A connection it does find is taken and
    // dropped, so after a false result that request can no longer be read.
    bool idle() {
        std::unique_ptr<_MsgChannel> ch(listener.answer());
        return ch == nullptr;
    }
    static constexpr const char* kPath = "/usr/QZ/sockets/actionsvr.socket";
    _MsgChannel listener;
};

TEST(ActionServerRequests, SentOneConnectionEach) {
    zrtest::LogCapture log;
    unlink(ActionServer::kPath);
    sendActionServerCommand("first");
    EXPECT_TRUE(log.has("unable to connect to actionsvr daemon"));
    EXPECT_EQ(1u, actionSender().waiting());
    // The line that found no server waits and goes first once one answers.
    ActionServer server;
    sendActionServerCommand("second");
    EXPECT_EQ("first", server.next());
    EXPECT_EQ("second", server.next());
    EXPECT_EQ(0u, actionSender().waiting());
    EXPECT_TRUE(log.has("actionsvr takes action lines again; none waits"));
    sendActionServerCommand("");
    EXPECT_EQ("", server.next());
    // Past the short form's 4,095 characters, the long form carries the
    // line whole, up to 64 KiB; a longer line is refused and told.
    const struct {
        size_t length;
        int form;  // 0: refused
    } lengths[] = {{4095, 1}, {4096, 2}, {10240, 2}, {65536, 2}, {65537, 0}};
    // Static, so the lambda below can reach it without a capture.
    static std::vector<std::string> told;
    setActionRefusalReport([](const std::string& why) { told.push_back(why); });
    for (const auto& l : lengths) {
        SCOPED_TRACE(l.length);
        const std::string line(l.length, 'c');
        sendActionLine(line, {}, {"links.rs", "Action \"page\""});
        // A refused line makes no connection, and waiting for one would fail the test; idle()
        // after the loop checks that none came.
        if (l.form == 0) continue;
        const ActionServer::Request r = server.nextRequest();
        EXPECT_EQ(l.form, r.form);
        EXPECT_EQ(line, r.line);
    }
    EXPECT_TRUE(server.idle());
    const std::string refusal =
        "rule set links.rs, node Action \"page\": its action line of 65537 bytes is longer than 65536: "
        "not sent to actionsvr";
    EXPECT_EQ(std::vector<std::string>{refusal}, told);
    EXPECT_TRUE(log.has(refusal));
    // Later tests cause refusals too, and these should not reach this test's report.
    setActionRefusalReport(nullptr);
    // The program's entries come after the line, in either form.
    sendActionLine("agentset x", {"QZSNMP_COMMUNITY=wr ite"}, {});
    EXPECT_EQ(std::vector<std::string>{"QZSNMP_COMMUNITY=wr ite"}, server.nextRequest().entries);
}

TEST(ActionNode, LineArmingAndData) {
    ActionServer server;
    auto* node = new ActionDnode("notify ops");
    ZR_REF(node, "test");
    EXPECT_STREQ("notify ops", node->getLabel());
    zrtest::TrapFields fields;
    fields.enterprise = "1.3.6.1.4.1.2";
    fields.generic = 6;
    fields.specific = 7;
    zrtest::Event ev(fields);
    ev.inst()->time().set(99, 5, 3, 14, 5, 9);
    // The line carries every field of the trap: the instance is parsed.
    ev.inst()->parse();
    const std::string values = ev.inst()->attributeValuesText().c_str();

    // Unarmed: loaded only, or set up without arming; nothing is sent.
    CorrDnodeSetup plain(nullptr);
    node->setup(&plain);
    EXPECT_TRUE(node->resolve(ev.data()));
    EXPECT_TRUE(server.idle());

    struct Order {
        const char* lang;
        const char* date;
    };
    // The event is of 3 May 1999, so the two orders give different text. The loop ends with LANG
    // at "C", and the line sent further down relies on that for its day-first date.
    for (const Order& o : {Order{"En_US", "1999/05/03"}, Order{"C", "1999/03/05"}}) {
        setenv("LANG", o.lang, 1);
        EXPECT_EQ(std::string("notify ops~") + o.date + " 14:05:09" + values, node->actionLine(ev.data()).c_str());
    }
    EXPECT_EQ(0u, values.find("~1.3.6.1.4.1.2~6~7"));

    ArmedCorrDnodeSetup armed(nullptr);
    node->setup(&armed);
    EXPECT_TRUE(node->resolve(ev.data()));
    EXPECT_EQ(std::string("notify ops~1999/03/05 14:05:09") + values, server.next());

    node->setActionText("");
    // An empty action text still leaves one space before the first separator, so the line does not
    // begin with "~".
    EXPECT_EQ(0u, std::string(node->actionLine(ev.data()).c_str()).find(" ~"));

    node->setActionText("/usr/bin/logger -t \"a b\"");
    zrTokenString out;
    node->store(out);
    ActionDnode back;
    EXPECT_EQ(0, back.load(out));
    EXPECT_STREQ("/usr/bin/logger -t \"a b\"", back.actionText().c_str());
    EXPECT_STREQ("notify ops", back.getLabel());
    ZR_UNREF(node, "test");
}

// A processor that only names its rule set, for the nodes' refusals.
class NamedRuleSet : public ActionProcessor {
public:
    // The object lives on the stack and holds a reference to itself, so that references taken and
    // dropped by its users do not bring the count to zero.
    NamedRuleSet() { ZR_REF(this, "test"); }
    zrcString correlationDefName() override { return zrcString("links.rs"); }
};

// Trap texts holding the line's separator, its escape or line ends keep to
// their own fields, the community too; a line past 64 KiB is refused with
// the rule set and the node named, and the next one goes.
TEST(ActionNode, TrapTextsKeepToTheirFields) {
    ActionServer server;
    zrtest::LogCapture log;
    // Declared before the nodes and the setup that point to it, so it is destroyed after them.
    NamedRuleSet ruleSet;
    zrtest::Held<ActionDnode> node("rec");
    ArmedCorrDnodeSetup armed(&ruleSet);
    node->setup(&armed);
    setenv("LANG", "C", 1);

    zrtest::TrapFields fields;
    fields.community = "pub~lic";
    QZsnmpPdu* pdu = zrtest::makePdu(fields);
    // The escape character is escaped as well: "~" becomes %7E and "%" becomes %25, so a text that
    // already reads "%7E" goes as %257E and decodes to itself, not to a separator. Tab, line ends
    // and quotes pass unchanged.
    for (const char* text : {"a~b", "100%", "%7E", "tab\there\r\nnext \"q\" 'q'", "end"})
        zrtest::addBinding(pdu, 0x04, text);
    zrtest::Event ev(pdu);
    ev.inst()->time().set(99, 5, 3, 14, 5, 9);
    ev.inst()->parse();
    EXPECT_TRUE(node->resolve(ev.data()));
    const std::string line = server.next();
    const std::string head = "rec~1999/03/05 14:05:09~1.3.6.1.4.1.99~6~1~";
    ASSERT_EQ(0u, line.find(head)) << line;
    // Origin and time stamp, then the community and the bindings.
    const size_t community = line.find("~pub%7Elic~");
    // An ASSERT, because substr() throws when it is given npos.
    ASSERT_NE(std::string::npos, community) << line;
    EXPECT_EQ("~pub%7Elic~a%7Eb~100%25~%257E~tab\there\r\nnext \"q\" 'q'~end", line.substr(community));

    zrtest::Held<ActionDnode> big("rec");
    // The label differs from the action text "rec", so the logged refusal shows which of the two
    // names the node.
    big->setLabel(zrcString("pager"));
    big->setup(&armed);
    QZsnmpPdu* huge = zrtest::makePdu(fields);
    zrtest::addBinding(huge, 0x04, std::string(70000, 'x'));
    zrtest::Event hugeEvent(huge);
    // resolve() returns true although the line, with 70000 bytes in one binding, is refused: the
    // result does not tell whether anything was sent.
    EXPECT_TRUE(big->resolve(hugeEvent.data()));
    EXPECT_TRUE(server.idle());
    EXPECT_TRUE(log.has("rule set links.rs, node Action \"pager\": its action line of ")) << log.text();
    // Resolving the first event again gives the identical line, since its date comes from the
    // event and not from the clock.
    EXPECT_TRUE(node->resolve(ev.data()));
    EXPECT_EQ(line, server.next());
}

}  // namespace
