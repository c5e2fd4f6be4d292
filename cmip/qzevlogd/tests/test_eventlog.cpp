// The event log's file across restarts and crashes (a torn or damaged tail
// is cut off, what was whole stays), its bounds in events and in bytes, the
// station's part kept apart from the network's, the part a trap's sender
// gives it, the events made from event reports and traps, and the filter of
// a get over them.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eventfilter.h"
#include "eventlog.h"
#include "eventstore.h"
#include "eventvalues.h"
#include "sources.h"
#include "qzcmapi.h"
#include "filter_values.h"
#include "qzevlog.h"
#include "qztest.h"

namespace {

using qzevlog::EventLog;
using qzevlog::LoggedEvent;

// The tag goes into two values, the argument and the type, so a record carries its text twice.
// Tests that need a record's size encode an event built again with the same tag.
LoggedEvent event(const std::string& tag) {
    LoggedEvent e;
    e.value[qzevlog::kEventArgument] = tag;
    e.value[qzevlog::kEventType] = "type-" + tag;
    return e;
}

// The arguments of the kept events, as the file gives them back.
std::vector<std::string> tags(const EventLog& log) {
    std::vector<std::string> t;
    for (const EventLog::Entry& at : log.entries()) {
        LoggedEvent e;
        std::string why;
        // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
        // load a tag is still added, so the later ones keep their positions.
        EXPECT_TRUE(log.load(at, &e, &why)) << why;
        t.push_back(e.value[qzevlog::kEventArgument]);
    }
    return t;
}

// The log object is gone when the path is returned, so a caller that opens the path again stands
// for a restarted daemon.
std::string logWith(const std::vector<std::string>& names, size_t bound = 100) {
    const std::string path = qztest::makeTempDir("evlog") + "/events";
    EventLog log(path, bound);
    std::string why, note;
    EXPECT_TRUE(log.open(&why, &note)) << why;
    for (const std::string& n : names) EXPECT_TRUE(log.append(event(n), &why)) << why;
    EXPECT_TRUE(log.flush(&why)) << why;
    return path;
}

TEST(EventLogFile, EventsComeBackInOrderAfterARestart) {
    const std::string path = logWith({"a", "b", "c"});
    EventLog again(path, 100);
    std::string why, note;
    ASSERT_TRUE(again.open(&why, &note)) << why;
    // An empty note means open() found nothing to cut off; the damaged files below must give one.
    EXPECT_EQ(note, "");
    EXPECT_EQ(tags(again), (std::vector<std::string>{"a", "b", "c"}));
    LoggedEvent b;
    // Numbers start at 1 and a, b and c took 1, 2 and 3, so 2 is b and the event appended next
    // gets 4.
    ASSERT_TRUE(again.load(2, &b, &why)) << why;
    EXPECT_EQ(b.value[qzevlog::kEventType], "type-b");
    // Numbers go on where they stopped, never reused.
    ASSERT_TRUE(again.append(event("d"), &why));
    EXPECT_EQ(again.entries().back().seq, 4u);
}

TEST(EventLogFile, ADamagedTailIsCutAndTheWholeEventsStay) {
    const std::string whole = qztest::readFile(logWith({"a", "b", "c"}));
    // Where the record of c starts: its size, found by encoding the same event again, taken off
    // the end of the file.
    const size_t lastRecord = whole.size() - EventLog::encodeRecord(event("c")).size();
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> kept;
    };
    std::string flipped = whole;
    // One bit of the last byte changes and the size stays right, so only a check of the contents
    // can tell that the record is bad.
    flipped[whole.size() - 1] ^= 0x40;
    std::string badMagic = whole;
    badMagic[lastRecord] ^= 1;
    std::string hugeLength = whole;
    // Read as the top byte of a four-byte length, 0x7f makes the frame claim at least 0x7f000000
    // bytes, close to 2 GiB. The claim has to be held against what the file really has left.
    hugeLength[lastRecord + 7] = 0x7f;
    const Case cases[] = {
        {"cut inside the last record", whole.substr(0, whole.size() - 3), {"a", "b"}},
        {"cut inside the last frame", whole.substr(0, lastRecord + 5), {"a", "b"}},
        {"a byte of the last event changed", flipped, {"a", "b"}},
        {"the last frame's magic changed", badMagic, {"a", "b"}},
        {"the last frame claims 2 GiB", hugeLength, {"a", "b"}},
        {"garbage after the last event", whole + "garbage", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = qztest::makeTempDir("evlog") + "/events";
        qztest::writeFile(path, c.bytes, 0640);
        {
            EventLog log(path, 100);
            std::string why, note;
            // Damage at the tail is no failure: open() succeeds and tells of the cut in the note.
            ASSERT_TRUE(log.open(&why, &note)) << why;
            EXPECT_NE(note, "");
            EXPECT_EQ(tags(log), c.kept);
            // What comes next follows the kept events, readable after another restart.
            ASSERT_TRUE(log.append(event("next"), &why));
            ASSERT_TRUE(log.flush(&why));
        }
        // The first log is closed by now, so this one sees only the file. Its empty note shows
        // that the bad tail was cut from the file itself and not just passed over, or "next" would
        // lie behind it.
        EventLog again(path, 100);
        std::string why, note;
        ASSERT_TRUE(again.open(&why, &note)) << why;
        EXPECT_EQ(note, "");
        std::vector<std::string> want = c.kept;
        want.push_back("next");
        EXPECT_EQ(tags(again), want);
    }
}

TEST(EventLogFile, NotAnEventLogIsRefusedAndLeftAlone) {
    const std::string path = qztest::makeTempDir("evlog") + "/events";
    qztest::writeFile(path, "some other file\n", 0640);
    EventLog log(path, 100);
    std::string why, note;
    // The refusal has to come before any cutting. Taken for a damaged tail, this text would be cut
    // away, and reading the file back would show it.
    EXPECT_FALSE(log.open(&why, &note));
    EXPECT_NE(why.find("not an event log"), std::string::npos) << why;
    EXPECT_EQ(qztest::readFile(path), "some other file\n");
    const std::string link = path + ".link";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EventLog linked(link, 100);
    EXPECT_FALSE(linked.open(&why, &note));
}

TEST(EventLogFile, TheBoundKeepsTheLatestEventsAndTheFileStaysSmall) {
    std::vector<std::string> names;
    // Event eN gets number N + 1. Under a bound of 4 the last four, e21 to e24, stay with numbers
    // 22 to 25, and the next number is 26.
    for (int i = 0; i < 25; i++) names.push_back("e" + std::to_string(i));
    const std::string path = logWith(names, 4);
    EventLog again(path, 4);
    std::string why, note;
    ASSERT_TRUE(again.open(&why, &note)) << why;
    EXPECT_EQ(tags(again), (std::vector<std::string>{"e21", "e22", "e23", "e24"}));
    EXPECT_EQ(again.firstSeq(), 22u);
    EXPECT_EQ(again.nextSeq(), 26u);
    LoggedEvent e;
    // Number 21 was e20, the newest of the dropped events, so this asks for the one just below
    // firstSeq().
    EXPECT_FALSE(again.load(21, &e, &why));
    ASSERT_TRUE(again.load(23, &e, &why)) << why;
    EXPECT_EQ(e.value[qzevlog::kEventArgument], "e22");
    // Rewritten whenever it held twice the bound.
    EXPECT_LT(qztest::readFile(path).size(), 8 * EventLog::encodeRecord(event("e10")).size());
}

TEST(EventLogFile, AValueTooLongIsRefused) {
    EventLog log(qztest::makeTempDir("evlog") + "/events", 10);
    std::string why, note;
    ASSERT_TRUE(log.open(&why, &note)) << why;
    LoggedEvent e;
    e.value[qzevlog::kEventArgument] = std::string(qzevlog::kMaxValueBytes + 1, 'x');
    EXPECT_FALSE(log.append(e, &why));
    // A refused append must leave no entry behind.
    EXPECT_EQ(log.size(), 0u);
    // One byte less is exactly kMaxValueBytes, the longest value taken.
    e.value[qzevlog::kEventArgument].pop_back();
    EXPECT_TRUE(log.append(e, &why)) << why;
}

TEST(EventLogFile, TheByteBoundKeepsTheLatestEventsAndTheFileStaysWithinTwiceIt) {
    // Events of 30 kB against a bound of 1 MiB: about 34 kept of 200,
    // whatever the bound in events says; the file rewritten before it holds
    // twice the bytes kept.
    const uint64_t bytes = 1u << 20;
    const std::string path = qztest::makeTempDir("evlog") + "/events";
    // The argument holds 30000 bytes and the type the same text after "type-", so one record is a
    // little over 60000 bytes and 1 MiB holds 17 of them.
    const size_t record = EventLog::encodeRecord(event(std::string(30000, 'x'))).size();
    size_t largest = 0;
    std::vector<std::string> sent;
    {
        // The bound of 100000 events is far above the 200 sent, so whatever is dropped here is
        // dropped for its bytes.
        EventLog log(path, 100000, static_cast<gid_t>(-1), bytes);
        std::string why, note;
        ASSERT_TRUE(log.open(&why, &note)) << why;
        for (int i = 0; i < 200; i++) {
            // Four digits, 1000 to 1199, and 29996 letters make 30000 bytes. The events differ,
            // yet each has the size measured above, which makes bytes / record the exact number
            // kept.
            sent.push_back(std::to_string(1000 + i) + std::string(30000 - 4, 'x'));
            ASSERT_TRUE(log.append(event(sent.back()), &why)) << why;
            ASSERT_TRUE(log.flush(&why)) << why;
            // Measured after each flush, because a rewrite shrinks the file again and the size at
            // the end could miss the peak.
            largest = std::max(largest, qztest::readFile(path).size());
            ASSERT_LE(log.keptBytes(), bytes);
        }
        EXPECT_EQ(log.size(), bytes / record);
    }
    EXPECT_LT(largest, 2 * bytes + 2 * record);
    EventLog again(path, 100000, static_cast<gid_t>(-1), bytes);
    std::string why, note;
    ASSERT_TRUE(again.open(&why, &note)) << why;
    EXPECT_EQ(note, "");
    // With 17 records to the bound, these are the last 17 events sent, those that begin with 1183
    // to 1199.
    const std::vector<std::string> latest(sent.end() - static_cast<long>(bytes / record), sent.end());
    EXPECT_EQ(tags(again), latest);
    // The 200 events took numbers 1 to 200. Dropping the older ones does not renumber the rest,
    // even across a restart.
    EXPECT_EQ(again.nextSeq(), 201u);

    // A file larger than what is read of it at once comes back whole: the
    // bound raised over a log of 2.4 MB.
    const std::string big = qztest::makeTempDir("evlog") + "/events";
    {
        // Neither bound may drop anything here: 80 events are under 1000, and the default byte
        // bound has to be above the 4.8 MB or so that they take, each carrying its text twice.
        EventLog log(big, 1000);
        ASSERT_TRUE(log.open(&why, &note)) << why;
        for (int i = 0; i < 80; i++) ASSERT_TRUE(log.append(event(sent[static_cast<size_t>(i)]), &why)) << why;
        ASSERT_TRUE(log.flush(&why)) << why;
    }
    EventLog whole(big, 1000);
    ASSERT_TRUE(whole.open(&why, &note)) << why;
    // A record that lies across two reads must be put together again. If it were taken for a torn
    // tail, the note would say so.
    EXPECT_EQ(note, "");
    EXPECT_EQ(tags(whole), std::vector<std::string>(sent.begin(), sent.begin() + 80));
}

TEST(EventStoreParts, TheNetworkNeverPushesTheStationsEventsOut) {
    const std::string dir = qztest::makeTempDir("evlog");
    std::string why;
    std::vector<std::string> notes;
    // Lists the events of both parts in number order, marked s: or n:. atOrAfter() gives the first
    // kept event from seq on and the loop goes on one past it, so dropped numbers are skipped in
    // one step: asked for 4 after the flood, it gives n47 at 51.
    auto order = [](const qzevlog::EventStore& s) {
        std::vector<std::string> got;
        qzevlog::Part part;
        const EventLog::Entry* at = nullptr;
        for (uint64_t seq = s.firstSeq(); s.atOrAfter(seq, &part, &at); seq = at->seq + 1) {
            LoggedEvent e;
            std::string why;
            EXPECT_TRUE(s.load(part, *at, &e, &why)) << why;
            got.push_back((part == qzevlog::kStationPart ? "s:" : "n:") + e.value[qzevlog::kEventArgument]);
        }
        return got;
    };
    {
        // The bound of three holds for each part by itself, so up to six events stay in all. These
        // short events come nowhere near the byte bound.
        qzevlog::EventStore store(dir + "/events", dir + "/network", 3, 1u << 20);
        ASSERT_TRUE(store.open(&why, &notes)) << why;
        ASSERT_TRUE(store.append(qzevlog::kStationPart, event("a"), &why));
        ASSERT_TRUE(store.append(qzevlog::kNetworkPart, event("x"), &why));
        ASSERT_TRUE(store.append(qzevlog::kStationPart, event("b"), &why));
        // A flood from the network: each part keeps its own latest three.
        for (int i = 0; i < 50; i++)
            ASSERT_TRUE(store.append(qzevlog::kNetworkPart, event("n" + std::to_string(i)), &why)) << why;
        // The station's third event comes after the flood, so a, b and c all fit its bound of
        // three however many the network sent.
        ASSERT_TRUE(store.append(qzevlog::kStationPart, event("c"), &why));
        ASSERT_TRUE(store.flush(&why)) << why;
        // Both parts draw on one run of numbers: a is 1, x 2, b 3, n0 to n49 are 4 to 53, and c is
        // 54. The network keeps 51 to 53, which puts them between b and c.
        EXPECT_EQ(order(store), (std::vector<std::string>{"s:a", "s:b", "n:n47", "n:n48", "n:n49", "s:c"}));
        EXPECT_EQ(store.firstSeq(), 1u);
    }
    // After a restart the two parts come back in one order, and the numbers
    // go on after the latest of either.
    qzevlog::EventStore again(dir + "/events", dir + "/network", 3, 1u << 20);
    ASSERT_TRUE(again.open(&why, &notes)) << why;
    EXPECT_TRUE(notes.empty());
    // The highest number is 54, that of c in the station's part. Going by the network's file alone
    // would give 54 again.
    EXPECT_EQ(again.nextSeq(), 55u);
    ASSERT_TRUE(again.append(qzevlog::kNetworkPart, event("y"), &why));
    // The new network event pushes out n47, the oldest of its own part, and nothing of the
    // station's.
    EXPECT_EQ(order(again), (std::vector<std::string>{"s:a", "s:b", "n:n48", "n:n49", "s:c", "n:y"}));
    // The station's file is the one an older daemon kept, read as it was.
    EventLog old(dir + "/events", 10);
    std::string note;
    // This file holds the numbers 1, 3 and 54, as the ones between went to the network's part. A
    // log opened by itself must not take such gaps for damage.
    ASSERT_TRUE(old.open(&why, &note)) << why;
    EXPECT_EQ(tags(old), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TrapSources, TheSenderTrapdSawDecidesThePart) {
    auto at = [](const char* a) {
        sockaddr_in s{};
        s.sin_family = AF_INET;
        // inet_addr gives the address in network byte order, as s_addr holds it. The port stays 0,
        // as the agents file lists addresses alone.
        s.sin_addr.s_addr = inet_addr(a);
        return s;
    };
    const std::string dir = qztest::makeTempDir("sources");
    qztest::writeFile(dir + "/agents", "# the backbone's agents\n10.20.0.7\nnot an address\n", 0644);
    qzevlog::TrapSources sources;
    std::string why;
    std::vector<std::string> notes;
    ASSERT_TRUE(sources.load(dir + "/agents", &why, &notes)) << why;
    EXPECT_EQ(notes.size(), 1u);
    struct Case {
        bool stationEvent;  // trapd took it on its channel from root or qz
        const char* from;
        qzevlog::Part part;
    } const cases[] = {
        {true, "127.0.0.1", qzevlog::kStationPart},
        // By UDP to the loopback address: any local user can send one.
        {false, "127.0.0.1", qzevlog::kNetworkPart},
        {false, "127.0.0.5", qzevlog::kNetworkPart},
        {false, "10.20.0.7", qzevlog::kStationPart},   // listed
        {false, "10.20.0.8", qzevlog::kNetworkPart},
        {false, "192.0.2.1", qzevlog::kNetworkPart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.stationEvent ? ", a station event" : ""));
        const sockaddr_in s = at(c.from);
        EXPECT_EQ(sources.partOf(c.stationEvent, &s), c.part);
    }
    // trapd did not say where it came from: never the station's.
    EXPECT_EQ(sources.partOf(false, nullptr), qzevlog::kNetworkPart);
    // A list anyone may write lists nobody.
    qztest::writeFile(dir + "/open", "10.20.0.7\n", 0666);
    // The umask can take write bits off the mode given at creation, 0666 under 022 becoming 0644,
    // and the list above was accepted with that mode. chmod sets the bits whatever the umask.
    chmod((dir + "/open").c_str(), 0666);
    qzevlog::TrapSources loose;
    EXPECT_FALSE(loose.load(dir + "/open", &why, &notes));
    const sockaddr_in listed = at("10.20.0.7");
    // Under the first list this same address was the station's, so the answer here comes from the
    // refusal.
    EXPECT_EQ(loose.partOf(false, &listed), qzevlog::kNetworkPart);
}

// ---- events from reports and traps, and the filter over them ------------------------

QZcOIdType kStatusChange[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 9};
// Differs from kStatusChange in the last arc only, 6 for 9, so a comparison that stops early would
// take the two for the same type.
QZcOIdType kOther[] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 6};
QZcOIdType kClass[] = {1, 3, 6, 1, 2, 1, 9, 3};

