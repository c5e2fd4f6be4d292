// XX Map under the operator's hands: the real map program shows what the
// manager holds through XX Map, and the operator works on it with the
// pointer and the keyboard alone (XTest): opens submaps, reads the status
// colours, deletes symbols and objects, acknowledges, saves the map under
// another name, deletes a map and changes XX Map's configuration in the
// map's dialog. What XX Map keeps is read back from the map (the listing
// probe) and from the object database.
#include "station/xxmap_station.h"

#include <unistd.h>

#include <memory>

#include "station/operator_input.h"

namespace {

using namespace xxmapstation;

const std::string kHome = "Root";

bool hasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
}

class XxmapOperator : public XxmapStation {
protected:
    // The manager's root graph "Net" (star layout) with these vertices of
    // these statuses, labelled with their names.
    static void netWith(const std::vector<std::pair<const char*, vadoStatusType>>& vertices) {
        changeTopology([&] {
            vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            for (const auto& [name, status] : vertices) {
                vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, name, nullptr, name, nullptr,
                                        status);
                EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
            }
        });
    }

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

    // The manager sets the vertex's status.
    static void setStatus(const char* name, vadoStatusType status) {
        changeTopology([&] {
            vadoChangeVertexStatus(kEthernet, name, status);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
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

    // A click on the symbol of that object, until the map has it selected:
    // the map takes a single click only once its double-click time has
    // passed without a second, and a menu chosen before then acts on no
    // selection.
    ::testing::AssertionResult select(Point symbol, const std::string& name) {
        hands_->click(symbol);
        const std::vector<std::string> want = {"selected " + name};
        std::vector<std::string> last;
        if (qztest::eventually([&] { return (last = probe("selected")) == want; }, 30000))
            return ::testing::AssertionSuccess();
        std::string all;
        for (const std::string& l : last) all += l + "\n";
        return ::testing::AssertionFailure() << name << " not selected; the map has:\n" << all;
    }

    // The one graph on the root submap, in whatever status colour its
    // members give it, opened.
    ::testing::AssertionResult openGraph(const std::string& title) {
        std::vector<Point> all;
        qztest::eventually(
            [&] {
                all.clear();
                for (const char* colour : {"green", "yellow", "red"})
                    for (const Point& p : patchesOn(kHome, colour)) all.push_back(p);
                return all.size() == 1;
            },
            30000);
        if (all.size() != 1) return ::testing::AssertionFailure() << all.size() << " symbols on " << kHome;
        return openSubmap(all[0], title);
    }

    // Through File, Map Description: XX Map's configuration for this map
    // opened, the values typed and verified, OK there and in the map's
    // description. What XX Map answered the verification, empty when the
    // dialog did not take the values.
    std::string configure(bool perProtocol, int trigger, int timeOutSeconds) {
        OperatorInput& h = *hands_;
        if (!h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("Map Description...")})) return "";
        FoundWidget list;
        if (!h.find("Map Description", {}, "conf_app_list", &list)) return "";
        // XX Map is the one application with a configuration.
        h.click({list.widget.x + list.widget.width / 2, list.widget.y + 8});
        if (!h.clickWidget("Map Description", {}, "conf_map")) return "";
        const std::vector<FoundWidget> numbers = h.findAll("Configuration", {}, "integerText");
        if (numbers.size() != 2) return "";
        if (!h.clickWidget("Configuration", {}, perProtocol ? "true" : "false") ||
            !h.typeInto(numbers[0], std::to_string(trigger)) || !h.typeInto(numbers[1], std::to_string(timeOutSeconds)) ||
            !h.clickWidget("Configuration", {"pane", "buttons"}, "verify"))
            return "";
        FoundWidget messages;
        std::string said;
        if (!h.find("Configuration", {}, "messages", &messages) ||
            !qztest::eventually([&] { return h.readText(messages, &said) && !said.empty(); }, 30000))
            return "";
        shot("configuration-verified");
        if (!h.clickWidget("Configuration", {"pane", "buttons"}, "ok") ||
            !qztest::eventually([&] { return !windowShown("Configuration"); }, 30000) ||
            !h.clickWidget("Map Description", {"pane", "buttons"}, "ok") ||
            !qztest::eventually([&] { return !windowShown("Map Description"); }, 30000))
            return "";
        return said;
    }

    // Whether a shell of that title is on the screen.
    bool windowShown(const std::string& title) {
        const std::vector<std::string> titles = viewableTitles(xvfb_.display());
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }

    // The status the probe reads of XX Map's symbol of that path.
    std::string statusOf(const std::string& path) {
        const std::string prefix = "symbol " + path + " ";
        for (const std::string& l : shown())
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(l.find(" status=") + 8);
        return "";
    }

    // The integers of an object's list field; none when it is unset.
    static std::vector<int> listField(QZwObjectId obj, QZwFieldId field) {
        std::vector<int> out;
        if (QZwFieldValue* v = QZwDbGetFieldValue(obj, field)) {
            for (int i = 0; v->is_list && i < v->un.list_val->count; ++i) out.push_back(v->un.list_val->list[i].un.int_val);
            QZwDbFreeFieldValue(v);
        }
        return out;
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
    netWith({{"alpha", STATUS_NORMAL}, {"beta", STATUS_NORMAL}});
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("submap /Net layout=4 bg="));
    ASSERT_TRUE(openGraph("Net"));
    ASSERT_TRUE(patchesEventually("Net", "green", 2));
    shot("net-up");
    // The map's statuses: 2 normal, 4 critical.
    EXPECT_EQ("2", statusOf("/Net/alpha"));

    setStatus("alpha", STATUS_CRITICAL);
    EXPECT_TRUE(patchesEventually("Net", "red", 1));
    EXPECT_TRUE(patchesEventually("Net", "green", 1));
    shot("net-alpha-down");
    EXPECT_EQ("4", statusOf("/Net/alpha"));
    EXPECT_EQ("2", statusOf("/Net/beta"));

    setStatus("alpha", STATUS_NORMAL);
    EXPECT_TRUE(patchesEventually("Net", "red", 0));
    EXPECT_TRUE(patchesEventually("Net", "green", 2));
    EXPECT_EQ("2", statusOf("/Net/alpha"));
}

