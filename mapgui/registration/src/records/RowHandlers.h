// The handlers the function table names for its dialog, exit and popup
// symbol rows: each turns the table's (widget, argument, call data) into the
// call of the code that does the work.
#pragma once

#include <X11/Intrinsic.h>

void dialogRow(Widget widget, int argument, XtPointer callData);
void exitRow(Widget widget, int argument, XtPointer callData);
void openSymbolRow(Widget widget, int argument, XtPointer callData);
void starCenterRow(Widget widget, int argument, XtPointer callData);
void changeSymbolRow(Widget widget, int argument, XtPointer callData);
void describeSymbolRow(Widget widget, int argument, XtPointer callData);
void deletePopupSymbolRow(Widget widget, int argument, XtPointer callData);
void hidePopupSymbolRow(Widget widget, int argument, XtPointer callData);
void describeObjectRow(Widget widget, int argument, XtPointer callData);
void objectAttributesRow(Widget widget, int argument, XtPointer callData);