// An event report in the records eventFromReport takes. object points at oc and oi, and the
// instance and the argument point into text, all inside the same Report. A copy would still point
// into the one it was made from, so it is built in place and not copied.
struct Report {
    QZcEventType type{};
    QZcGenTime when{};
    QZcObjectClass oc{};
    QZcObjectInstance oi{};
    QZcObject object{&oc, &oi};
    std::string text;
    QZcEventInfo info{};
    Report(QZcOIdType* typeArcs, int year, const char* argument) : text(argument) {
        type.t = QZC_GLOBAL_FORM;
        type.u.globalForm = {11, typeArcs};
        when = QZcGenTime{0, 0, 12, 1, 0, static_cast<int16_t>(year), 0, 0, 0, 1};
        oc.t = QZC_GLOBAL_FORM;
        oc.u.globalForm = {8, kClass};
        oi.t = QZC_OI_NONSPECIFIC;
        // For an empty text the length is 0 and &text[0] is still a valid pointer, to the string's
        // terminator.
        oi.u.nonSpecificForm = {static_cast<int32_t>(text.size()), reinterpret_cast<uint8_t*>(&text[0])};
        // The leading 0 marks the argument as plain text; an encoded one has 1 there.
        info = {0, static_cast<int32_t>(text.size()), reinterpret_cast<uint8_t*>(&text[0])};
    }
    LoggedEvent logged(bool withArgument = true) {
        LoggedEvent e;
        std::string why;
        // A null info stands for a report without an argument. The logging time is a fixed number,
        // so the result does not hang on the clock.
        EXPECT_TRUE(qzevlog::eventFromReport(&object, &type, &when, withArgument ? &info : nullptr, 1700000000, &e, &why))
            << why;
        return e;
    }
};


