// extmonpurge as a map application beside the real map program: a
// feeder's records put "lan" topology into dadi (xxmd making its objects,
// XX Map showing them), extmonpurge is started by the map from its
// registration, and the operator deletes symbols through the map's Edit
// menu by XTest alone. Each time the topology object behind the symbol is
// gone from dadi and every other one is still there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "feeder_topology.h"
#include "station/operator_input.h"
#include "station/xxmap_station.h"

namespace {

using namespace xxmapstation;

char kLan[] = "1.3.6.1.2.1.2.2.1.3.6";
const std::string kHome = "Root";
const std::string kGraph = "%P1.3.6.1.2.1.2.2.1.3.6%Planroot";
const std::string kPurgeTrace = "/usr/QZ/log/extmonpurge.trace";

// What dadi holds of the protocol's root graph, read on the process's
// graph API session (the feeder's applier keeps it open).
struct Held {
    std::vector<std::string> vertices;
    int arcs = 0, boxes = 0;
};
Held held() {
    Held h;
    for (const char* v : {"10.0.0.1", "va", "vb", "vbx"})
        if (feedertopo::hasVertex(kLan, "lanroot", v)) h.vertices.push_back(v);
    h.arcs = feedertopo::arcsIn(kLan, "lanroot");
    h.boxes = feedertopo::boxesIn(kLan, "lanroot");
    return h;
}
std::string describe(const Held& h) {
    std::string s = "vertices:";
    for (const std::string& v : h.vertices) s += " " + v;
    return s + "; arcs " + std::to_string(h.arcs) + "; boxes " + std::to_string(h.boxes);
}

class PurgeBesideMap : public XxmapStation {
protected:
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "--- extmonpurge trace\n%s--- feeder trace\n%s", qztest::readFile(kPurgeTrace).c_str(),
                         qztest::readFile(feederTracePath_).c_str());
        hands_.reset();
        applier_.close();
        XxmapStation::TearDown();
    }

    // A feeder's record applied as the feeder applies it: its result.
    int apply(const std::string& record) {
        ParsedRecord rec;
        int rc = procrec(record, rec, feederTrace_, true, nullptr);
        if (rc < 0 || rc == 999) return rc;
        return applier_.zrotcall(rec, record);
    }

    // The purge registered as the map starts it for the "lan" protocol.
    static void registerPurge() {
        qztest::writeFile("/usr/QZ/registration/C/extmonpurge_lan",
                          "Application \"LAN Topology Purge\"\n{\n    Version \"1.0\";\n"
                          "    Command -Initial -Shared \"" +
                              qztest::binPath("extmonpurge") + " -Plan -N6 -t\";\n}\n");
    }

    // The patches of that colour on the submap's drawing, its window raised;
    // smaller ones than the minimum are left out.
    std::vector<Point> patchesOn(const std::string& title, const std::string& colour, int minPixels = 100) {
        FoundWidget drawing;
        if (!hands_->submapDrawing(title, &drawing)) return {};
        XRaiseWindow(hands_->display(), drawing.shell.window);
        XSync(hands_->display(), False);
        return hands_->patches(drawing.widget, colour, minPixels);
    }
    ::testing::AssertionResult patchesEventually(const std::string& title, const std::string& colour, size_t n,
                                                 std::vector<Point>* out = nullptr, int minPixels = 100) {
        std::vector<Point> seen;
        if (qztest::eventually([&] { return (seen = patchesOn(title, colour, minPixels)).size() == n; }, 60000)) {
            if (out != nullptr) *out = seen;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << seen.size() << " " << colour << " patches on " << title << ", not "
                                             << n;
    }

    // The one red symbol of the submap clicked until the map has one
    // object selected (a single click counts only once the double-click
    // time has passed), then deleted through Edit, Delete, with OK to the
    // map's warning. A connection is a thin slanted line, which the screen
    // gives as a string of small patches: the middle one is clicked.
    ::testing::AssertionResult deleteTheRedSymbol(const std::string& title, bool connection = false) {
        const int minPixels = connection ? 1 : 100;
        std::vector<Point> at;
        const bool shown = qztest::eventually(
            [&] {
                at = patchesOn(title, "red", minPixels);
                return connection ? !at.empty() : at.size() == 1;
            },
            60000);
        if (!shown) {
            shot("no-red-symbol");
            return ::testing::AssertionFailure() << at.size() << " red patches on " << title;
        }
        std::sort(at.begin(), at.end(), [](const Point& a, const Point& b) { return a.y < b.y; });
        const Point target = at[at.size() / 2];
        std::vector<std::string> selected;
        bool one = false;
        // A second click comes only after the first has had its time, so
        // that the two never make a double click.
        for (int attempt = 0; attempt < 2 && !one; ++attempt) {
            hands_->click(target);
            one = qztest::eventually([&] { return (selected = probe("selected")).size() == 1; }, 30000);
        }
        if (!one) return ::testing::AssertionFailure() << selected.size() << " objects selected";
        if (!hands_->chooseMenu(title, {menuEntryName("Edit"), menuItemName("Delete")}))
            return ::testing::AssertionFailure() << "no Edit, Delete";
        if (!hands_->answerOkWhenShown("WARNING")) return ::testing::AssertionFailure() << "no warning to answer";
        return patchesEventually(title, "red", 0, nullptr, minPixels);
    }

    // The protocol's fields on the object, as its feeder's agent gives them.
    void markLan(QZwObjectId id, const char* address, const char* name) {
        ASSERT_GT(static_cast<int>(id), 0) << qztest::readFile(feederTracePath_);
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, QZwDbFieldNameToFieldId("islan"), 1));
        if (address) {
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, QZwDbFieldNameToFieldId("lan Address"), address));
        }
        if (name) {
            ASSERT_EQ(0, QZwDbSetFieldStringValue(id, QZwDbFieldNameToFieldId("lan Name"), name));
        }
    }

    void shot(const std::string& name) {
        EXPECT_TRUE(
            qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/extmonpurge-map-" + name + ".png"));
    }

    std::unique_ptr<OperatorInput> hands_;
    std::string feederTracePath_ = qztest::makeTempDir("purgemap") + "/OMlan1.atrace";
    OmTrace feederTrace_{"OMlan1", feederTracePath_};
    OmFields fields_{feederTrace_};
    TopologyApplier applier_{feederTrace_, fields_};
};

