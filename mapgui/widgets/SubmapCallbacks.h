// The submap window's callbacks and the built-in symbol actions bound by the
// registration's function keywords. Each takes (widget, client data, call
// data).
#pragma once

#include <X11/Intrinsic.h>

void Select_CB(Widget widget, XtPointer clientData, XtPointer callData);
void Move_CB(Widget widget, XtPointer clientData, XtPointer callData);
void EuiDrag_CB(Widget widget, XtPointer clientData, XtPointer callData);
void Popup_CB(Widget widget, XtPointer clientData, XtPointer callData);
void Resize_CB(Widget widget, XtPointer clientData, XtPointer callData);
// An empty button press and release handler.
void BugWorkaround_CB(Widget widget, XtPointer clientData, XEvent* event, Boolean* continueToDispatch);
void ShowRoot_CB(Widget widget, XtPointer clientData, XtPointer callData);
void ShowParent_CB(Widget widget, XtPointer clientData, XtPointer callData);
void ShowHome_CB(Widget widget, XtPointer clientData, XtPointer callData);
void Maximize_CB(Widget widget, XtPointer clientData, XtPointer callData);
void Minimize_CB(Widget widget, XtPointer clientData, XtPointer callData);
// The window manager's delete of an application shell.
void Close_CB(Widget widget, XtPointer clientData, XtPointer callData);

// Built-in symbol actions.
void OpenSymbol_CB(Widget widget, XtPointer clientData, XtPointer callData);
void StarCenter_CB(Widget widget, XtPointer clientData, XtPointer callData);
void ChangeSymbol_CB(Widget widget, XtPointer clientData, XtPointer callData);
void DescSymbol_CB(Widget widget, XtPointer clientData, XtPointer callData);
void DeleteSymbol_CB(Widget widget, XtPointer clientData, XtPointer callData);
void HideSymbol_CB(Widget widget, XtPointer clientData, XtPointer callData);
void DescObject_CB(Widget widget, XtPointer clientData, XtPointer callData);
void ObjAttributes_CB(Widget widget, XtPointer clientData, XtPointer callData);
