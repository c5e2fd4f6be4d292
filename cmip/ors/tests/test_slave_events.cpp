// The master's update events applied to a slave's copy: lines added and
// deleted as the master did, repeats and lines no longer live changing
// nothing, elements of another form passed over one by one, events of the
// wrong shape refused whole, and the checksum telling whether the copy is
// the master's afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "qzcmapi.h"
#include "qztest.h"
#include "slave_events.h"

namespace {

// Values built for one event; what they point to lives here.
struct Build {
    // The built values hold raw pointers into these two deques. A deque leaves its existing
    // elements where they are when one is pushed at the back, so a pointer taken early stays good;
    // a vector could move them as it grew. A Build must therefore outlive the events made from it.
    std::deque<std::string> keep;
    std::deque<std::vector<QZcValue>> seqs;
    QZcValue text(const std::string& s) {
        // The terminating null is copied into the string and counted in the length, so "6000abcd"
        // becomes a Text of length 9.
        keep.push_back(std::string(s.c_str(), s.size() + 1));
        QZcValue v{};
        v.t = QZC_VAL_OS;
        v.u.os.t = QZC_OS_STRING;
        v.u.os.u.string.length = static_cast<int32_t>(keep.back().size());
        v.u.os.u.string.value = reinterpret_cast<uint8_t*>(&keep.back()[0]);
        return v;
    }
    QZcValue counter(uint32_t n) {
        QZcValue v{};
        v.t = QZC_VAL_OS;
        v.u.os.t = QZC_OS_COUNTER;
        v.u.os.u.counter = n;
        return v;
    }
    QZcValue seq(std::vector<QZcValue> el) {
        // The elements are stored first and the size and pointer taken from the stored vector,
        // since the parameter is moved from. Nested sequences work the same way: the outer element
        // is a small value pointing at an inner array already kept here.
        seqs.push_back(std::move(el));
        QZcValue v{};
        v.t = QZC_VAL_REC;
        v.u.rec.n = static_cast<int32_t>(seqs.back().size());
        v.u.rec.v = seqs.back().data();
        return v;
    }
};

// Entries differ in their instance alone, which is what lets deleted() form the line of an
// existing entry again from its instance.
QZsOrsEntry entry(const std::string& inst) {
    QZsOrsEntry e;
    e.objectClass = "1.2.3";
    e.objectInstance = inst;
    e.operations = "YYYYYYYYNNY";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = "A";
    e.targetHost = e.hostName = "m1";
    return e;
}

std::string sumOf(ORSf& db) {
    std::string s;
    db.GetGlobalInfo(&s, nullptr, nullptr, nullptr);
    return s;
}

// Leaves out the first line, so that two files can be compared by the lines after it. Without a
// line end, find gives npos, npos + 1 wraps to 0 and the whole text comes back.
std::string body(const std::string& path) {
    std::string t = qztest::readFile(path);
    return t.substr(t.find('\n') + 1);
}

class SlaveEvents : public ::testing::Test {
protected:
    // Both databases start with the same two entries: each is created on the master, and the very
    // line the master wrote is added to the slave. Later calls of added() touch the master only,
    // so the slave learns of those entries through the events a test applies.
    void SetUp() override {
        const std::string dir = qztest::makeTempDir("events");
        masterPath_ = dir + "/master";
        slavePath_ = dir + "/slave";
        master_.reset(new ORSfrw(masterPath_.c_str()));
        slave_.reset(new ORSfrw(slavePath_.c_str()));
        for (const char* i : {"a=1", "b=2"}) {
            std::string line = added(i);
            ASSERT_EQ(0, slave_->AddLine(line, true));
        }
    }
    // An entry created on the master: its line as written.
    std::string added(const std::string& inst) {
        // The line is caught in the callback of CreateEntry; it would stay empty if the callback
        // were not called.
        std::string line;
        EXPECT_EQ(0, master_->CreateEntry(entry(inst), [&](const std::string& l, const std::string&, int, ORSfrw*) {
            line = l;
        }));
        return line;
    }
    // The line is formed from the entry with a zero time rather than looked up in the file, and
    // both DeleteLine and the later event are expected to find the entry by it. The time handed
    // back is the one the master deleted with; an event carrying another would leave the two files
    // different.
    std::string deleted(const std::string& inst, std::string* time) {
        std::string line;
        EXPECT_TRUE(ORSfrw::FormatLine('0', "00000000", entry(inst), &line, nullptr));
        EXPECT_EQ(0, master_->DeleteLine(line, "6000abcd"));
        *time = "6000abcd";
        return line;
    }
    // Forgets the changes of the previous event, so changes_ describes the last one only: "+" and
    // the line for an addition, "-" and the line for a deletion.
    OrsEventResult apply(int action, const QZcValue& info) {
        changes_.clear();
        return applyUpdateEvent(action, &info, *slave_, [&](const std::string& l, bool del) {
            changes_.push_back((del ? "-" : "+") + l);
        });
    }
    std::string masterPath_, slavePath_;
    std::unique_ptr<ORSfrw> master_, slave_;
    std::vector<std::string> changes_;
};

TEST_F(SlaveEvents, NewAndDeletedEntriesFollowTheMaster) {
    Build b;
    const std::string c = added("c=3");
    // An event is a sequence of two: the master's checksum as a Text, then the sequence of lines.
    // The entry is created before sumOf is called, so the checksum is that of the master after the
    // change.
    OrsEventResult r = apply(7, b.seq({b.text(sumOf(*master_)), b.seq({b.text(c)})}));
    EXPECT_TRUE(r.shapeOk);
    EXPECT_EQ(1, r.applied);
    EXPECT_TRUE(r.checksumAgrees);
    EXPECT_EQ(std::vector<std::string>{"+" + c}, changes_);

    // The same again changes nothing.
    const std::string before = qztest::readFile(slavePath_);
    r = apply(7, b.seq({b.text(sumOf(*master_)), b.seq({b.text(c)})}));
    EXPECT_EQ(0, r.applied);
    EXPECT_EQ(1, r.unchanged);
    EXPECT_TRUE(r.checksumAgrees);
    EXPECT_EQ(before, qztest::readFile(slavePath_));

    std::string t;
    const std::string a = deleted("a=1", &t);
    // For action 8 each element is itself a pair, the line and its deletion time.
    r = apply(8, b.seq({b.text(sumOf(*master_)), b.seq({b.seq({b.text(a), b.text(t)})})}));
    EXPECT_EQ(1, r.applied);
    EXPECT_TRUE(r.checksumAgrees);
    ASSERT_EQ(1u, changes_.size());
    EXPECT_EQ('-', changes_[0][0]);
    EXPECT_EQ(body(masterPath_), body(slavePath_)) << "the copy is the master's, deletion times included";

    // A line no longer live: nothing.
    r = apply(8, b.seq({b.text(sumOf(*master_)), b.seq({b.seq({b.text(a), b.text(t)})})}));
    EXPECT_EQ(0, r.applied);
    EXPECT_EQ(1, r.unchanged);
    EXPECT_EQ(body(masterPath_), body(slavePath_));
}

TEST_F(SlaveEvents, AChecksumThatDiffersAsksForARepair) {
    Build b;
    const std::string c = added("c=3");
    added("d=4");  // an event the slave missed
    // The checksum is taken with both c=3 and d=4 on the master, while the event carries c=3
    // alone. The line is applied all the same, and only the checksum shows that d=4 is lacking.
    OrsEventResult r = apply(7, b.seq({b.text(sumOf(*master_)), b.seq({b.text(c)})}));
    EXPECT_EQ(1, r.applied);
    EXPECT_FALSE(r.checksumAgrees);
}

// Elements the slave cannot use are passed over; the rest still apply.
TEST_F(SlaveEvents, ElementsOfAnotherFormArePassedOver) {
    Build b;
    const std::string c = added("c=3"), d = added("d=4");
    std::string dead = c;
    // The first character is the state that FormatLine is given as '0' for a live line; any other
    // value makes this a well-formed line that is not live.
    dead[0] = '1';
    std::string noEnd = d.substr(0, d.size() - 1);  // taken: the line end is added
    // Of the six elements only the last is usable, hence five skipped and one applied. Two lines
    // joined in one Text count as one bad element, not as two lines.
    const std::vector<QZcValue> ne = {b.counter(7), b.text("not a line at all"), b.text(dead),
                                      b.text(c + c),  b.seq({b.text(c)}),          b.text(noEnd)};
    OrsEventResult r = apply(7, b.seq({b.text(sumOf(*master_)), b.seq(ne)}));
    EXPECT_TRUE(r.shapeOk);
    EXPECT_EQ(5, r.skipped);
    EXPECT_EQ(1, r.applied);
    // The change reported is the full d, though the event brought it without its line end.
    EXPECT_EQ(std::vector<std::string>{"+" + d}, changes_);

    std::string t;
    const std::string a = deleted("a=1", &t);
    // a=1 is still live on the slave, so wrongly accepting one of the first five elements would
    // show as a changed file.
    const std::vector<QZcValue> de = {
        b.text(a),                                   // not a pair
        b.seq({b.text(a)}),                          // one element
        b.seq({b.text(a), b.text("soon")}),          // no time
        b.seq({b.text(a), b.text("6000ABCD")}),      // not the form times are written in
        b.seq({b.text(a), b.counter(1)}),            // no Text
        b.seq({b.text("x"), b.text(t)}),             // no line
    };
    const std::string before = qztest::readFile(slavePath_);
    r = apply(8, b.seq({b.text(sumOf(*master_)), b.seq(de)}));
    EXPECT_EQ(6, r.skipped);
    EXPECT_EQ(0, r.applied);
    EXPECT_EQ(before, qztest::readFile(slavePath_));
}

TEST_F(SlaveEvents, EventsOfTheWrongShapeAreRefusedWhole) {
    Build b;
    const std::string c = added("c=3");
    const std::string sum = sumOf(*master_);
    struct Case {
        const char* what;
        int action;
        QZcValue info;
    };
    // The cases carry the line of c=3, which the slave lacks, wherever their shape has room for
    // it, so an event applied in part would show in the file.
    const std::vector<Case> cases = {
        {"a Text alone", 7, b.text(c)},
        {"three elements", 7, b.seq({b.text(sum), b.seq({b.text(c)}), b.text(sum)})},
        {"one element", 7, b.seq({b.text(sum)})},
        {"no checksum Text", 7, b.seq({b.counter(1), b.seq({b.text(c)})})},
        {"lines not a SEQUENCE", 7, b.seq({b.text(sum), b.text(c)})},
        {"another action", 9, b.seq({b.text(sum), b.seq({b.text(c)})})},
    };
    // Read once before the loop, since each case must leave the file as it was at the start.
    const std::string before = qztest::readFile(slavePath_);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        OrsEventResult r = apply(k.action, k.info);
        EXPECT_FALSE(r.shapeOk);
        EXPECT_EQ(0, r.applied);
        EXPECT_EQ(before, qztest::readFile(slavePath_));
    }
    // Missing information is refused as a wrong shape too.
    EXPECT_FALSE(applyUpdateEvent(7, nullptr, *slave_, nullptr).shapeOk);
}

