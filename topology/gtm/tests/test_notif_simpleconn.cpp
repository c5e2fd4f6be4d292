// The simple connection's builders: the entries each makes for scripted
// series of changes, the partner fields they carry and the binding of their
// key.
#include "notiffixture.h"

using namespace gtmtest;

namespace {

// Asks for a builder by slot and connection name, sets masks and values as a change would, then
// flushes and compares the print with a golden file. The flush at the end of each case also frees
// the slot, so the next case starts with no builder in use. Names passed through keep() belong to
// the fixture, while the deletion builder gets a name of its own.
constexpr int kOC = NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_OC;
constexpr int kAVC = NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_AVC;
constexpr int kSC = NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_SC;
constexpr int kOD = NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_OD;

class SimpleConnNotif : public NotifFixture {
};

TEST_F(SimpleConnNotif, CreationWithAndWithoutPartner) {
    struct Case {
        const char* name;
        Dn* key;
        Dn* partner;
    } cases[] = {
        {"vertex_partner_graph", connOfVertexDn(7, "V", 1), graphDn("1.3.6", "G")},
        {"graph_partner_vertex", connOfGraphDn("1.3.6", "G", 2), vertexDn(7, "W")},
        // No partner yet: the partner fields stay invalid.
        {"no_partner", connOfVertexDn(7, "V", 3), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key is kept before the builder is asked for, as the creation builder is only linked
        // to it and does not take it over.
        keep(c.key);
        if (c.partner != nullptr) keep(c.partner);
        auto* oc = builder<SimpleConnection7603OC>(kOC, c.key);
        ASSERT_NE(nullptr, oc);
        oc->common.values.type = 2;
        oc->common.values.label = objectText("link");
        oc->function.values.operationalState = 1;
        oc->partner = c.partner;
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_conn_create_") + c.name + ".print", flush());
        // The slot must be unlinked after the flush, or the next case's name would find it still
        // in use.
        EXPECT_FALSE(attrNotifEnabled(_notifTable[kOC]));
        // Drains the reports unread, so this test checks nothing about them.
        reports.take();
    }
}

TEST_F(SimpleConnNotif, AttributeChangesByMask) {
    struct Case {
        const char* name;
        uint32_t commonMask;
        uint32_t mask;
        Dn* newPartner;
    } cases[] = {
        {"label_icon", COMMON_LABEL_CHANGED | COMMON_ICON_CHANGED, 0, nullptr},
        {"new_partner", 0, CONN_PARTNER_CHANGED, vertexDn(7, "W")},
        // The partner let go: an empty vertex end, all three fields valid.
        {"partner_gone", 0, CONN_PARTNER_CHANGED, nullptr},
        // An underlying-connection change alone makes no connection entry.
        {"underlying_only", 0, CONN_UNDERLYING_INDEX_CHANGED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.newPartner != nullptr) keep(c.newPartner);
        auto* b = builder<SimpleConnection7603AVC>(kAVC, keep(connOfVertexDn(7, "V", 4)));
        ASSERT_NE(nullptr, b);
        // The common part and the connection each have their own mask, so a case can change one
        // and leave the other at zero.
        b->common.mask = c.commonMask;
        if (c.commonMask & COMMON_LABEL_CHANGED) {
            b->common.oldValues.label = text("was");
            b->common.newValues.label = objectText("is");
        }
        if (c.commonMask & COMMON_ICON_CHANGED) {
            b->common.oldValues.icon = text("a.icon");
            b->common.newValues.icon = objectText("b.icon");
        }
        b->mask = c.mask;
        // A null partner means "let go" only together with CONN_PARTNER_CHANGED. In the label_icon
        // case the same null goes with a zero mask.
        b->newPartner = c.newPartner;
        expectGolden(GTM_GOLDEN_DIR, std::string("notif_conn_avc_") + c.name + ".print", flush());
        EXPECT_FALSE(attrNotifEnabled(_notifTable[kAVC]));
    }
}

TEST_F(SimpleConnNotif, StateChangeAndDeletion) {
    auto* sc = builder<SimpleConnection7603SC>(kSC, keep(connOfGraphDn("1.3.6", "G", 9)));
    // Two bits are set but only the unknown status gets a value, so the alarm goes out as the
    // builder holds it.
    sc->mask = FUNCTION_ALARM_CHANGED | FUNCTION_UNKNOWN_CHANGED;
    sc->newValues.unknownStatus = 1;
    // The deletion builder takes its name.
    auto* od = builder<SimpleConn7603OD>(kOD, connOfGraphDn("1.3.6", "G", 9));
    // This builder's name equals the state change's but is a separate object. Sharing one would
    // leave both the fixture and the builder owning it.
    od->common.label = text("gone");
    expectGolden(GTM_GOLDEN_DIR, "notif_conn_state_delete.print", flush());
    // A second flush that prints nothing shows that the first left neither builder behind.
    EXPECT_EQ("", flush());
    EXPECT_EQ("", joined(reports.take()));
}

}  // namespace
