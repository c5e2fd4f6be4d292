// Menus, option menus and button panels built from item tables.
#pragma once

#include <Xm/Xm.h>

// The five-field item of option menus and button panels.
struct ButtonItem {
    const char* label = nullptr;
    const char* name = nullptr;  // null for the default
    XtCallbackProc callback = nullptr;
    XtPointer clientData = nullptr;
    char isDefault = 0;  // the option menu's initial choice, the panel's default button
};

// The keyed form of the table-driven creators; for toggle tables the last
// field is the initial state.
struct KeyedItem {
    int key = 0;
    const char* label = nullptr;
    const char* name = nullptr;
    XtCallbackProc callback = nullptr;
    XtPointer clientData = nullptr;
    char isDefault = 0;
};

// (user data, key, label) -> the label to use.
typedef const char* (*ItemTranslateProc)(XtPointer userData, int key, const char* label);

Widget CreatePulldownMenu(Widget parent, Widget* cascade, const char* label, const char* name,
                          XtCallbackProc callback, XtPointer clientData);
Widget CreateOptionMenu(Widget parent, const char* label, const char* name, ButtonItem* items, int count, int gadget,
                        Widget** buttons);
Widget CreateLongOptionMenu(Widget parent, const char* label, const char* name, ButtonItem* items, int count,
                            int perPane, const char* moreLabel, int gadget, Widget** buttons);
Widget CreateMenuItem(Widget parent, const char* label, const char* name, int toggle, XtCallbackProc callback,
                      XtPointer clientData);
Widget CreateSimplePulldown(Widget parent, const char* name);
Widget CreateButtonPanel(Widget parent, const char* name, ButtonItem* items, int count, int gadget, Widget** buttons);
Widget CreateVerticalButtonPanel(Widget parent, const char* name, ButtonItem* items, int count, int gadget,
                                 Widget** buttons);
Widget CreateButtonPanelFromTable(Widget parent, const char* name, KeyedItem* items, int count,
                                  ItemTranslateProc translate, XtPointer userData, int gadget, Widget** buttons,
                                  int slotWidth);
Widget CreateVerticalButtonPanelFromTable(Widget parent, const char* name, KeyedItem* items, int count,
                                          ItemTranslateProc translate, XtPointer userData, int gadget,
                                          Widget** buttons, int slotWidth);
void CreateButtonsFromTable(Widget parent, KeyedItem* items, int count, ItemTranslateProc translate,
                            XtPointer userData, Widget** buttons);
void CreateTogglesFromTable(Widget parent, KeyedItem* items, int count, ItemTranslateProc translate,
                            XtPointer userData, Widget** buttons);
// A new array of button items; the caller frees it with XtFree.
ButtonItem* TranslateItemTable(KeyedItem* items, int count, ItemTranslateProc translate, XtPointer userData);
void SetLabelText(Widget widget, const char* label);
void destroySubMenuCallback(Widget widget, XtPointer clientData, XtPointer callData);