// Two vertices of a graph, one of them already gone from the manager
// (xxmd marks such an object "XXMAP isDeleted" while a map shows it): the
// operator deletes each symbol through the Edit menu. The symbol leaves the
// object's symbol-list field for the map; the object the manager still
// knows stays in the object database, the marked one goes with its symbol.
TEST_F(XxmapOperator, DeletedSymbolsLeaveTheirFieldsAndMarkedObjectsGo) {
    // Told apart on the screen by their colours.
    netWith({{"alpha", STATUS_NORMAL}, {"beta", STATUS_CRITICAL}});
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/beta type=Cards:Generic status=4"));
    ASSERT_TRUE(openGraph("Net"));
    ASSERT_TRUE(patchesEventually("Net", "green", 1));
    ASSERT_TRUE(patchesEventually("Net", "red", 1));
    const QZwFieldId symbols = QZwDbFieldNameToFieldId("default ethernet-csmacd Symbol List");
    ASSERT_NE(0u, symbols);
    const QZwObjectId beta = QZwDbSelectionNameToObjectId("beta");
    ASSERT_NE(0u, beta);
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(beta, QZwDbFieldNameToFieldId("XXMAP isDeleted"), 1));

    struct Case {
        const char* name;
        const char* colour;
        const char* item;
        bool objectStays;
    } cases[] = {
        {"alpha", "green", "Delete", true},
        {"beta", "red", "Delete From All Submaps", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QZwObjectId obj = QZwDbSelectionNameToObjectId(c.name);
        ASSERT_NE(0u, obj);
        ASSERT_EQ(1u, listField(obj, symbols).size());
        std::vector<Point> at;
        ASSERT_TRUE(patchesEventually("Net", c.colour, 1, &at));
        ASSERT_TRUE(select(at[0], c.name));
        ASSERT_TRUE(hands_->chooseMenu("Net", {menuEntryName("Edit"), menuItemName(c.item)}));
        // Asked first: OK.
        ASSERT_TRUE(hands_->answerOkWhenShown("WARNING"));
        EXPECT_TRUE(qztest::eventually(
            [&] { return !hasPrefix(shown(), std::string("symbol /Net/") + c.name + " "); }, 30000));
        EXPECT_TRUE(patchesEventually("Net", c.colour, 0));
        if (c.objectStays) {
            EXPECT_TRUE(qztest::eventually([&] { return listField(obj, symbols).empty(); }, 30000));
            EXPECT_EQ(obj, QZwDbSelectionNameToObjectId(c.name));
        } else {
            EXPECT_TRUE(qztest::eventually([&] { return QZwDbSelectionNameToObjectId(c.name) == 0; }, 30000));
        }
    }
}

