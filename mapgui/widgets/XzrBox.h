// The box widget: a bevelled box with an icon (a colour or a picture), label
// lines, a hachure mark and a popup menu built from item records.
#pragma once

#include <X11/Intrinsic.h>

struct PtrList;

extern WidgetClass xzrBoxWidgetClass;

// One popup menu item, in menu order; a null name is a separator. The caller
// frees its item list and records after XzrBoxCreatePopupMenu.
struct XzrPopupItem {
    char* name = nullptr;
    XtCallbackProc callback = nullptr;
    XtPointer clientData = nullptr;
    PtrList* submenuItems = nullptr;  // of XzrPopupItem, or null
    char* submenuName = nullptr;
};

// Builds the box's popup menu "menu" from a list of XzrPopupItem records.
void XzrBoxCreatePopupMenu(Widget box, const char* title, PtrList* items, Pixel background);
// The item at the end of the path of names; nothing without a menu.
void XzrSetMenuItemSensitive(Widget box, char** path, int count, Boolean sensitive);
void XzrBoxDrawHachure(Widget box);