// The event as it travels: encoded by the master, decoded by the slave.
TEST_F(SlaveEvents, AnEventOffTheWireApplies) {
    Build b;
    const std::string c = added("c=3"), d = added("d=4");
    QZcValue v = b.seq({b.text(sumOf(*master_)), b.seq({b.text(c), b.text(d)})});
    std::vector<unsigned char> enc(1 << 16), dec(1 << 16);
    int n = QZcEncode(&v, enc.data(), static_cast<int>(enc.size()));
    ASSERT_GT(n, 0);
    ASSERT_GE(QZcDecode(enc.data(), n, dec.data(), static_cast<int>(dec.size())), 0);
    // The decoded value sits at the start of dec, which must stay untouched until the event is
    // applied.
    OrsEventResult r = apply(7, *reinterpret_cast<const QZcValue*>(dec.data()));
    EXPECT_EQ(2, r.applied);
    EXPECT_TRUE(r.checksumAgrees);
    // The corpus's first file is an event of this form.
    const std::string ne = qztest::readFile(std::string(QZ_SOURCE_DIR) + "/cmip/ors/fuzz/events_corpus/ne");
    // Decoding starts at the file's second byte, so there must be more than one.
    ASSERT_GT(ne.size(), 1u);
    ASSERT_GE(QZcDecode(reinterpret_cast<const unsigned char*>(ne.data()) + 1, static_cast<int>(ne.size() - 1),
                        dec.data(), static_cast<int>(dec.size())),
              0);
    r = apply(7, *reinterpret_cast<const QZcValue*>(dec.data()));
    EXPECT_TRUE(r.shapeOk);
    EXPECT_EQ(2, r.applied);
}

}  // namespace
