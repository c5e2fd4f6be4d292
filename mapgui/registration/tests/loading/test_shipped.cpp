// The registration files the station ships: they load without a single
// message over the base fields, the program's own application places every
// built-in function that does something, and the symbol files give the
// classes and types the map program and its applications name, each icon
// type with bitmaps the drawing code can read.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "LoadingFixture.h"
#include "model/Containers.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "widgets/Qzmap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const std::string shipped = REGISTRATION_FILES_DIR;

class Shipped : public LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        ownName = "Ruzedev_Evivodi_z";
        setenv("QZwRegDir", (shipped + "/registration/C").c_str(), 1);
        setenv("QZwSymDir", (shipped + "/symbols/C").c_str(), 1);
        setenv("QZwBitmapDir", (shipped + "/bitmaps/C").c_str(), 1);
        baseCapabilities();
        start();
        qzfake::onCall<int, Display*, const char*, const QzmapIconTypeDesc*>(
            "QzmapRegisterIconType", [this](const void*, Display*, const char* name, const QzmapIconTypeDesc* d) {
                icons.push_back({name, d->fileBase, std::vector<int>(d->sizes, d->sizes + d->numSizes), d->cursorSize});
                return static_cast<int>(icons.size());
            });
    }
    struct Icon {
        std::string type, base;
        std::vector<int> sizes;
        int cursor;
    };
    std::vector<Icon> icons;
};

TEST_F(Shipped, EverythingLoadsWithoutAMessage) {
    CaptureStderr();
    EXPECT_EQ(manager->loadSymbols(0, 0, 1), 0);
    EXPECT_EQ(manager->loadApplications(0, 0), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    App* own = registered("Ruzedev_Evivodi_z");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isOwnApp());
    EXPECT_EQ(std::string(own->regFile()), shipped + "/registration/C/mapprogram");
}

TEST_F(Shipped, TheOwnApplicationPlacesEveryBuiltInThatDoesSomethingAndAHelpMenu) {
    CaptureStderr();
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    GetCapturedStderr();
    App* own = registered("Ruzedev_Evivodi_z");
    ASSERT_NE(own, nullptr);
    std::set<std::string> placed, inObjectMenu;
    bool help = false;
    MenuItemListIter it(own->menuItems());
    for (MenuItem* item = it++; item != nullptr; item = it++) {
        if (item->isHelpItem() && item->isMenuBarItem())
            help = true;
        ItemFuncListIter fit(item->functions());
        for (ItemFunction* f = fit++; f != nullptr; f = fit++) {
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
    for (int i = 0; i < NumFunctions; ++i) {
        const FunctionKeyword& row = Functions[i];
        if (row.kind != functionBuiltin || inert.count(row.name) != 0)
            continue;
        if (onSymbol.count(row.name) != 0)
            EXPECT_EQ(inObjectMenu.count(row.name), 1u) << row.name;
        else
            EXPECT_EQ(placed.count(row.name), 1u) << row.name;
    }
    for (const std::string& name : inert)
        EXPECT_EQ(placed.count(name) + inObjectMenu.count(name), 0u) << name;
}

TEST_F(Shipped, TheSymbolFilesGiveTheNamedClassesAndTypesWithReadableBitmaps) {
    CaptureStderr();
    ASSERT_EQ(manager->loadSymbols(0, 0, 1), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    for (const char* name : {"Network:Generic", "Network:Bus", "Network:Star", "Network:Token Ring", "Network:Serial",
                             "Network:Internet", "Network:IP Network", "Network:FDDI Ring", "Connection:Generic",
                             "Computer:Generic", "Cards:Generic", "Cards:IP", "Connector:Generic", "Connector:Gateway",
                             "Connector:Repeater", "Connector:Multi-port", "Connector:Bridge", "Exception:Generic",
                             "Exception:UserException"})
        EXPECT_NE(findSymbolType(name), nullptr) << name;
    ASSERT_NE(findSymbolClass("Connection"), nullptr);
    EXPECT_EQ(findSymbolClass("Connection")->variety(), 1);
    EXPECT_EQ(findSymbolType("Network:Bus")->defaultLayout(), 3);
    EXPECT_EQ(findSymbolType("Network:Token Ring")->defaultLayout(), 5);
    EXPECT_EQ(findSymbolType("Exception:UserException")->defaultStatusSource(), 3);

    // Every icon type beyond the classes' own has pictures in two sizes and
    // the larger one makes the drag cursor; each picture and mask is an X
    // bitmap of its size.
    EXPECT_EQ(icons.size(), 13u);
    for (const Icon& icon : icons) {
        EXPECT_EQ(icon.sizes, (std::vector<int>{20, 32})) << icon.type;
        EXPECT_EQ(icon.cursor, 1) << icon.type;
        for (int size : icon.sizes) {
            for (const char* ending : {"p", "m"}) {
                char path[1024];
                snprintf(path, sizeof path, "%s.%02d.%s", icon.base.c_str(), size, ending);
                unsigned int w = 0, h = 0;
                unsigned char* data = nullptr;
                int x, y;
                ASSERT_EQ(XReadBitmapFileData(path, &w, &h, &data, &x, &y), BitmapSuccess) << path;
                XFree(data);
                EXPECT_EQ(w, static_cast<unsigned>(size)) << path;
                EXPECT_EQ(h, static_cast<unsigned>(size)) << path;
            }
        }
    }
}

}  // namespace
