// The framework's resource table read by the X resource manager on a real
// display: every field is filled from its one entry, defaults and settings.
#include "qzguitest.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "classes/EuiResources.h"

namespace {

// Each constant ties a row of kTable to an Xt type: repOf turns it into the type name expected in
// the resource entry, and DefaultsFillEveryField picks from it the C type through which the field
// is read. The trailing underscore matters, because a constant named Boolean, Dimension, Position
// or String would hide the Xt type of that name inside this namespace, and the casts further down
// would no longer compile.
enum Kind { Boolean_, Dimension_, Position_, Int_, String_, FontList_ };

// One row stands against the entry of euiResources with the same index. The name, offset and size
// come from the record's own declaration through the macro E; only the kind and the default are
// written by hand.
struct Expected {
    const char* name;
    Kind kind;
    // Used in two ways: as the offset the resource entry must carry, and as the place in a loaded
    // record from which the field's value is read back.
    size_t offset;
    size_t size;
    long number;       // default of the numeric kinds
    const char* text;  // default of the String and FontList kinds
};

// The names are compared as text with resource_type, which tells Xt what to convert a setting into
// before it is stored in the field.
const char* repOf(Kind k) {
    switch (k) {
    case Boolean_: return XmRBoolean;
    case Dimension_: return XmRDimension;
    case Position_: return XmRPosition;
    case Int_: return XmRInt;
    case String_: return XmRString;
    // This is the type of the field, not of its default: font list defaults are given as
    // XmRString, so Xt has to convert the text before it can store it.
    case FontList_: return XmRFontList;
    }
    // Each constant has its own case, so only a value outside the enumeration gets here; the empty
    // name then matches none of the type names above.
    return "";
}

// The field's name serves as text and as a member, so a row whose field is missing from the record
// does not compile. E(shellWidth, Dimension, 700, nullptr) becomes {"shellWidth", Dimension_,
// offset of shellWidth, size of shellWidth, 700, nullptr}. The sizeof is taken on the member
// itself, without a record object.
#define E(field, kind, number, text) \
    {#field, kind##_, offsetof(EuiResources, field), sizeof(EuiResources::field), number, text}

// The loader's order with each resource's type and default.
const Expected kTable[] = {
    E(shellIconify, Boolean, 0, nullptr),
    E(shellWidth, Dimension, 700, nullptr),
    E(shellHeight, Dimension, 550, nullptr),
    E(shellX, Position, 9999, nullptr),
    E(shellY, Position, 9999, nullptr),
    E(toolShellX, Position, 0, nullptr),
    E(toolShellY, Position, 0, nullptr),
    E(toolShellWidth, Dimension, 150, nullptr),
    E(toolShellHeight, Dimension, 550, nullptr),
    E(toolShellIconify, Boolean, 0, nullptr),
    E(navTreeShellX, Position, 0, nullptr),
    E(navTreeShellY, Position, 0, nullptr),
    E(navTreeShellWidth, Dimension, 350, nullptr),
    E(navTreeShellHeight, Dimension, 400, nullptr),
    E(navTreeShellIconify, Boolean, 0, nullptr),
    E(toolPaletteIntegrated, Boolean, 0, nullptr),
    E(toolPaletteHasBox, Boolean, 1, nullptr),
    E(toolPalettePresent, Boolean, 1, nullptr),
    E(toolPaletteWidth, Dimension, 25, nullptr),
    E(toolPaletteHeight, Dimension, 100, nullptr),
    E(toolPaletteHReference, Int, 4, nullptr),
    E(toolPaletteVReference, Int, 1, nullptr),
    E(toolPaletteBoxColor, String, 0, "gray"),
    E(toolPaletteColor, String, 0, "gray"),
    E(toolBoxHeight, Dimension, 60, nullptr),
    E(toolBoxLabelHeight, Dimension, 35, nullptr),
    E(mainWindowHasMenu, Boolean, 1, nullptr),
    E(mainWindowHasMessage, Boolean, 1, nullptr),
    E(mainWindowWidth, Dimension, 75, nullptr),
    E(mainWindowHeight, Dimension, 70, nullptr),
    E(mainWindowMessageHeight, Dimension, 40, nullptr),
    E(mainWindowControlHeight, Dimension, 350, nullptr),
    E(mainWindowHReference, Int, 3, nullptr),
    E(mainWindowVReference, Int, 1, nullptr),
    E(mainWindowColor, String, 0, "gray"),
    E(mainWindowMenuColor, String, 0, "gray"),
    E(mainWindowStatus1Color, String, 0, "gray"),
    E(mainWindowStatus2Color, String, 0, "gray"),
    E(mainWindowFrameColor, String, 0, "gray"),
    E(viewAreaHasScrolled, Boolean, 1, nullptr),
    E(viewAreaHasControl, Boolean, 1, nullptr),
    E(viewAreaColor, String, 0, "gray"),
    E(controlDeskHasBox, Boolean, 1, nullptr),
    E(controlDeskHasBoxMenu, Boolean, 1, nullptr),
    E(controlDeskHasScrolled, Boolean, 1, nullptr),
    E(controlDeskHasControl, Boolean, 0, nullptr),
    E(controlDeskBoxHeight, Dimension, 20, nullptr),
    E(controlDeskColor, String, 0, "gray"),
    E(controlDeskBoxColor, String, 0, "gray"),
    E(controlDeskDialogColor, String, 0, "gray"),
    E(controlDeskApplMinWidth, Dimension, 480, nullptr),
    E(controlDeskApplMinHeight, Dimension, 340, nullptr),
    E(controlDeskIconLabelColor, String, 0, "black"),
    E(controlDeskIconName, String, 0, "white"),
    E(controlDeskIconType, Int, 1, nullptr),
    E(controlDeskDragIconName, String, 0, ""),
    E(navTreePresent, Boolean, 1, nullptr),
    E(navTreeHasBox, Boolean, 1, nullptr),
    E(navTreeIntegrated, Boolean, 0, nullptr),
    E(navTreeWidth, Dimension, 75, nullptr),
    E(navTreeHeight, Dimension, 30, nullptr),
    E(navTreeVReference, Int, 2, nullptr),
    E(navTreeHReference, Int, 3, nullptr),
    E(navTreeBoxColor, String, 0, "gray"),
    E(navTreeColor, String, 0, "gray"),
    E(navTreeDepth, Dimension, 100, nullptr),
    E(scrolledBoxBoxWidth, Dimension, 60, nullptr),
    E(scrolledBoxBoxHeight, Dimension, 60, nullptr),
    E(scrolledBoxBoxLabelHeight, Dimension, 35, nullptr),
    E(applShellLabelColor, String, 0, "black"),
    E(applShellIconColor, String, 0, "snow4"),
    E(applToolLabelColor, String, 0, "black"),
    E(applToolIconColor, String, 0, "white"),
    E(viewNodeWidth, Dimension, 60, nullptr),
    E(viewNodeHeight, Dimension, 60, nullptr),
    E(treeSiblingSeparation, Dimension, 10, nullptr),
    E(treeLevelSeparation, Dimension, 20, nullptr),
    E(treeMaxLevel, Int, 25, nullptr),
    E(treeLineColor, String, 0, "black"),
    E(replaceView, Boolean, 1, nullptr),
    E(thereAreInternalTools, Boolean, 1, nullptr),
    E(dragCursorShape, Dimension, 52, nullptr),
    E(defaultColor, String, 0, "gray"),
    E(defaultLabelColor, String, 0, "black"),
    E(dialogDisplayShellColor, String, 0, "gray"),
    E(viewShownColor, String, 0, "blue"),
    E(viewNotShownColor, String, 0, "white"),
    E(applicationBoxHeight, Dimension, 20, nullptr),
    E(statusLine1Font, FontList, 0, "fixed"),
    E(statusLine2Font, FontList, 0, "fixed"),
    E(treeButtonFont, FontList, 0, "fixed"),
    E(toolsButtonFont, FontList, 0, "fixed"),
    E(toolPaletteBoxesFont, FontList, 0, "fixed"),
    E(controlDeskTitleFont, FontList, 0, "fixed"),
    E(navTreeBoxesPopupMenuFont, FontList, 0, "fixed"),
    E(applicationBoxFont, FontList, 0, "fixed"),
    E(applicationCacheAndParkFont, FontList, 0, "fixed"),
};
#undef E

// The tests index euiResources and kTable with one counter that runs to eui_resource_num, so equal
// lengths keep both reads in bounds. An entry added to the resource table needs its row here, at
// the same position.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == eui_resource_num, "97 entries");

// Entries are matched by index and not looked up by name, so two swapped entries fail even when
// both are correct in themselves. Xt compiles a resource list in place when it is first loaded,
// which replaces the names, so this comparison has to see the list before a load in the same
// process.
TEST(EuiTable, EveryEntryHasItsNameTypeFieldAndDefault) {
    for (int i = 0; i < eui_resource_num; ++i) {
        const XtResource& r = euiResources[i];
        const Expected& e = kTable[i];
        // Adds the resource's name to each failure message of this round; the bare values would
        // not tell which of the entries is meant.
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(e.name, r.resource_name);
        std::string cls = e.name;
        // The class is expected to be the name with its first letter in upper case: shellWidth has
        // the class ShellWidth.
        cls[0] = static_cast<char>(toupper(cls[0]));
        EXPECT_EQ(cls, r.resource_class);
        EXPECT_STREQ(repOf(e.kind), r.resource_type);
        EXPECT_EQ(e.offset, r.resource_offset);
        // Xt stores as many bytes as the entry states, so a size larger than the field's would
        // overwrite what follows it, and a smaller one would leave part of it unset.
        EXPECT_EQ(e.size, r.resource_size);
        // Both kinds give their default as text, and default_addr points to it. For a font list
        // the default type therefore differs from the resource type.
        if (e.kind == String_ || e.kind == FontList_) {
            EXPECT_STREQ(XmRString, r.default_type);
            EXPECT_STREQ(e.text, static_cast<const char*>(r.default_addr));
        } else {
            // With XmRImmediate the value itself sits in the pointer member, so it is cast back to
            // an integer and not followed: 700 is stored as the address 700.
            EXPECT_STREQ(XmRImmediate, r.default_type);
            EXPECT_EQ(e.number, reinterpret_cast<intptr_t>(r.default_addr));
        }
    }
}

// The record and the resource table have different orders. After shellY, for example, the record
// goes on with toolShellIconify, while the table goes on with toolShellX and has toolShellIconify
// five rows later. Sorting the entries by offset gives the order of the fields in memory, which is
// then compared with the list below.
TEST(EuiTable, RecordKeepsTheFrameworkOrderAndEachFieldHasOneEntry) {
    const char* recordOrder[] = {
        "shellIconify",
        "shellWidth",
        "shellHeight",
        "shellX",
        "shellY",
        "toolShellIconify",
        "toolShellWidth",
        "toolShellHeight",
        "toolShellX",
        "toolShellY",
        "navTreeShellIconify",
        "navTreeShellWidth",
        "navTreeShellHeight",
        "navTreeShellX",
        "navTreeShellY",
        "toolPalettePresent",
        "toolPaletteHasBox",
        "toolPaletteIntegrated",
        "toolPaletteWidth",
        "toolPaletteHeight",
        "toolPaletteHReference",
        "toolPaletteVReference",
        "toolPaletteBoxColor",
        "toolPaletteColor",
        "toolBoxHeight",
        "toolBoxLabelHeight",
        "mainWindowHasMenu",
        "mainWindowHasMessage",
        "mainWindowWidth",
        "mainWindowHeight",
        "mainWindowMessageHeight",
        "mainWindowControlHeight",
        "mainWindowVReference",
        "mainWindowHReference",
        "mainWindowColor",
        "mainWindowMenuColor",
        "mainWindowStatus1Color",
        "mainWindowStatus2Color",
        "mainWindowFrameColor",
        "viewAreaHasScrolled",
        "viewAreaHasControl",
        "viewAreaColor",
        "controlDeskHasBox",
        "controlDeskHasBoxMenu",
        "controlDeskHasScrolled",
        "controlDeskHasControl",
        "controlDeskApplMinWidth",
        "controlDeskApplMinHeight",
        "controlDeskBoxHeight",
        "controlDeskColor",
        "controlDeskBoxColor",
        "controlDeskDialogColor",
        "controlDeskIconName",
        "controlDeskIconLabelColor",
        "controlDeskDragIconName",
        "controlDeskIconType",
        "navTreePresent",
        "navTreeHasBox",
        "navTreeIntegrated",
        "navTreeWidth",
        "navTreeHeight",
        "navTreeDepth",
        "navTreeVReference",
        "navTreeHReference",
        "navTreeBoxColor",
        "navTreeColor",
        "scrolledBoxBoxWidth",
        "scrolledBoxBoxHeight",
        "scrolledBoxBoxLabelHeight",
        "applShellLabelColor",
        "applShellIconColor",
        "applToolLabelColor",
        "applToolIconColor",
        "viewNodeWidth",
        "viewNodeHeight",
        "treeSiblingSeparation",
        "treeLevelSeparation",
        "treeMaxLevel",
        "treeLineColor",
        "replaceView",
        "thereAreInternalTools",
        "dragCursorShape",
        "applicationBoxHeight",
        "dialogDisplayShellColor",
        "defaultColor",
        "defaultLabelColor",
        "viewShownColor",
        "viewNotShownColor",
        "statusLine1Font",
        "statusLine2Font",
        "treeButtonFont",
        "toolsButtonFont",
        "toolPaletteBoxesFont",
        "controlDeskTitleFont",
        "applicationBoxFont",
        "applicationCacheAndParkFont",
        "navTreeBoxesPopupMenuFont"
    };
    static_assert(sizeof(recordOrder) / sizeof(recordOrder[0]) == eui_resource_num, "97 fields");
    // The offset stands first in the pair, so sorting goes by position in the record; the name
    // would decide only between equal offsets.
    std::vector<std::pair<Cardinal, std::string>> byOffset;
    // Two entries that fill the same field collapse into one element here, so the size falls below
    // 97.
    std::set<Cardinal> offsets;
    for (int i = 0; i < eui_resource_num; ++i) {
        byOffset.emplace_back(euiResources[i].resource_offset, euiResources[i].resource_name);
        offsets.insert(euiResources[i].resource_offset);
        // The last byte an entry writes must still lie inside the record.
        EXPECT_LE(euiResources[i].resource_offset + euiResources[i].resource_size, sizeof(EuiResources));
    }
    EXPECT_EQ(97u, offsets.size());
    std::sort(byOffset.begin(), byOffset.end());
    for (int i = 0; i < eui_resource_num; ++i) EXPECT_EQ(recordOrder[i], byOffset[i].second) << i;
}

class EuiLoad : public qzgui::GuiTest {
protected:
    // Fills a record as the program would get it: a setting in the display's database wins,
    // otherwise the entry's default is converted and stored. Settings a test wants to see must
    // therefore be in the database before this call. The record is returned by value, but its
    // strings and font lists are pointers to data it does not own.
    EuiResources load() {
        EuiResources r;
        // Bytes a too-wide entry would write stand out against this pattern.
        memset(static_cast<void*>(&r), 0xA5, sizeof r);
        // The last two arguments are an empty argument list, so no value passed in code can take
        // precedence over the database and the defaults.
        XtGetApplicationResources(topLevel(), &r, euiResources, eui_resource_num, nullptr, 0);
        return r;
    }
};

// Checks the stored values where the table tests check the entries, so the conversions from text
// and from immediate values are covered too.
TEST_F(EuiLoad, DefaultsFillEveryField) {
    EuiResources r = load();
    const char* base = reinterpret_cast<const char*>(&r);
    for (const Expected& e : kTable) {
        SCOPED_TRACE(e.name);
        const char* at = base + e.offset;
        switch (e.kind) {
        // A Boolean is true for each non-zero value, so both sides are reduced to true or false
        // before they are compared.
        case Boolean_: EXPECT_EQ(e.number != 0, *reinterpret_cast<const Boolean*>(at) != 0); break;
        // Read with the width of the field's own type. If Xt had stored only a part of it, bytes
        // of the 0xA5 pattern would remain and spoil the number.
        case Dimension_: EXPECT_EQ(e.number, *reinterpret_cast<const Dimension*>(at)); break;
        case Position_: EXPECT_EQ(e.number, *reinterpret_cast<const Position*>(at)); break;
        case Int_: EXPECT_EQ(e.number, *reinterpret_cast<const int*>(at)); break;
        case String_: EXPECT_STREQ(e.text, *reinterpret_cast<const String*>(at)); break;
        case FontList_: EXPECT_NE(nullptr, *reinterpret_cast<const XmFontList*>(at)); break;
        }
    }
    // These two are read through the members and not through an offset from the table, which ties
    // the offsets to the names the program uses.
    EXPECT_EQ(52, r.dragCursorShape);
    EXPECT_EQ(20, r.applicationBoxHeight);
}

TEST_F(EuiLoad, ResourcesSetForTheProgramOverrideTheDefaults) {
    // This is the database Xt consults for the display, so lines put into it reach the load below.
    // The leading asterisk is a loose binding: the setting applies whatever program name and class
    // the shell was created with.
    XrmDatabase db = XtDatabase(display());
    XrmPutLineResource(&db, "*shellWidth: 812");
    XrmPutLineResource(&db, "*navTreeIntegrated: True");
    XrmPutLineResource(&db, "*viewShownColor: red");
    // A negative number shows that the field is a signed Position; a Dimension could not hold -5.
    XrmPutLineResource(&db, "*shellY: -5");
    EuiResources r = load();
    EXPECT_EQ(812, r.shellWidth);
    EXPECT_TRUE(r.navTreeIntegrated);
    EXPECT_STREQ("red", r.viewShownColor);
    EXPECT_EQ(-5, r.shellY);
    // Was not set above, so the table's default has to survive next to the overridden entries.
    EXPECT_EQ(550, r.shellHeight);
}

// The drag cursor's shape from a resource file lands in its own field and
// leaves its neighbours alone.
TEST_F(EuiLoad, DimensionFromAResourceFileFillsOnlyItsField) {
    std::string path = "/tmp/eui_resources_test.ad";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs("*dragCursorShape: 130\n*applicationBoxHeight: 33\n", f);
    // Closing writes out the buffered text; the resource manager opens the file by its path and
    // would otherwise find it empty.
    fclose(f);
    XrmDatabase db = XtDatabase(display());
    // True lets the file's entries replace those already in the database with the same specifier.
    XrmCombineFileDatabase(path.c_str(), &db, True);
    EuiResources r = load();
    EXPECT_EQ(130, r.dragCursorShape);
    EXPECT_EQ(33, r.applicationBoxHeight);
    // The neighbours follow from the record's order: thereAreInternalTools, dragCursorShape,
    // applicationBoxHeight, dialogDisplayShellColor. The two set fields lie between the two
    // checked here, so a store that is too wide would show in one of them.
    EXPECT_TRUE(r.thereAreInternalTools);
    EXPECT_STREQ("gray", r.dialogDisplayShellColor);
    remove(path.c_str());
}

}  // namespace