TEST(EventFilter, ItemsAndTheirJoins) {
    // The years lie on either side of 2000, the year the filter asks for, so each time item passes
    // exactly one of the two.
    Report status(kStatusChange, 1995, "up"), other(kOther, 2010, "down");
    qzevlog::DecodedEvent s, o, bare;
    ASSERT_TRUE(s.load(status.logged()));
    ASSERT_TRUE(o.load(other.logged()));
    ASSERT_TRUE(bare.load(status.logged(false)));
    ASSERT_EQ(s.list()->n, 6);
    // One less than the 6 of a full event: a missing argument is left out of the list and not kept
    // as an empty value, which the "present" item relies on.
    ASSERT_EQ(bare.list()->n, 5);

    using namespace filtervalues;
    TypeSince f(kStatusChange, 11, 2000);
    // An event type's id is used as the attribute's id here, so no attribute in the events' lists
    // matches it.
    QZcAttribute unknown = attribute(kOther, 11, oidValue(kStatusChange, 11));
    // The "present" item holds a pointer to this id, so it has to be a variable that lives as long
    // as the filter.
    QZcAttributeId argumentId = qzevlog::attributeId(qzevlog::kEventArgument);
    QZcFilter& eq = f.isType;
    QZcFilter& ge = f.fromTime;
    QZcFilter le = item(QZC_FI_LESS_OR_EQUAL, &f.time);
    QZcFilter unknownItem = item(QZC_FI_EQUALITY, &unknown);
    // The attribute pointer is null, so passes() must turn the item kind away before it follows
    // the pointer.
    QZcFilter substrings = item(QZC_FI_SUBSTRINGS, nullptr);
    QZcFilter present{};
    present.t = QZC_FILTER_ITEM;
    present.u.item.t = QZC_FI_PRESENT;
    present.u.item.u.present = &argumentId;
    QZcFilter both = join(QZC_FILTER_AND, &eq, &le);
    // Passes both events for different reasons: the first by its type, the second by its time,
    // 2010.
    QZcFilter either = join(QZC_FILTER_OR, &eq, &ge);
    QZcFilter notStatus = negation(&eq);

    struct Case {
        const char* what;
        const QZcFilter* f;
        bool status, other, withoutArgument;
    };
    // The last column differs from the first only for "argument present", as bare is the status
    // change without that one value.
    const Case cases[] = {
        {"no filter", nullptr, true, true, true},
        {"type equal to status change", &eq, true, false, true},
        {"time from 2000 on", &ge, false, true, false},
        {"time up to 2000", &le, true, false, true},
        {"argument present", &present, true, true, false},
        {"an attribute the log does not keep", &unknownItem, false, false, false},
        {"an item kind the log does not test", &substrings, false, false, false},
        {"status change and up to 2000", &both, true, false, true},
        {"status change or from 2000 on", &either, true, true, true},
        {"not a status change", &notStatus, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qzevlog::passes(c.f, s), c.status);
        EXPECT_EQ(qzevlog::passes(c.f, o), c.other);
        EXPECT_EQ(qzevlog::passes(c.f, bare), c.withoutArgument);
    }

    // A filter nested past the limit lets nothing through, and does not
    // take the stack with it.
    std::vector<QZcFilter> chain(qzevlog::kMaxFilterDepth + 8);
    for (size_t i = 0; i + 1 < chain.size(); i++) {
        chain[i].t = QZC_FILTER_AND;
        chain[i].u.andor.n = 1;
        chain[i].u.andor.v[0] = &chain[i + 1];
    }
    // The innermost filter is one that s passes, and an "and" of one member is as true as that
    // member. So false can come only from the limit on depth.
    chain.back() = eq;
    EXPECT_FALSE(qzevlog::passes(&chain[0], s));
    QZcFilter tooMany = both;
    // With its real count of 2 this filter lets s through. Only the count is raised, past the most
    // allowed, so it has to be checked before the members are read.
    tooMany.u.andor.n = QZC_FILTER_ANDOR_MAX + 1;
    EXPECT_FALSE(qzevlog::passes(&tooMany, s));
}

