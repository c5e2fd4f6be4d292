// Toolkit conveniences: colour and font conversion, compound strings,
// destruction test and reparenting of realized widgets.
#pragma once

#include <Xm/Xm.h>

// Falls back to "XtDefaultBackground".
Pixel XzrConvertColor(Widget widget, const char* colorName);
// Falls back to "fixed".
XmFontList XzrConvertFontList(Widget widget, const char* fontListName);
XmString XzrCreateString(const char* text);
// One compound string per line; null and 0 for an empty text.
XmString* XzrCreateStringLines(const char* text, int* count);
void XzrFreeStringTable(XmString* table, int count);
// True only while the widget shield is off and the widget is being destroyed.
Boolean XzrIsBeingDestroyed(Widget widget);
void XzrReparentWidget(Widget widget, Widget newParent);
