// The arc's builders: the entries each makes for scripted series of changes,
// the details index ids they carry and the arc binding of their key.
#include "notiffixture.h"

using namespace gtmtest;

namespace {

// Each test takes a builder from the notification table, sets the masks and values a model change
// would leave in it, and compares what flush() gives with a golden file. A slot of the table is
// the object's row * 4 plus the kind of notification.
constexpr int kOC = NOTIF_ARC_ROW * 4 + NOTIF_OC;
constexpr int kAVC = NOTIF_ARC_ROW * 4 + NOTIF_AVC;
constexpr int kSC = NOTIF_ARC_ROW * 4 + NOTIF_SC;
constexpr int kOD = NOTIF_ARC_ROW * 4 + NOTIF_OD;

class ArcNotif : public NotifFixture {
};

TEST_F(ArcNotif, CreationCarriesEveryFieldAndDetails) {
    // keep() leaves the name with the fixture, as this builder only refers to it; the deletion
    // builder takes its own.
    auto* oc = builder<Arc7603OC>(kOC, keep(arcVVDn(7, "A", 7, "Z", 3)));
    ASSERT_NE(nullptr, oc);
    oc->function.values.operationalState = 1;
    oc->common.values.type = 2;
    oc->common.values.label = objectText("A to Z");
    oc->details.aDetails = keep(connOfVertexDn(7, "A", 11));  // z details none: -1
    expectGolden(GTM_GOLDEN_DIR, "notif_arc_create.print", flush());
    EXPECT_EQ("", flush());
    EXPECT_EQ("", joined(reports.take()));
}

TEST_F(ArcNotif, AttributeChangesByMask) {
    struct Case {
        const char* name;
        Dn* key;
        uint32_t commonMask;
        uint32_t detailsMask;
        Dn* aDetails;
        Dn* zDetails;
    } cases[] = {
        {"label_gg", arcGGDn("1.3.6", "G1", "1.3.6", "G2", 1), COMMON_LABEL_CHANGED, 0, nullptr, nullptr},
        {"details_gv", arcGVDn("1.3.6", "G", 7, "V", 2), 0, ARC_ADETAILS_CHANGED | ARC_ZDETAILS_CHANGED,
         connOfGraphDn("1.3.6", "G", 21), arcVVDn(7, "V", 7, "W", 22)},
        // A details name that is neither a connection nor an arc gives -1.
        {"details_not_connection_vg", arcVGDn(7, "V", "1.3.6", "G", 4), COMMON_TYPE_CHANGED, ARC_ZDETAILS_CHANGED,
         nullptr, vertexDn(7, "V")},
        // A component change alone makes no arc-table entry.
        {"components_only", arcVVDn(7, "A", 7, "B", 5), 0, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keep(c.key);
        if (c.aDetails != nullptr) keep(c.aDetails);
        if (c.zDetails != nullptr) keep(c.zDetails);
        auto* b = builder<Arc7603AVC>(kAVC, c.key);
        ASSERT_NE(nullptr, b);
        b->common.mask = c.commonMask;
        // Set in each case but flagged in one only, so a builder going by the value and not the
        // mask would fail the other golden files.
        b->common.newValues.type = 3;
        if (c.commonMask & COMMON_LABEL_CHANGED) {
            // The new label stays the object's text, which a restart must leave alone; the old one
            // is handed to the builder.
            b->common.oldValues.label = text("was");
            b->common.newValues.label = objectText("is");
        }
        b->detailsMask = c.detailsMask;
        b->newDetails = {c.aDetails, c.zDetails};
        // Only components_only has both masks at 0; details_gv has commonMask 0 but a detailsMask.
        // Without this bit the case would test a builder with no change at all.
        if (c.detailsMask == 0 && c.commonMask == 0) b->mask = ARC_COMPONENT_INDEX_CHANGED;
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_arc_avc_") + c.name + ".print", flush());
        EXPECT_FALSE(attrNotifEnabled(_notifTable[kAVC]));
        reports.take();
    }
}

TEST_F(ArcNotif, StateChangeAndDeletion) {
    Dn* arc = keep(arcVVDn(7, "A", 7, "Z", 3));
    // Keyed by the fixture's name, while the deletion below gets a separate equal one: a shared
    // name would have two owners.
    auto* sc = builder<Arc7603SC>(kSC, arc);
    sc->mask = FUNCTION_OPERATIONAL_CHANGED | FUNCTION_AVAILABILITY_CHANGED;
    sc->newValues.operationalState = 1;
    // The deletion builder takes the name, a copy of it, and the details.
    auto* od = builder<Arc7603OD>(kOD, arcVVDn(7, "A", 7, "Z", 3));
    od->common.label = text("A to Z");
    od->details.zDetails = connOfVertexDn(7, "Z", 12);
    expectGolden(GTM_GOLDEN_DIR, "notif_arc_state_delete.print", flush());
    EXPECT_EQ("", flush());
}

TEST_F(ArcNotif, KeyThatIsNotAnArcGoesWithBinding12) {
    // A graph name has no arc ends to make a key from, yet the label change must still go out.
    auto* b = builder<Arc7603AVC>(kAVC, keep(graphDn("1.3.6", "G")));
    b->common.mask = COMMON_LABEL_CHANGED;
    b->common.newValues.label = objectText("l");
    expectGolden(GTM_GOLDEN_DIR, "notif_arc_badkey.print", flush());
}

}  // namespace