TEST(EventValues, ATrapIsLoggedAsAnSnmpTrapEventOfItsAgent) {
    ObjectID name[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 2};
    int32_t ifIndex = 2;
    uint8_t community[] = {'p', 'u', 'b', 'l', 'i', 'c'};
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = 11;
    vb.type = QZASN_INTEGER;
    vb.val.integer = &ifIndex;
    vb.val_len = 1;
    QZsnmpPdu pdu{};
    pdu.command = QZSNMP_TRAP;
    pdu.agent_addr = htonl(0x0a000105);
    pdu.generic_type = 2;
    pdu.specific_type = 0;
    pdu.time = 4242;
    pdu.community = community;
    pdu.community_length = 6;
    pdu.variables = &vb;
    LoggedEvent e;
    std::string why;
    ASSERT_TRUE(qzevlog::eventFromTrap(&pdu, 1700000000, &e, &why)) << why;
    qzevlog::DecodedEvent d;
    ASSERT_TRUE(d.load(e));
    // 2048 elements of 8 bytes are the 16384 bytes passed to each conversion, and uint64_t keeps
    // the room aligned for the records built in it. The conversions share the room, so each record
    // is checked before the next one is made.
    std::vector<uint64_t> room(2048);
    void* record = nullptr;
    ASSERT_EQ(convert_event_value(EVENT_VALUE_TYPE, d.value(qzevlog::kEventType), room.data(), 16384, &record), 0);
    EXPECT_EQ(static_cast<QZcEventType*>(record)->t, QZC_SNMP_TRAP_FORM);
    ASSERT_EQ(convert_event_value(EVENT_VALUE_TRAP, d.value(qzevlog::kEventArgument), room.data(), 16384, &record), 0);
    auto* trap = static_cast<QZcAgentTrap*>(record);
    EXPECT_EQ(trap->generic_trap, 2);
    EXPECT_EQ(trap->time_stamp, 4242u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(trap->community.value), 6), "public");
    ASSERT_EQ(trap->vbl->n, 1);
    EXPECT_EQ(trap->vbl->v[0]->name.length, 11);
    EXPECT_EQ(trap->vbl->v[0]->value.u.number, 2);
    ASSERT_EQ(convert_event_value(EVENT_VALUE_INSTANCE, d.value(qzevlog::kSourceInstance), room.data(), 16384, &record), 0);
    auto* oi = static_cast<QZcObjectInstance*>(record);
    // The agent's address becomes the object instance, as a distinguished name whose first part
    // holds the IP address.
    ASSERT_EQ(oi->t, QZC_OI_DN);
    const uint8_t* ip = oi->u.dn.v[0]->ava[0].attributeValue.u.sysid.u.inetAddr;
    EXPECT_EQ(std::vector<int>(ip, ip + 4), (std::vector<int>{10, 0, 1, 5}));
}