TEST_F(PurgeBesideMap, SymbolsTheOperatorDeletesTakeTheirTopologyObjects) {
    for (const char* f : {"islan", "lan Address", "lan Name"})
        ASSERT_NE(0u, QZwDbCreateField(f, strcmp(f, "islan") == 0 ? qzwBooleanField : qzwStringField, 0)) << f;
    feederTrace_.setErrorStream(nullptr);
    ASSERT_EQ(0, apply("%S01%P0%P1%P1%E"));
    ASSERT_EQ(0, apply("%S04%P5%E"));
    // A star, so that the symbols are placed on the drawing. The vertex to
    // go first is the one red symbol; the others green.
    ASSERT_GT(apply("%S10" + kGraph + "%P5%P0%P0%P0%P0%E"), 0);
    const QZwObjectId addressed = apply("%S16" + kGraph + "%P6%P10.0.0.1%P0%Pfirst%P0%P2%E");
    ASSERT_NO_FATAL_FAILURE(markLan(addressed, "10.0.0.1", nullptr));
    for (const char* v : {"va", "vb", "vbx"})
        ASSERT_NO_FATAL_FAILURE(markLan(apply("%S16" + kGraph + "%P6%P" + v + "%P0%P0%P0%P1%E"), v, nullptr));

    registerPurge();
    ASSERT_NO_FATAL_FAILURE(openMap());
    ASSERT_TRUE(fileEventually(kPurgeTrace, ": connected to QZw\n")) << qztest::readFile(kPurgeTrace);
    hands_.reset(new OperatorInput(xvfb_.display()));
    ASSERT_TRUE(hands_->ok());
    hands_->ignoreShell("COPYRIGHT INFORMATION");
    // The protocol's root graph, the one symbol of the root submap, in
    // whatever colour its members give it.
    std::vector<Point> graph;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            graph.clear();
            for (const char* colour : {"green", "yellow", "red"})
                for (const Point& p : patchesOn(kHome, colour)) graph.push_back(p);
            return graph.size() == 1;
        },
        60000))
        << graph.size() << " symbols on " << kHome;
    shot("root");
    hands_->click(graph[0], 1, 2);
    ASSERT_TRUE(qztest::eventually(
        [&] {
            RemoteShell main;
            return hands_->mainWindow("lanroot", &main);
        },
        60000))
        << describeShells(hands_->shells(), {});
    shot("lanroot");

    // The map runs it by the path its registration names, and the trace
    // names it so.
    const std::string me = qztest::binPath("extmonpurge");
    struct Step {
        const char* what;
        std::function<void()> makeRed;  // the topology that shows the one red symbol
        std::vector<std::string> vertices;
        int arcs, boxes;
        std::string traced;
        bool connection;
    } steps[] = {
        {"a vertex by its address", [] {}, {"va", "vb", "vbx"}, 0, 0,
         "Deleting vertex (10.0.0.1)\n" + me + ": vertex deleted\n", false},
        {"an arc",
         [&] {
             const QZwObjectId arc = apply("%S15" + kGraph + "%P7%P6%Pva%P6%Pvb%P1%P0%P0%P0%P2%E");
             markLan(arc, nullptr, nullptr);
         },
         {"va", "vb", "vbx"}, 0, 0, ") deleted\n", true},
        {"a box with its v vertex",
         [&] {
             const QZwObjectId box = apply("%S12" + kGraph + "%P1.3.6.1.2.1.2.2.1.3.6%Pbx%P5%P0%P0%P0%P0%E");
             markLan(box, nullptr, "bx");
             ASSERT_GT(static_cast<int>(apply("%S13%P1.3.6.1.2.1.2.2.1.3.6%Pbx%P6%Pinbx%P0%P0%P0%P2%E")), 0);
         },
         {"va", "vb"}, 0, 0,
         "Deleting graph (bx)\nDeleting vertex (vbx)\n" + me + ": vertex deleted\n" + me + ": graph deleted\n", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_NO_FATAL_FAILURE(s.makeRed());
        const size_t tracedBefore = qztest::readFile(kPurgeTrace).size();
        ASSERT_TRUE(deleteTheRedSymbol("lanroot", s.connection));
        Held now;
        EXPECT_TRUE(qztest::eventually(
            [&] {
                now = held();
                return now.vertices == s.vertices && now.arcs == s.arcs && now.boxes == s.boxes;
            },
            60000))
            << describe(now);
        EXPECT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(kPurgeTrace).find(s.traced, tracedBefore) != std::string::npos; }, 60000))
            << qztest::readFile(kPurgeTrace).substr(tracedBefore);
    }
    // Still beside the map for the next deletion.
    EXPECT_EQ(std::string::npos, qztest::readFile(kPurgeTrace).find(": program terminating\n"))
        << qztest::readFile(kPurgeTrace);
}

}  // namespace