// XX Map registered to send each icon at once, else after an hour: the
// operator sets the queue's length in the map's description, twice, and
// XX Map takes the values as valid each time. At 50, a vertex the manager
// adds stays off the map while a later status change arrives; at 2, the
// next one sends both.
TEST_F(XxmapOperator, FlushSettingsChangedInTheMapsDialogAreInForce) {
    std::string reg = qztest::readFile("/usr/QZ/registration/C/xxmap");
    for (const auto& [field, value] : {std::make_pair("Trigger", "1"), std::make_pair("TimeOut", "3600")}) {
        const std::string entry = std::string("Field \"XXMAP Flush ") + field + "\"\n        {\n            DefaultValue ";
        const size_t at = reg.find(entry);
        ASSERT_NE(std::string::npos, at) << reg;
        const size_t from = at + entry.size();
        reg.replace(from, reg.find(';', from) - from, value);
    }
    qztest::writeFile("/usr/QZ/registration/C/xxmap", reg);
    netWith({{"alpha", STATUS_NORMAL}});
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=2"));

    const auto add = [&](const char* name) {
        changeTopology([&] {
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, const_cast<char*>(name), nullptr,
                                    const_cast<char*>(name), nullptr, STATUS_NORMAL);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        });
    };
    std::string said = configure(false, 50, 3600);
    EXPECT_TRUE(contains(said, "The values that you entered are valid.")) << said;
    add("v1");
    // Statuses are set on the map at once: once this one shows, XX Map has
    // read the creation before it, which the registered length would have
    // sent.
    setStatus("alpha", STATUS_CRITICAL);
    ASSERT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=4"));
    EXPECT_FALSE(hasPrefix(shown(), "symbol /Net/v1 "));

    said = configure(false, 2, 3600);
    EXPECT_TRUE(contains(said, "The values that you entered are valid.")) << said;
    add("v2");
    for (const char* v : {"v1", "v2"})
        EXPECT_TRUE(showsEventually(std::string("symbol /Net/") + v + " type=Cards:Generic status=2")) << v;
}

// A box of two vertices, one of them down, with box statuses kept per
// protocol (set by the operator in the map's description): the box shows
// the worst of its members. The operator acknowledges the member that is
// down in the box's submap, and the box takes the status of what that
// submap still shows; unacknowledged, the member is down again.
TEST_F(XxmapOperator, AnAcknowledgedMembersBoxTakesItsStatusFromTheSubmap) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kBox), "rack", STAR_LAYOUT, nullptr,
                             nullptr, "rack", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        for (const auto& [name, status] : {std::make_pair("beta", STATUS_CRITICAL), std::make_pair("gamma", STATUS_NORMAL)}) {
            vadoCreateVertexInBox(const_cast<char*>(kBox), "rack", kEthernet, const_cast<char*>(name), nullptr,
                                  const_cast<char*>(name), nullptr, status);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        }
    });
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/rack/gamma type=Cards:Generic status=2"));
    const std::string said = configure(true, 50, 1);
    EXPECT_TRUE(contains(said, "The values that you entered are valid.")) << said;
    EXPECT_TRUE(showsEventually("symbol /Net/rack type=Computer:Generic status=4"));
    ASSERT_TRUE(openGraph("Net"));
    std::vector<Point> box;
    ASSERT_TRUE(patchesEventually("Net", "red", 1, &box));
    ASSERT_TRUE(openSubmap(box[0], "rack"));
    std::vector<Point> down;
    ASSERT_TRUE(patchesEventually("rack", "red", 1, &down));
    ASSERT_TRUE(select(down[0], "beta"));
    ASSERT_TRUE(hands_->chooseMenu("rack", {menuEntryName("Objects"), menuItemName("Acknowledge")}));
    shot("acknowledged");
    EXPECT_TRUE(patchesEventually("rack", "red", 0));
    EXPECT_TRUE(showsEventually("symbol /Net/rack type=Computer:Generic status=2"));
    // Unacknowledged, the member shows the manager's status again.
    ASSERT_TRUE(select(down[0], "beta"));
    ASSERT_TRUE(hands_->chooseMenu("rack", {menuEntryName("Objects"), menuItemName("Unacknowledge")}));
    EXPECT_TRUE(patchesEventually("rack", "red", 1));
    EXPECT_TRUE(showsEventually("symbol /Net/rack/beta type=Cards:Generic status=4"));
}

