// The registration files the station ships: they load without a single
// message over the base fields, the program's own application places every
// built-in function that does something, and the symbol files give the
// classes and types the map program and its applications name, each icon
// type with bitmaps the drawing code can read.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LoadingFixture.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "objdialogs/FieldBinding.h"
#include "qzwdb.h"
#include "widgets/Qzmap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The build supplies this directory, and the registration, symbol and bitmap paths below are
// formed by appending to it, so the tests run over the real files rather than copies written under
// the fixture's own root.
const std::string shipped = REGISTRATION_FILES_DIR;

// Points the loading code at the shipped directories and records each icon type registered during
// a load, so that a test can check the pictures without a real map widget.
class Shipped : public LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        ownName = "Ruzedev_Evivodi_z";
        // The final argument 1 makes setenv replace a value that is already set. The three paths
        // are set before start() runs, so nothing begun there can pick up another directory.
        setenv("QZwRegDir", (shipped + "/registration/C").c_str(), 1);
        setenv("QZwSymDir", (shipped + "/symbols/C").c_str(), 1);
        setenv("QZwBitmapDir", (shipped + "/bitmaps/C").c_str(), 1);
        baseCapabilities();
        start();
        // Stands in for the widget's registration call. It returns the number of icons recorded so
        // far, so the first type gets 1, the second 2, and no two types share an id or get 0. It
        // has to be in place before loadSymbols, or the icons list would miss registrations.
        qzfake::onCall<int, Display*, const char*, const QzmapIconTypeDesc*>(
            "QzmapRegisterIconType", [this](const void*, Display*, const char* name, const QzmapIconTypeDesc* d) {
                // The name, the file base and the sizes are copied out of the descriptor, because
                // the tests read them long after this call has returned.
                icons.push_back({name, d->fileBase, std::vector<int>(d->sizes, d->sizes + d->numSizes), d->cursorSize});
                return static_cast<int>(icons.size());
            });
    }
    // One recorded registration. The cursor is an index into sizes, not a size in pixels: with
    // sizes {20, 32}, cursor 1 means the 32 pixel picture.
    struct Icon {
        std::string type, base;
        std::vector<int> sizes;
        int cursor;
    };
    // In order of registration. It starts empty in each test, since gtest builds a new fixture
    // object for each one.
    std::vector<Icon> icons;
};

