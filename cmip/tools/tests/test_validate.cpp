// The event filter validation: every attribute and item kind against its
// value kinds, the frequency pair in an "and" and its swap, and the
// messages reported in the interactive run mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "qzeclient.h"
#include "qzevlog.h"
#include "value_records.h"

namespace {

// Filters and their parts, kept alive for one case.
class Build {
public:
    // Counts such as -1 and 17 have to reach the filter as given, so the marker for "use the
    // vector's size" is a number no case passes on purpose.
    static constexpr int kMembers = -1000;  // the count of the members given
    template <size_t N>
    QZcAttributeId id(const QZcOIdType (&arcs)[N]) {
        // The length comes from the array type, and the attribute keeps a pointer into the
        // caller's array. The array must therefore stay in scope until the filter has been
        // validated.
        QZcAttributeId a{};
        a.t = QZC_GLOBAL_FORM;
        a.u.globalForm = {static_cast<uint16_t>(N), const_cast<QZcOIdType*>(arcs)};
        return a;
    }
    QZcAttributeId local(int n) {
        QZcAttributeId a{};
        a.t = QZC_LOCAL_FORM;
        a.u.localForm = n;
        return a;
    }
    QZcValue integer(int n) { return valuerecords::integer(n); }
    QZcValue text(const char* s) { return valuerecords::octets(s); }
    QZcValue time(int kind = QZC_UNIV_GENTIME) {
        QZcValue v{};
        v.t = QZC_VAL_UNIV;
        v.u.univ.t = kind;
        // The value points at the member time_, so it is good only while this Build lives and
        // stays where it is.
        v.u.univ.u.timeVal = &time_;
        return v;
    }
    // All lengths share the same four arcs, so length must not exceed 4. A length of 0 gives an
    // identifier with a valid pointer but no arcs, which the validation refuses with a code of its
    // own.
    QZcValue oid(uint16_t length) { return valuerecords::oid(arcs_, length); }
    // Sets the two kinds and no contents. That is enough for cases where the outcome hangs on the
    // kind of the value alone.
    QZcValue of(int t, int inner) {
        QZcValue v{};
        v.t = t;
        v.u.os.t = inner;
        return v;
    }
    // The attribute is stored first because the filter holds its address. A deque keeps references
    // to its elements valid when it grows at the end, so pointers taken for earlier items survive
    // later calls. A vector would move them.
    QZcFilter* item(int kind, QZcAttributeId id, QZcValue value) {
        attrs_.push_back(QZcAttribute{id, value});
        QZcFilter* f = filter();
        f->t = QZC_FILTER_ITEM;
        f->u.item.t = kind;
        f->u.item.u.attribute = &attrs_.back();
        return f;
    }
    QZcFilter* present(QZcAttributeId id) {
        ids_.push_back(id);
        QZcFilter* f = filter();
        f->t = QZC_FILTER_ITEM;
        f->u.item.t = QZC_FI_PRESENT;
        f->u.item.u.present = &ids_.back();
        return f;
    }
    // Passing n sets a count that need not match the members, as in list(9, {}, 17), which claims
    // 17 members and stores none. At most 16 pointers are copied, however many are given.
    QZcFilter* list(int t, std::vector<QZcFilter*> members, int n = kMembers) {
        QZcFilter* f = filter();
        f->t = t;
        f->u.andor.n = n != kMembers ? n : static_cast<int>(members.size());
        for (size_t i = 0; i < members.size() && i < 16; i++) f->u.andor.v[i] = members[i];
        return f;
    }
    QZcFilter* negate(QZcFilter* inner) {
        QZcFilter* f = filter();
        f->t = QZC_FILTER_NOT;
        f->u.Not = inner;
        return f;
    }
    // New filters start zeroed, so a list slot that was not filled holds a null pointer.
    QZcFilter* filter() {
        filters_.emplace_back();
        return &filters_.back();
    }

private:
    std::deque<QZcAttribute> attrs_;
    std::deque<QZcAttributeId> ids_;
    std::deque<QZcFilter> filters_;
    QZcGenTime time_{0, 0, 0, 1, 0, 1970, 0, 0, 0, 1};
    QZcOIdType arcs_[4] = {1, 2, 3, 4};
};

class Validate : public ::testing::Test {
protected:
    // catopen looks in NLSPATH for message catalogs. Pointing it at a missing directory, and
    // overwriting any inherited value, keeps a catalog named by the environment from changing the
    // texts compared below.
    void SetUp() override { setenv("NLSPATH", "/nonexistent/%N", 1); }
};

TEST_F(Validate, AttributesItemsAndValues) {
    Build b;
    auto W = b.id(EVENT_WINDOW_ATTRIBUTE_ID);
    auto E = b.id(EVENTS_PER_WINDOW_ATTRIBUTE_ID);
    auto T = b.id(EVENT_TIME_ATTRIBUTE_ID);
    auto L = b.id(LOGGED_TIME_ATTRIBUTE_ID);
    auto C = b.id(SOURCE_OBJECT_CLASS_ATTRIBUTE_ID);
    auto I = b.id(SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID);
    auto S = b.id(SNMP_TRAP_ATTRIBUTE_ID);
    auto P = b.id(SNMP_SPECIFIC_ATTRIBUTE_ID);
    auto Y = b.id(EVENT_TYPE_ATTRIBUTE_ID);
    // An identifier outside the nine attributes above. It is declared beside b because b.id keeps
    // its address until the loop at the end has run.
    const QZcOIdType other[] = {1, 3, 6, 1, 2, 1, 1, 5};
    auto O = b.id(other);
    QZcValue ip = b.of(QZC_VAL_OS, QZC_OS_ADDRESS);
    QZcValue sysIp = b.of(QZC_VAL_SYSID, QZC_SYSID_INET);
    QZcValue rec = b.of(QZC_VAL_REC, 0);
    struct Case {
        const char* what;
        QZcFilter* f;
        int rc;
    };
    // Item kind 0 is equality, 1 substrings, 2 at or after, 3 at or before, 5 subset. List kind 9
    // is an "and" and 10 an "or". Most attributes have one code for a wrong value kind and another
    // for a bad value of the right kind: a window given as text is 620, a window of 0 is 621. For
    // the frequency pair, 624 means outside an "and", 625 a window without its partner next to it,
    // 626 the partner without a window.
    const Case cases[] = {
        {"no filter", nullptr, 0},
        {"event type by identifier", b.item(0, Y, b.oid(4)), 0},
        {"event type by integer", b.item(0, Y, b.integer(3)), 0},
        {"event type of no arcs", b.item(0, Y, b.oid(0)), 617},
        {"event type as text", b.item(0, Y, b.text("x")), 616},
        {"class by identifier", b.item(0, C, b.oid(2)), 0},
        {"class of no arcs", b.item(0, C, b.oid(0)), 612},
        {"class as a time", b.item(0, C, b.time()), 611},
        {"instance as text", b.item(0, I, b.text("router1")), 0},
        {"instance as a record", b.item(0, I, rec), 0},
        {"instance as an address", b.item(0, I, ip), 0},
        {"instance as a system id", b.item(0, I, sysIp), 0},
        {"instance as an integer", b.item(0, I, b.integer(1)), 613},
        {"trap", b.item(0, S, b.integer(6)), 0},
        {"specific trap", b.item(0, P, b.integer(1)), 0},
        {"trap as text", b.item(0, P, b.text("6")), 618},
        {"logged time equal", b.item(0, L, b.time()), 0},
        {"event time as UTC time", b.item(0, T, b.time(QZC_UNIV_UTCTIME)), 615},
        {"event time at or after", b.item(2, T, b.time()), 0},
        {"logged time at or before", b.item(3, L, b.time()), 0},
        {"at or after another attribute", b.item(2, O, b.integer(1)), 606},
        {"at or before an event type", b.item(3, Y, b.integer(1)), 607},
        {"at or after in local form", b.item(2, b.local(4), b.text("x")), 0},
        {"equality in local form", b.item(0, b.local(4), b.integer(1)), 605},
        {"equality on another attribute", b.item(0, O, b.integer(1)), 604},
        {"presence of the event time", b.present(T), 0},
        {"presence of each of the six", b.list(9, {b.present(C), b.present(I), b.present(S), b.present(P), b.present(Y)}), 0},
        {"presence of the logged time", b.present(L), 608},
        {"presence in local form", b.present(b.local(1)), 605},
        {"substrings", b.item(1, Y, b.integer(1)), 609},
        {"subset", b.item(5, Y, b.integer(1)), 609},
        {"an item kind past the table", b.item(8, Y, b.integer(1)), 610},
        {"window 0", b.list(9, {b.item(0, W, b.integer(0)), b.item(0, E, b.integer(5))}), 621},
        {"window as text", b.list(9, {b.item(0, W, b.text("10")), b.item(0, E, b.integer(5))}), 620},
        {"events per window 0", b.list(9, {b.item(0, W, b.integer(10)), b.item(0, E, b.integer(0))}), 623},
        {"events per window as text", b.list(9, {b.item(0, W, b.integer(10)), b.item(0, E, b.text("5"))}), 622},
        {"the pair in an or", b.list(10, {b.item(0, W, b.integer(10)), b.item(0, E, b.integer(5))}), 624},
        {"events per window alone", b.item(0, E, b.integer(5)), 624},
        {"events per window alone in an and", b.list(9, {b.item(0, E, b.integer(5))}), 626},
        {"window then another attribute", b.list(9, {b.item(0, W, b.integer(10)), b.item(0, Y, b.integer(1))}), 625},
        {"window then a list", b.list(9, {b.item(0, W, b.integer(10)), b.list(9, {})}), 625},
        {"events per window then no window", b.list(9, {b.item(0, E, b.integer(5)), b.item(0, Y, b.integer(1))}), 626},
        {"17 members", b.list(9, {}, 17), 601},
        {"a negative count", b.list(10, {}, -1), 601},
        {"a not around a bad item", b.negate(b.item(0, O, b.integer(1))), 604},
        {"a filter kind past the table", b.list(12, {}), 602},
        {"the pair and more", b.list(9, {b.item(0, Y, b.integer(1)), b.item(0, W, b.integer(10)), b.item(0, E, b.integer(5)), b.item(2, T, b.time())}), 0},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the label tells
    // which entry failed. Each entry has a list of its own, so a swap made in one cannot change
    // another.
    for (const Case& c : cases) EXPECT_EQ(validate_filter(c.f), c.rc) << c.what;
}

// Validation may write to its argument: it reorders the member pointers of an "and" whose
// frequency pair is reversed. A caller must not count on the order it built.
TEST_F(Validate, APairInTheWrongOrderIsSwapped) {
    Build b;
    QZcFilter* window = b.item(0, b.id(EVENT_WINDOW_ATTRIBUTE_ID), b.integer(10));
    QZcFilter* per = b.item(0, b.id(EVENTS_PER_WINDOW_ATTRIBUTE_ID), b.integer(5));
    QZcFilter* type = b.item(0, b.id(EVENT_TYPE_ATTRIBUTE_ID), b.integer(1));
    // Starts as {type, per, window} and should end as {type, window, per}. The unrelated item in
    // front shows that the pair is found away from index 0 and that the other members keep their
    // places.
    QZcFilter* f = b.list(9, {type, per, window});
    EXPECT_EQ(validate_filter(f), 0);
    EXPECT_EQ(f->u.andor.v[0], type);
    EXPECT_EQ(f->u.andor.v[1], window);
    EXPECT_EQ(f->u.andor.v[2], per);
    // In the right order it stays, and a second run finds it valid again.
    EXPECT_EQ(validate_filter(f), 0);
    // Guards against a swap that toggles, which would undo itself on a second validation.
    EXPECT_EQ(f->u.andor.v[1], window);
    // A failed pair leaves no flag behind for the next filter.
    EXPECT_EQ(validate_filter(b.list(10, {window, per})), 624);
    // Must follow the failing call directly: a pair flag left over from the "or" would turn this
    // valid single item into an error.
    EXPECT_EQ(validate_filter(b.item(0, b.id(EVENT_TYPE_ATTRIBUTE_ID), b.integer(1))), 0);
}

TEST_F(Validate, MessagesPrintedInTheInteractiveMode) {
    Build b;
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {601, "Invalid filter tag specified in event filter.  (QZe 602)"},
        {624, "Frequency filter attribute (EVENT_WINDOW or EVENTS_PER_WINDOW)\nmust be part of an QZc_FILTER_AND "
              "filter. (QZe 624)"},
        {621, "Invalid window size value specified in frequency filter item. (QZe 621)"},
    };
    for (const Case& c : cases) EXPECT_STREQ(validate_message_text(c.number), c.text);
    // Neither 614 nor 619 is an expected result in the table of the first test, and the lookup
    // answers null for them, so a caller has to check before printing.
    EXPECT_EQ(validate_message_text(614), nullptr);
    EXPECT_EQ(validate_message_text(619), nullptr);
    // The global switches validate_filter to printing its messages. It is shared by the whole
    // process, so it is set back before the checks that follow.
    ems_state = 50;
    // Anything already buffered for the real output has to leave now, or it would land in the
    // temporary file and break the comparison.
    std::fflush(stdout);
    // mkstemp replaces the six X in place, so this must be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/validateXXXXXX";
    int fd = mkstemp(name);
    // Keeps a second descriptor on the real output, the one way back once descriptor 1 has been
    // replaced.
    int saved = dup(1);
    dup2(fd, 1);
    int rc = validate_filter(b.list(9, {}, 17));
    // Flushed while descriptor 1 is still the file. After the restore the buffered message would
    // go to the real output and the file would stay empty.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    char buf[512] = {0};
    // The writes through descriptor 1 moved the file offset that fd shares, so a plain read would
    // start at the end. pread takes its own offset 0. Reading one octet less than the size keeps
    // the final zero of buf.
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    close(fd);
    unlink(name);
    ems_state = 0;
    EXPECT_EQ(rc, 601);
    // Stops here on an empty file or a failed read, where comparing the text would add nothing.
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf), "Invalid filter tag specified in event filter.  (QZe 602)\n\t\n\t\n\n");
}

}  // namespace