// The operator saves the open map under another name: each object XX Map
// shows gets the new map's symbol-list field, a copy of the open map's.
// Then the operator deletes the copy from the list of maps: its fields go,
// the open map's stay.
TEST_F(XxmapOperator, SavingAMapAsAnotherCopiesTheSymbolListsAndDeletingItUnsetsThem) {
    netWith({{"alpha", STATUS_NORMAL}});
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=2"));
    const QZwObjectId alpha = QZwDbSelectionNameToObjectId("alpha");
    ASSERT_NE(0u, alpha);
    const QZwFieldId open = QZwDbFieldNameToFieldId("default ethernet-csmacd Symbol List");
    ASSERT_NE(0u, open);
    const std::vector<int> shownIds = listField(alpha, open);
    ASSERT_EQ(1u, shownIds.size());

    OperatorInput& h = *hands_;
    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("Save Map As...")}));
    ASSERT_TRUE(h.typeInto("Save Map As", {"savemap", "pane", "names", "mapCopy"}, "text", "copy"));
    ASSERT_TRUE(h.clickWidget("Save Map As", {"savemap", "pane", "buttons"}, "ok"));
    ASSERT_TRUE(qztest::eventually([&] { return !windowShown("Save Map As"); }, 30000));
    QZwFieldId copied = 0;
    EXPECT_TRUE(qztest::eventually(
        [&] { return (copied = QZwDbFieldNameToFieldId("copy ethernet-csmacd Symbol List")) != 0 && listField(alpha, copied) == shownIds; },
        30000));

    ASSERT_TRUE(h.chooseMenu(kHome, {menuEntryName("File"), menuItemName("Open Map...")}));
    FoundWidget maps;
    ASSERT_TRUE(h.find("Available Maps", {"availmapsDialog", "pane", "info", "map_listSW"}, "map_list", &maps));
    // The list holds the maps by name: the copy's row is the first.
    h.click({maps.widget.x + maps.widget.width / 2, maps.widget.y + 8});
    ASSERT_TRUE(h.clickWidget("Available Maps", {"availmapsDialog", "pane", "info", "sidebuttons"}, "deleteMap"));
    shot("delete-map");
    ASSERT_TRUE(hands_->answerOkWhenShown("WARNING"));
    EXPECT_TRUE(qztest::eventually([&] { return listField(alpha, copied).empty(); }, 30000));
    EXPECT_EQ(shownIds, listField(alpha, open));
}

// A vertex the manager has down: the operator unmanages it and manages it
// again, and XX Map gives it back the manager's status (the map program
// would show it as unknown).
TEST_F(XxmapOperator, AVertexManagedAgainTakesTheManagersStatus) {
    netWith({{"alpha", STATUS_CRITICAL}});
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=4"));
    ASSERT_TRUE(openGraph("Net"));
    std::vector<Point> at;
    ASSERT_TRUE(patchesEventually("Net", "red", 1, &at));
    ASSERT_TRUE(select(at[0], "alpha"));
    ASSERT_TRUE(hands_->chooseMenu("Net", {menuEntryName("Objects"), menuItemName("Unmanage")}));
    EXPECT_TRUE(patchesEventually("Net", "red", 0));
    EXPECT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=5"));
    ASSERT_TRUE(select(at[0], "alpha"));
    ASSERT_TRUE(hands_->chooseMenu("Net", {menuEntryName("Objects"), menuItemName("Manage")}));
    EXPECT_TRUE(patchesEventually("Net", "red", 1));
    EXPECT_TRUE(showsEventually("symbol /Net/alpha type=Cards:Generic status=4"));
}

}  // namespace