TEST_F(Shipped, EverythingLoadsWithoutAMessage) {
    // One capture spans both loads, so a message from either the symbol files or the application
    // files fails the comparison with the empty string.
    CaptureStderr();
    EXPECT_EQ(manager->loadSymbols(0, 0, 1), 0);
    EXPECT_EQ(manager->loadApplications(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    App* own = registered("Ruzedev_Evivodi_z");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwnApp());
    // Pins the source as well as the name: an application of the same name read from another file
    // would fail here.
    EXPECT_EQ(std::string(own->regFile()), shipped + "/registration/C/mapprogram");
}

TEST_F(Shipped, TheOwnApplicationPlacesEveryBuiltInThatDoesSomethingAndAHelpMenu) {
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    // Ends the capture and drops the text; EverythingLoadsWithoutAMessage is the test that judges
    // messages.
    GetCapturedStderr();
    App* own = registered("Ruzedev_Evivodi_z");
    ASSERT_NE(own, nullptr);
    std::set<std::string> placed, inObjectMenu;
    bool help = false;
    // The list iterators hand out the next element on each postfix ++ and null at the end, which
    // is why the same expression both starts and advances the loop.
    MenuItemListIter it(own->menuItems());
    for (MenuItem* item = it++; item != nullptr; item = it++) {
        if (item->isHelpItem() && item->isMenuBarItem())
            help = true;
        ItemFuncListIter fit(item->functions());
        for (ItemFunction* f = fit++; f != nullptr; f = fit++) {
            // Functions that are not built-ins have no table row here, so there is no name to
            // collect.
            if (f->builtin() == nullptr)
                continue;
            (item->isObjectMenuItem() ? inObjectMenu : placed).insert(f->builtin()->name);
        }
    }
    EXPECT_TRUE(help);
    // The rows whose choice opens or runs nothing.
    const std::set<std::string> inert = {"nothing", "config_map", "add_obj_desc", "set_attr", "set_selname",
                                         "set_exec_app", "target_obj", "set_access", "config_users"};
    // The rows that act on the symbol under the pointer have their place in
    // the object menu.
    const std::set<std::string> onSymbol = {"open_symbol", "star_center", "change_symbol", "desc_symbol",
                                            "delete_symbol", "hide_symbol", "obj_attributes", "change_icon",
                                            "change_conn", "sym_desc", "desc_object"};
    // Walks the program's whole function table rather than a list kept here. A built-in row added
    // to the table therefore fails this test until the shipped application places it or its name
    // is added to inert.
    for (int i = 0; i < NumFunctions; ++i) {
        const FunctionKeyword& row = Functions[i];
        if (row.kind != functionBuiltin || inert.count(row.name) != 0)
            continue;
        // The place matters, not just the presence: open_symbol found only outside the object menu
        // fails, and so does an ordinary built-in found only inside it. Appearing in both places
        // is accepted.
        if (onSymbol.count(row.name) != 0)
            EXPECT_EQ(inObjectMenu.count(row.name), 1u) << row.name;
        else
            EXPECT_EQ(placed.count(row.name), 1u) << row.name;
    }
    // The other direction: an inert name must be in neither set. Each count is 0 or 1, so a sum of
    // 0 rules out both.
    for (const std::string& name : inert)
        EXPECT_EQ(placed.count(name) + inObjectMenu.count(name), 0u) << name;
}

TEST_F(Shipped, TheSymbolFilesGiveTheNamedClassesAndTypesWithReadableBitmaps) {
    CaptureStderr();
    ASSERT_EQ(manager->loadSymbols(0, 0, 1), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    // Full names are the class, a colon and the type. This checks presence only; the exact set,
    // with nothing extra, is compared in the last test of the file.
    for (const char* name : {"Network:Generic", "Network:Bus", "Network:Star", "Network:Token Ring", "Network:Serial",
                             "Network:Internet", "Network:IP Network", "Network:FDDI Ring", "Connection:Generic",
                             "Computer:Generic", "Cards:Generic", "Cards:IP", "Connector:Generic", "Connector:Gateway",
                             "Connector:Repeater", "Connector:Multi-port", "Connector:Bridge", "Exception:Generic",
                             "Exception:UserException", "Computer:Workstation", "Computer:Server", "Computer:PC",
                             "Computer:Printer", "Connector:Router"})
        EXPECT_NE(findSymbolType(name), nullptr) << name;
    ASSERT_NE(findSymbolClass("Connection"), nullptr);
    EXPECT_EQ(findSymbolClass("Connection")->variety(), 1);
    // The numbers are those listed at TypeDefaults below: layout 3 is bus, 5 is ring, and status
    // source 3 is symbol.
    EXPECT_EQ(findSymbolType("Network:Bus")->defaultLayout(), 3);
    EXPECT_EQ(findSymbolType("Network:Token Ring")->defaultLayout(), 5);
    EXPECT_EQ(findSymbolType("Exception:UserException")->defaultStatusSource(), 3);

    // Every icon type beyond the classes' own has pictures in two sizes and
    // the larger one makes the drag cursor; each picture and mask is an X
    // bitmap of its size.
    EXPECT_EQ(icons.size(), 18u);
    // The 18 expected above equals the 24 types named in this test less the six called Generic,
    // one for each class. That count also keeps this loop from passing merely because nothing was
    // recorded.
    for (const Icon& icon : icons) {
        EXPECT_EQ(icon.sizes, (std::vector<int>{20, 32})) << icon.type;
        EXPECT_EQ(icon.cursor, 1) << icon.type;
        for (int size : icon.sizes) {
            for (const char* ending : {"p", "m"}) {
                char path[1024];
                // A file base of "net" gives net.20.p and net.20.m, then net.32.p and net.32.m:
                // the picture and its mask at each size.
                snprintf(path, sizeof path, "%s.%02d.%s", icon.base.c_str(), size, ending);
                unsigned int w = 0, h = 0;
                unsigned char* data = nullptr;
                int x, y;
                // Stops the test on failure, because the data pointer and dimensions are filled in
                // only on BitmapSuccess. The call needs no display; x and y receive the hot spot,
                // which is not checked.
                ASSERT_EQ(XReadBitmapFileData(path, &w, &h, &data, &x, &y), BitmapSuccess) << path;
                // Xlib allocated the bits, so they go back through XFree; only the dimensions are
                // compared.
                XFree(data);
                EXPECT_EQ(w, static_cast<unsigned>(size)) << path;
                EXPECT_EQ(h, static_cast<unsigned>(size)) << path;
            }
        }
    }
}

// The capability values of a list as "field" (true), "field=0" or
// "field=<value>" (other types).
std::set<std::string> capabilityTexts(const QZwFieldBindList* list) {
    std::set<std::string> out;
    // A null list yields the empty set, the same as a list with no fields, so callers may pass
    // either.
    for (int i = 0; list != nullptr && i < list->count; ++i) {
        const QZwFieldBinding& b = list->fields[i];
        QZwFieldInfo* info = QZwDbGetFieldInfo(b.field_id);
        // The name is copied into a string before the field info is freed. A field without a known
        // name still shows up in a failure, for example as "#12" for id 12.
        std::string name = info != nullptr && info->field_name != nullptr ? info->field_name
                                                                           : "#" + std::to_string(b.field_id);
        QZwDbFreeFieldInfo(info);
        if (b.field_val == nullptr) {
            out.insert(name + "=<none>");
        } else if (b.field_val->field_type == qzwBooleanField) {
            // Only a value of exactly 1 gives the bare name. A capability set to false appears as
            // "isRouter=0" and so does not match an expected "isRouter".
            out.insert(b.field_val->un.bool_val == 1 ? name : name + "=" + std::to_string(b.field_val->un.bool_val));
        } else {
            out.insert(name + "=" + std::to_string(b.field_val->un.int_val));
        }
    }
    return out;
}

// The table below fills this by position, so the member order matters: {network, 1, 2} means the
// network capabilities, point to point layout and compound status.
struct TypeDefaults {
    std::set<std::string> capabilities;
    int layout;        // 0 none, 1 point to point, 2 row and column, 3 bus, 4 star, 5 ring
    int statusSource;  // 1 object, 2 compound, 3 symbol
};

// What the shipped symbol files give each class and type, as the model reads
// it: a type takes its class's capabilities with its own added, and its
// class's status source and layout unless it names its own; RowColumn when
// neither names a layout.
TEST_F(Shipped, EachClassAndTypeCarriesTheCapabilitiesAndDefaultsItsFileGives) {
    CaptureStderr();
    ASSERT_EQ(manager->loadSymbols(0, 0, 1), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    const std::set<std::string> network = {"isNetwork"}, connector = {"isNode", "isConnector"};
    // Takes the base set by value, so network and connector stay unchanged between rows.
    // with(network, {"isIP"}) gives isIP and isNetwork.
    auto with = [](std::set<std::string> base, std::initializer_list<const char*> more) {
        for (const char* m : more) base.insert(m);
        return base;
    };
    // Capabilities the class itself carries. An empty set is a real expectation: Connection and
    // Exception must have none.
    const std::map<std::string, std::set<std::string>> classes = {
        {"Network", network}, {"Connection", {}},       {"Computer", {"isNode"}},
        {"Cards", {"isInterface"}}, {"Connector", connector}, {"Exception", {}},
    };
    // Values after inheritance, not just what a type's own entry says. Connector:Gateway, for
    // instance, lists isNode and isConnector from its class beside its own isRouter and
    // isIPRouter.
    const std::map<std::string, TypeDefaults> types = {
        {"Network:Generic", {network, 1, 2}},
        {"Network:Bus", {with(network, {"isSegment", "isBusSegment"}), 3, 2}},
        {"Network:Star", {with(network, {"isSegment", "isStarSegment"}), 4, 2}},
        {"Network:Token Ring", {with(network, {"isSegment", "isTokenRingSegment"}), 5, 2}},
        {"Network:FDDI Ring", {with(network, {"isSegment", "isFDDIRingSegment"}), 5, 2}},
        {"Network:Serial", {with(network, {"isSegment", "isSerialSegment"}), 1, 2}},
        {"Network:IP Network", {with(network, {"isIP"}), 3, 2}},
        {"Network:Internet", {with(network, {"isIP", "isInternet"}), 1, 2}},
        {"Connection:Generic", {{}, 2, 1}},
        {"Computer:Generic", {{"isNode"}, 3, 2}},
        {"Computer:Workstation", {{"isNode"}, 3, 2}},
        {"Computer:Server", {{"isNode"}, 3, 2}},
        {"Computer:PC", {{"isNode"}, 3, 2}},
        {"Computer:Printer", {{"isNode"}, 3, 2}},
        {"Cards:Generic", {{"isInterface"}, 2, 1}},
        {"Cards:IP", {{"isInterface", "isIP"}, 2, 1}},
        {"Connector:Generic", {connector, 4, 2}},
        {"Connector:Gateway", {with(connector, {"isRouter", "isIPRouter"}), 4, 2}},
        {"Connector:Router", {with(connector, {"isRouter", "isIPRouter"}), 4, 2}},
        {"Connector:Bridge", {with(connector, {"isBridge"}), 4, 2}},
        {"Connector:Repeater", {with(connector, {"isHub"}), 4, 2}},
        {"Connector:Multi-port", {with(connector, {"isHub"}), 4, 2}},
        {"Exception:Generic", {{}, 2, 3}},
        {"Exception:UserException", {{}, 2, 3}},
    };

    std::set<std::string> seenClasses, seenTypes;
    ASSERT_NE(symbolClasses, nullptr);
    SymbolClassListIter cit(symbolClasses);
    for (SymbolClass* c = cit++; c != nullptr; c = cit++) {
        std::string name = c->name();
        seenClasses.insert(name);
        auto expected = classes.find(name);
        // An unknown class is reported and skipped, since there is no expected entry to read; its
        // types are not visited either. The loop goes on so that one run reports the other
        // differences too.
        if (expected == classes.end()) {
            ADD_FAILURE() << "no shipped file defines class " << name;
            continue;
        }
        QZwFieldBindList* own = c->capabilities() != nullptr ? c->capabilities()->toBindList() : nullptr;
        EXPECT_EQ(capabilityTexts(own), expected->second) << name;
        // The bind list was made for this check by toBindList and is released here. The list from
        // t->capabilities() below is passed straight through and not freed, as it remains the
        // type's.
        QZwDbFreeFieldBindList(own);
        SymbolListIter tit(c->typeList());
        for (SymbolType* t = tit++; t != nullptr; t = tit++) {
            std::string full = t->fullName();
            seenTypes.insert(full);
            auto want = types.find(full);
            if (want == types.end()) {
                ADD_FAILURE() << "no shipped file defines type " << full;
                continue;
            }
            // The link back must lead to the very class object whose list holds the type, not
            // merely to one of the same name.
            EXPECT_EQ(t->symbolClass(), c) << full;
            EXPECT_EQ(capabilityTexts(t->capabilities()), want->second.capabilities) << full;
            EXPECT_EQ(t->defaultLayout(), want->second.layout) << full;
            EXPECT_EQ(t->defaultStatusSource(), want->second.statusSource) << full;
        }
    }
    // The loops above can only judge what was loaded. Comparing the key sets catches what is
    // absent: without Cards:IP every check in the loop would still pass, but seenTypes would hold
    // 23 names against 24.
    std::set<std::string> classNames, typeNames;
    for (const auto& [name, caps] : classes) classNames.insert(name);
    for (const auto& [name, d] : types) typeNames.insert(name);
    EXPECT_EQ(seenClasses, classNames);
    EXPECT_EQ(seenTypes, typeNames);
}

}  // namespace
