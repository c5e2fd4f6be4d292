// The framework's resource table read by the X resource manager on a real
// display: every field is filled from its one entry, defaults and settings.
#include "qzguitest.h"

#include <X11/Xresource.h>

#include <set>
#include <string>

#include "classes/EuiResources.h"

namespace {

TEST(EuiTable, EachFieldHasExactlyOneEntryNamedAfterIt) {
    std::set<Cardinal> offsets;
    std::set<std::string> names;
    for (int i = 0; i < eui_resource_num; ++i) {
        const XtResource& r = euiResources[i];
        offsets.insert(r.resource_offset);
        names.insert(r.resource_name);
        std::string cls = r.resource_class;
        std::string name = r.resource_name;
        EXPECT_EQ(static_cast<char>(toupper(name[0])) + name.substr(1), cls);
        EXPECT_LT(r.resource_offset + r.resource_size, sizeof(EuiResources) + 1);
    }
    EXPECT_EQ(97u, offsets.size());
    EXPECT_EQ(97u, names.size());
}

class EuiLoad : public qzgui::GuiTest {
protected:
    EuiResources load() {
        EuiResources r;
        XtGetApplicationResources(topLevel(), &r, euiResources, eui_resource_num, nullptr, 0);
        return r;
    }
};

TEST_F(EuiLoad, DefaultsFillEveryKindOfField) {
    EuiResources r = load();
    EXPECT_FALSE(r.shellIconify);
    EXPECT_EQ(700, r.shellWidth);
    EXPECT_EQ(9999, r.shellX);
    EXPECT_EQ(4, r.toolPaletteHReference);
    EXPECT_STREQ("gray", r.toolPaletteColor);
    EXPECT_STREQ("snow4", r.applShellIconColor);
    EXPECT_STREQ("", r.controlDeskDragIconName);
    EXPECT_TRUE(r.replaceView);
    EXPECT_EQ(100, r.navTreeDepth);
    EXPECT_EQ(52, r.dragCursorShape);
    EXPECT_NE(nullptr, r.applicationCacheAndParkFont);
}

TEST_F(EuiLoad, ResourcesSetForTheProgramOverrideTheDefaults) {
    XrmDatabase db = XtDatabase(display());
    XrmPutLineResource(&db, "*shellWidth: 812");
    XrmPutLineResource(&db, "*navTreeIntegrated: True");
    XrmPutLineResource(&db, "*viewShownColor: red");
    XrmPutLineResource(&db, "*shellY: -5");
    EuiResources r = load();
    EXPECT_EQ(812, r.shellWidth);
    EXPECT_TRUE(r.navTreeIntegrated);
    EXPECT_STREQ("red", r.viewShownColor);
    EXPECT_EQ(-5, r.shellY);
    EXPECT_EQ(550, r.shellHeight);
}

}  // namespace
