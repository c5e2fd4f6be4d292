// Status filters and the compound status of a submap under the map's three
// schemes, with and without Unreachable kept from spreading.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "SubmapModel.h"

using namespace submaptest;

namespace {

class SubmapStatus : public SubmapTest {
protected:
    // The environment belongs to the process and outlives the test, so the variable is removed
    // here, which also covers a test body that ends early on a failed assertion.
    void TearDown() override {
        unsetenv("QZW_NO_UNREACHABLE_PROPAGATION");
        SubmapTest::TearDown();
    }

    // The icons share one object and differ just in status, so the compound status depends on the
    // list passed in.
    Submap* withStatuses(std::initializer_list<unsigned> statuses) {
        Submap* s = m.submap("counted");
        MapObject* o = m.object(++nextObject);
        for (unsigned st : statuses) m.icon(s, o, st);
        return s;
    }
    // Ids handed out from here start at 101, clear of the ids 90 to 93 that tests below pick by
    // hand.
    int nextObject = 100;
};

enum : unsigned { N = statusNormal, M = statusMarginal, C = statusCritical, U = statusUnknown, X = statusUnmanaged,
                  A = statusAcknowledged, U1 = statusUser1, U2 = statusUser2, R = statusUnreachable };

TEST_F(SubmapStatus, CompoundStatusUnderTheThreeSchemes) {
    struct Case {
        std::vector<unsigned> symbols;
        int scheme;
        bool noUnreachable;
        int marginal, critical;
        int expected;
    } cases[] = {
        {{N, N, N, C}, 1, false, 20, 50, M},
        {{N, N, N, C}, 2, false, 20, 50, C},
        {{N, N, N, C}, 3, false, 20, 50, M},  // 25 percent
        {{R, R}, 1, false, 20, 50, R},
        {{R, R}, 2, true, 20, 50, R},
        {{R, R}, 3, true, 20, 50, R},
        {{N, N, R}, 1, false, 20, 50, M},
        {{N, N, R}, 1, true, 20, 50, N},
        {{N, N, R}, 2, false, 20, 50, M},
        {{N, N, R}, 2, true, 20, 50, N},
        {{A, R}, 1, false, 20, 50, R},
        {{A, R}, 2, false, 20, 50, R},
        {{A, R}, 3, false, 20, 50, R},
        {{A}, 1, false, 20, 50, N},
        {{U2}, 1, false, 20, 50, C},
        {{U2}, 2, false, 20, 50, C},
        {{U1}, 1, false, 20, 50, U1},
        {{}, 1, false, 20, 50, U},
        {{}, 2, false, 20, 50, U},
        {{}, 3, false, 20, 50, U},
        {{X, U}, 1, false, 20, 50, U},
        {{X, U}, 2, false, 20, 50, U},
        {{X, U}, 3, false, 20, 0, C},  // a threshold of 0 is reached by nothing at all
        {{N, M}, 3, false, 20, 60, M},
        {{C, C, N}, 3, false, 20, 60, C},
    };
    // Scheme 3 works with percentages. One Critical of four is 25 percent, which reaches 20 but
    // not 50 and gives Marginal; two of three is about 67 percent, which reaches 60 and gives
    // Critical. Scheme 2 already gives Critical for one Critical among Normals, where scheme 1
    // gives Marginal. Keeping Unreachable from spreading turns two Normals and one Unreachable
    // from Marginal to Normal, but symbols that are all Unreachable still give Unreachable.
    for (const Case& k : cases) {
        // The map is shared by the cases, so scheme, both thresholds and the variable are set
        // afresh for each one.
        m.map->record_->compoundScheme = k.scheme;
        m.map->record_->marginalThreshold = k.marginal;
        m.map->record_->criticalThreshold = k.critical;
        if (k.noUnreachable)
            setenv("QZW_NO_UNREACHABLE_PROPAGATION", "", 1);
        else
            unsetenv("QZW_NO_UNREACHABLE_PROPAGATION");
        // A new submap per case keeps the symbols of earlier cases out of the count.
        Submap* s = m.submap("counted");
        MapObject* o = m.object(++nextObject);
        for (unsigned st : k.symbols) m.icon(s, o, st);
        std::string which = "scheme " + std::to_string(k.scheme) + (k.noUnreachable ? " without propagation" : "") +
                            ", " + std::to_string(k.symbols.size()) + " symbols, first " +
                            (k.symbols.empty() ? std::string("-") : std::to_string(k.symbols[0]));
        EXPECT_EQ(s->compoundStatus(), k.expected) << which;
    }
    // A scheme outside the three gives Unknown, even though the one symbol is Critical.
    m.map->record_->compoundScheme = 7;
    EXPECT_EQ(withStatuses({C})->compoundStatus(), U);
}

TEST_F(SubmapStatus, HiddenSymbolsAndMetaConnectionEndsDoNotCount) {
    Submap* s = withStatuses({N, N});
    MapObject* o = m.object(90);
    IconSymbol* critical = m.icon(s, o, C);
    // Two Normals and a Critical give Marginal here. Once the Critical icon is hidden just the
    // Normals are left, and the result falls back to Normal.
    EXPECT_EQ(s->compoundStatus(), M);
    critical->hide();
    EXPECT_EQ(s->compoundStatus(), N);

    // On a meta-connection submap the end shadows stand for symbols elsewhere.
    Submap* meta = m.submap("meta");
    meta->record_->policy = policyMetaConn;
    IconSymbol* end1 = m.icon(meta, o, C);
    IconSymbol* end2 = m.icon(meta, o, C);
    m.conn(meta, o, end1, end2, N);
    // Both ends are Critical, so Normal can come only from the connection between them.
    EXPECT_EQ(meta->compoundStatus(), N);
}

TEST_F(SubmapStatus, AFilterStoresItsBitAndHidesItsIconsInOneBatch) {
    Submap* s = m.submap("filtered");
    MapObject* o = m.object(91);
    IconSymbol* c1 = m.icon(s, o, C);
    IconSymbol* c2 = m.icon(s, o, C);
    IconSymbol* n = m.icon(s, o, N);
    ConnSymbol* line = m.conn(s, o, c1, n, C);
    m.window(s);
    EXPECT_TRUE(s->isCriticalShown());

    ASSERT_EQ(s->showCritical(false, true), 0);
    EXPECT_FALSE(s->isCriticalShown());
    // The bit is looked up in the stored record, so a change made just in memory would fail here.
    EXPECT_TRUE(stored(s->submapId())->state & submapHideCritical);
    EXPECT_TRUE(c1->isHidden());
    EXPECT_TRUE(c2->isHidden());
    EXPECT_FALSE(n->isHidden());
    EXPECT_FALSE(line->isHidden());  // filters never hide connections
    // Two calls match the two Critical icons; neither the Normal icon nor the Critical connection
    // got one.
    EXPECT_EQ(qzfake::callsTo("IconSymbol::hide").size(), 2u);
    ASSERT_FALSE(qzfake::callsTo("SubmapWin::updateTitle").empty());
    // The filter closes the batch it opened, so later changes to the map are not held back.
    EXPECT_FALSE(m.map->isBatchMode());

    size_t titles = qzfake::callsTo("SubmapWin::updateTitle").size();
    // Asking for the state that already holds succeeds but does no work: no further hide call and
    // no new title, which is why the earlier counts are compared.
    EXPECT_EQ(s->showCritical(false, true), 0);
    EXPECT_EQ(qzfake::callsTo("IconSymbol::hide").size(), 2u);
    EXPECT_EQ(qzfake::callsTo("SubmapWin::updateTitle").size(), titles);

    ASSERT_EQ(s->showCritical(true, true), 0);
    EXPECT_FALSE(c1->isHidden());
    EXPECT_FALSE(stored(s->submapId())->state & submapHideCritical);

    // On a read-only map only the stored bit changes.
    m.map->record_->state |= mapReadOnly;
    // The call still succeeds on a read-only map and the filter reads as off, while the Normal
    // icon stays visible.
    EXPECT_EQ(s->showNormal(false, false), 0);
    EXPECT_FALSE(s->isNormalShown());
    EXPECT_FALSE(n->isHidden());
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

TEST_F(SubmapStatus, InABatchTenChangesPropagateOnce) {
    MapObject* parent = m.object(92);
    Submap* s = m.submap("child", parent);
    m.icon(s, m.object(93), C);
    // Clearing drops the calls logged while the submap and its icon were set up, so the counts
    // below cover the batch alone. The model is installed again after the clear.
    qzfake::clear();
    m.install();
    m.map->beginBatchMode(1);
    // Inside the batch a call just marks the submap as pending, so nothing has reached the parent
    // object yet. Ending the batch sends one propagation for the ten requests and clears the mark.
    for (int i = 0; i < 10; ++i) s->propagateStatus();
    EXPECT_TRUE(s->isStatusPending());
    EXPECT_TRUE(qzfake::callsTo("MapObject::propagateCompoundStatus").empty());
    m.map->endBatchMode(1);
    EXPECT_EQ(qzfake::callsTo("MapObject::propagateCompoundStatus").size(), 1u);
    EXPECT_FALSE(s->isStatusPending());
}

}  // namespace