TEST(EventValues, AnEncodedArgumentIsKeptAsItCameAndBadBytesAsText) {
    // Only the object, type and time of this report are used; the argument comes from each case.
    Report r(kStatusChange, 2001, "");
    unsigned char seven[] = {0x02, 0x01, 0x07};
    unsigned char broken[] = {0x30, 0x05, 0x02};
    struct Case {
        const char* what;
        QZcEventInfo info;
        int t, inner;
    };
    // The first and last case hold the same three bytes, and only the leading 1 or 0 tells a
    // number from text. The torn element is marked as encoded too, but falls back to text, so the
    // report is still logged.
    const Case cases[] = {
        {"an INTEGER", {1, 3, seven}, QZC_VAL_OS, QZC_OS_NUMBER},
        {"a torn element", {1, 3, broken}, QZC_VAL_OS, QZC_OS_STRING},
        {"text", {0, 3, seven}, QZC_VAL_OS, QZC_OS_STRING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedEvent e;
        std::string why;
        ASSERT_TRUE(qzevlog::eventFromReport(&r.object, &r.type, &r.when, &c.info, 0, &e, &why)) << why;
        qzevlog::DecodedEvent d;
        ASSERT_TRUE(d.load(e));
        const QZcValue* v = d.value(qzevlog::kEventArgument);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->t, c.t);
        EXPECT_EQ(v->u.os.t, c.inner);
    }
    // Claims kMaxValueBytes + 1 bytes while the array has three, so the length must be refused
    // before any byte is read.
    QZcEventInfo huge{1, static_cast<int32_t>(qzevlog::kMaxValueBytes + 1), seven};
    LoggedEvent e;
    std::string why;
    EXPECT_FALSE(qzevlog::eventFromReport(&r.object, &r.type, &r.when, &huge, 0, &e, &why));
}

}  // namespace