namespace {

using namespace xxmapstation;

class XxmapOperatorConnects : public XxmapOperator {
protected:
    // Draws a connection from the symbol at one point to the symbol at the
    // other on the submap window, through Edit, Add Connection, and takes
    // the dialog's defaults but the label.
    ::testing::AssertionResult drawConnection(const std::string& title, Point from, Point to,
                                              const std::string& label) {
        OperatorInput& h = *hands_;
        if (!h.chooseMenu(title, {menuEntryName("Edit"), menuItemName("Add Connection...")}))
            return ::testing::AssertionFailure() << "no Add Connection in " << title;
        if (!h.moveAside("Add Connection")) return ::testing::AssertionFailure() << "no connection palette";
        FoundWidget types;
        if (!h.find("Add Connection", {}, "types", &types)) return ::testing::AssertionFailure() << "no types";
        // The first connection type's sample line.
        h.click({types.widget.x + 170, types.widget.y + 50});
        usleep(500000);
        for (Point end : {from, to}) {
            FoundWidget drawing;
            if (!h.submapDrawing(title, &drawing)) return ::testing::AssertionFailure() << "no drawing of " << title;
            XRaiseWindow(h.display(), drawing.shell.window);
            XSync(h.display(), False);
            h.click(end);
            usleep(500000);
        }
        if (!h.typeInto("Add Object", {}, "label", label))
            return ::testing::AssertionFailure() << "no Add Object dialog\n" << describeShells(h.shells(), {});
        if (!h.clickWidget("Add Object", {}, "ok")) return ::testing::AssertionFailure() << "no OK";
        h.clickWidget("Add Connection", {}, "cancel");
        return ::testing::AssertionSuccess();
    }
};

// Two vertices joined by a member arc: the operator draws a second
// connection between them, which the map turns with the arc's into a
// meta-connection, and then a third, which goes straight into it. Each
// connection there runs between copies of the two icons made for it; XX
// Map keeps them in the vertices' symbol-list fields for the map beside
// the icons, so that a later walk counts them as the vertices' own.
TEST_F(XxmapOperatorConnects, ConnectionsDrawnIntoAMetaConnectionAreKeptWithTheirEnds) {
    changeTopology([] {
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, nullptr, nullptr, "Net", nullptr);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        for (const auto& [name, status] : {std::make_pair("alpha", STATUS_NORMAL), std::make_pair("beta", STATUS_CRITICAL)}) {
            vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, name, nullptr, name, nullptr, status);
            EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
        }
        vadoProtocolType end;
        end.vertexProtocol = kEthernet;
        vadoCreateArcInGraph(const_cast<char*>(kNet), "net", ARC_VERTEX_VERTEX_NAME_BINDING, end, "alpha", end, "beta", 1,
                             nullptr, "AB", nullptr, STATUS_UNKNOWN);
        EXPECT_EQ(0u, vadoErrno) << vadoGetErrorMsg(vadoErrno);
    });
    ASSERT_NO_FATAL_FAILURE(sitDown());
    ASSERT_TRUE(showsEventually("symbol /Net/beta type=Cards:Generic status=4"));
    const QZwFieldId symbols = QZwDbFieldNameToFieldId("default ethernet-csmacd Symbol List");
    ASSERT_NE(0u, symbols);
    const QZwObjectId alpha = QZwDbSelectionNameToObjectId("alpha"), beta = QZwDbSelectionNameToObjectId("beta");
    ASSERT_NE(0u, alpha);
    ASSERT_NE(0u, beta);
    ASSERT_EQ(1u, listField(alpha, symbols).size());
    ASSERT_EQ(1u, listField(beta, symbols).size());
    ASSERT_TRUE(openGraph("Net"));
    std::vector<Point> a, b;
    ASSERT_TRUE(patchesEventually("Net", "green", 1, &a));
    ASSERT_TRUE(patchesEventually("Net", "red", 1, &b));
    // The arc's connection and the drawn one, each between its own copies;
    // then one more copy of each icon for the third.
    const struct {
        const char* label;
        size_t kept;
    } draws[] = {{"drawn one", 3}, {"drawn two", 4}};
    for (const auto& d : draws) {
        SCOPED_TRACE(d.label);
        ASSERT_TRUE(drawConnection("Net", a[0], b[0], d.label));
        EXPECT_TRUE(qztest::eventually(
            [&] { return listField(alpha, symbols).size() == d.kept && listField(beta, symbols).size() == d.kept; },
            30000))
            << listField(alpha, symbols).size() << " " << listField(beta, symbols).size();
        shot(std::string("meta-") + d.label);
    }
    // On the map: one meta-connection, the arc's connection and the two
    // drawn ones inside it.
    const std::vector<std::string> net = probe("contents Net");
    std::string all;
    for (const std::string& l : net) all += l + "\n";
    EXPECT_TRUE(hasPrefix(net, "meta /Net/alpha to beta ends=alpha|beta")) << all;
    for (const char* conn : {"AB", "drawn one", "drawn two"})
        EXPECT_TRUE(hasPrefix(net, std::string("conn /Net/alpha to beta/") + conn + " ends=alpha|beta ")) << conn << "\n" << all;
    for (QZwObjectId obj : {alpha, beta}) {
        std::vector<int> ids = listField(obj, symbols);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "each copy once";
    }
    EXPECT_EQ("", qztest::readFile(kDir + "/status")) << "XX Map ended";
}

}  // namespace
