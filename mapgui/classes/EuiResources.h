// The window framework's X resources: one record with a field per resource,
// filled once at start-up from the table euiResources.
#pragma once

#include <Xm/Xm.h>

// Holds the framework's settings in one flat record, which the resource loader fills through byte
// offsets and DisplayShell::checkResources repairs against the screen size. A field's type fixes
// how many bytes belong at its offset, so it has to agree with the size in its table entry. The 97
// fields match eui_resource_num: a new field also needs a table entry and a higher count, or it
// stays zero.
struct EuiResources {
    // Boolean is Xt's own type, normally one byte, unlike int. With usual alignment this field is
    // at offset 0 and shellWidth at 2, so a four-byte write here would also overwrite the width.
    Boolean shellIconify{};
    // Dimension is an unsigned 16-bit type: storing the result of 10 - 20 gives 65526, so compare
    // before subtracting sizes.
    Dimension shellWidth{};
    Dimension shellHeight{};
    // Position is signed, so a window can lie left of or above the screen's origin. Zero is a
    // valid coordinate as well as the initial value, so it can't show that nothing was set.
    Position shellX{};
    Position shellY{};
    Boolean toolShellIconify{};
    Dimension toolShellWidth{};
    Dimension toolShellHeight{};
    Position toolShellX{};
    Position toolShellY{};
    Boolean navTreeShellIconify{};
    Dimension navTreeShellWidth{};
    Dimension navTreeShellHeight{};
    Position navTreeShellX{};
    Position navTreeShellY{};
    Boolean toolPalettePresent{};
    Boolean toolPaletteHasBox{};
    Boolean toolPaletteIntegrated{};
    Dimension toolPaletteWidth{};
    Dimension toolPaletteHeight{};
    int toolPaletteHReference{};
    int toolPaletteVReference{};
    // Null until loaded. A loaded String points into storage that Xt manages, so it must not be
    // freed or written through this record.
    String toolPaletteBoxColor{};
    String toolPaletteColor{};
    Dimension toolBoxHeight{};
    Dimension toolBoxLabelHeight{};
    Boolean mainWindowHasMenu{};
    Boolean mainWindowHasMessage{};
    Dimension mainWindowWidth{};
    Dimension mainWindowHeight{};
    Dimension mainWindowMessageHeight{};
    Dimension mainWindowControlHeight{};
    int mainWindowVReference{};
    int mainWindowHReference{};
    String mainWindowColor{};
    String mainWindowMenuColor{};
    String mainWindowStatus1Color{};
    String mainWindowStatus2Color{};
    String mainWindowFrameColor{};
    Boolean viewAreaHasScrolled{};
    Boolean viewAreaHasControl{};
    String viewAreaColor{};
    Boolean controlDeskHasBox{};
    Boolean controlDeskHasBoxMenu{};
    Boolean controlDeskHasScrolled{};
    Boolean controlDeskHasControl{};
    Dimension controlDeskApplMinWidth{};
    Dimension controlDeskApplMinHeight{};
    Dimension controlDeskBoxHeight{};
    String controlDeskColor{};
    String controlDeskBoxColor{};
    String controlDeskDialogColor{};
    String controlDeskIconName{};
    String controlDeskIconLabelColor{};
    String controlDeskDragIconName{};
    int controlDeskIconType{};
    Boolean navTreePresent{};
    Boolean navTreeHasBox{};
    Boolean navTreeIntegrated{};
    Dimension navTreeWidth{};
    Dimension navTreeHeight{};
    Dimension navTreeDepth{};
    int navTreeVReference{};
    int navTreeHReference{};
    String navTreeBoxColor{};
    String navTreeColor{};
    Dimension scrolledBoxBoxWidth{};
    Dimension scrolledBoxBoxHeight{};
    Dimension scrolledBoxBoxLabelHeight{};
    String applShellLabelColor{};
    String applShellIconColor{};
    String applToolLabelColor{};
    String applToolIconColor{};
    Dimension viewNodeWidth{};
    Dimension viewNodeHeight{};
    Dimension treeSiblingSeparation{};
    Dimension treeLevelSeparation{};
    int treeMaxLevel{};
    String treeLineColor{};
    Boolean replaceView{};
    Boolean thereAreInternalTools{};
    Dimension dragCursorShape{};
    Dimension applicationBoxHeight{};
    String dialogDisplayShellColor{};
    String defaultColor{};
    String defaultLabelColor{};
    String viewShownColor{};
    String viewNotShownColor{};
    // Null until loaded. Motif looks for a default font among a widget's ancestors when it is
    // created with a null font list.
    XmFontList statusLine1Font{};
    XmFontList statusLine2Font{};
    XmFontList treeButtonFont{};
    XmFontList toolsButtonFont{};
    XmFontList toolPaletteBoxesFont{};
    XmFontList controlDeskTitleFont{};
    XmFontList applicationBoxFont{};
    XmFontList applicationCacheAndParkFont{};
    XmFontList navTreeBoxesPopupMenuFont{};
};

// The number of entries of euiResources.
constexpr int eui_resource_num = 97;

// The resource table in the loader's order, each entry with its field's
// offset in EuiResources.
extern XtResource euiResources[eui_resource_num];