namespace {

TEST(EventValues, TimesKeepTheirOffsetAndMilliseconds) {
    // The first time has an offset of 2 hours 30 minutes, the second 250 milliseconds and utc 0,
    // and the third neither, so losing any of these on the way shows in one of the cases.
    const QZcGenTime cases[] = {
        {5, 4, 3, 7, 3, 2003, 0, 30, 2, 1},
        {9, 8, 7, 7, 3, 2000, 250, 0, 0, 0},
        {46, 24, 18, 7, 3, 1992, 0, 0, 0, 1},
    };
    for (const QZcGenTime& t : cases) {
        SCOPED_TRACE(t.year);
        Report r(kStatusChange, 2001, "x");
        // Replaces the time the constructor set; logged() passes the address of when, so this is
        // the time that gets logged.
        r.when = t;
        qzevlog::DecodedEvent d;
        ASSERT_TRUE(d.load(r.logged()));
        const QZcValue* v = d.value(qzevlog::kEventTime);
        ASSERT_NE(v, nullptr);
        // Refers to the value that v leads to in the decoded event, so d must stay alive while it
        // is compared.
        const QZcGenTime& got = *v->u.univ.u.timeVal;
        // All ten fields are compared at once as plain ints, so a mismatch prints both times in
        // full.
        EXPECT_EQ(std::vector<int>({got.sec, got.minute, got.hour, got.mday, got.mon, got.year, got.msec, got.ofs_min,
                                    got.ofs_hour, got.utc}),
                  std::vector<int>({t.sec, t.minute, t.hour, t.mday, t.mon, t.year, t.msec, t.ofs_min, t.ofs_hour, t.utc}));
    }
}

}  // namespace
