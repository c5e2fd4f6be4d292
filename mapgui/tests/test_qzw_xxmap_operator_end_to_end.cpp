// XX Map under the operator's hands: the real map program shows what the
// manager holds through XX Map, and the operator works on it with the
// pointer and the keyboard alone (XTest): opens submaps, reads the status
// colours, deletes symbols and objects, acknowledges, saves the map under
// another name, deletes a map and changes XX Map's configuration in the
// map's dialog. What XX Map keeps is read back from the map (the listing
// probe) and from the object database.
#include "station/xxmap_station.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <memory>

#include "station/operator_input.h"

namespace {

using namespace qzwstation;
using namespace qzwstation::xxmapstation;

const std::string kHome = "Root";

class XxmapOperator : public XxmapStation {
protected:
    void TearDown() override {
        hands_.reset();
        XxmapStation::TearDown();
    }

    // The map open with the operator at the display.
    void sitDown() {
        ASSERT_NO_FATAL_FAILURE(openMap());
        hands_.reset(new OperatorInput(xvfb_.display()));
        ASSERT_TRUE(hands_->ok());
        hands_->ignoreShell("COPYRIGHT INFORMATION");
    }

    // The patches of that colour on the drawing of the submap window.
    std::vector<Point> patchesOn(const std::string& title, const std::string& colour) {
        FoundWidget drawing;
        if (!hands_->submapDrawing(title, &drawing)) return {};
        XRaiseWindow(hands_->display(), drawing.shell.window);
        XSync(hands_->display(), False);
        return hands_->patches(drawing.widget, colour);
    }

    // Waits until the submap window shows that many patches of the colour.
    ::testing::AssertionResult patchesEventually(const std::string& title, const std::string& colour, size_t n,
                                                 std::vector<Point>* out = nullptr) {
        std::vector<Point> seen;
        if (qztest::eventually([&] { return (seen = patchesOn(title, colour)).size() == n; }, 30000)) {
            if (out != nullptr) *out = seen;
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << seen.size() << " " << colour << " patches on " << title << ", not "
                                             << n;
    }

    // A double click on the symbol opens its child submap in the main
    // window.
    ::testing::AssertionResult openSubmap(Point symbol, const std::string& title) {
        hands_->click(symbol, 1, 2);
        if (!qztest::eventually(
                [&] {
                    RemoteShell main;
                    return hands_->mainWindow(title, &main);
                },
                30000))
            return ::testing::AssertionFailure() << "no submap " << title << "\n" << describeShells(hands_->shells(), {});
        return ::testing::AssertionSuccess();
    }

    // The status the probe reads of XX Map's symbol of that path.
    std::string statusOf(const std::string& path) {
        const std::string prefix = "symbol " + path + " ";
        for (const std::string& l : shown())
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(l.find(" status=") + 8);
        return "";
    }

    void shot(const std::string& name) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/xxmap-operator-" + name + ".png"));
    }

    std::unique_ptr<OperatorInput> hands_;
};

// A graph of two vertices: the operator opens its submap; one vertex the
// manager sets down turns red on the screen and back up green again, the
// other stays green throughout.
TEST_F(XxmapOperator, AVertexSetDownTurnsRedAndBackUpGreen) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        for (const char* v : {"alpha", "beta"}) {
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, const_cast<char*>(v), nullptr,
                                    const_cast<char*>(v), nullptr, STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        }
    });
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("submap /Net layout=4 bg="));
    std::vector<Point> home;
    ASSERT_TRUE(patchesEventually(kHome, "green", 1, &home));
    ASSERT_TRUE(openSubmap(home[0], "Net"));
    ASSERT_TRUE(patchesEventually("Net", "green", 2));
    shot("net-up");
    // The map's statuses: 2 normal, 4 critical.
    EXPECT_EQ("2", statusOf("/Net/alpha"));

    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_CRITICAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    std::vector<Point> red;
    EXPECT_TRUE(patchesEventually("Net", "red", 1, &red));
    EXPECT_TRUE(patchesEventually("Net", "green", 1));
    shot("net-alpha-down");
    EXPECT_EQ("4", statusOf("/Net/alpha"));
    EXPECT_EQ("2", statusOf("/Net/beta"));

    changeTopology([] {
        vadoChangeVertexStatus(kEthernet, "alpha", STATUS_NORMAL);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    EXPECT_TRUE(patchesEventually("Net", "red", 0));
    EXPECT_TRUE(patchesEventually("Net", "green", 2));
    EXPECT_EQ("2", statusOf("/Net/alpha"));
}

}  // namespace
