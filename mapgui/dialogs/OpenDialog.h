// Opening a dialog by its kind, the number the registration's built-in
// functions name it by (also the dialog's help kind).
#pragma once

#include <X11/Intrinsic.h>

class Main_win;

enum DialogKind {
    dialogNewMap = 2,
    dialogConfigMap = 3,
    dialogAvailMaps = 4,
    dialogSaveMap = 5,
    dialogMapDesc = 6,
    dialogCreateSnap = 7,
    dialogAvailSnaps = 8,
    dialogSnapDesc = 9,
    dialogAddObj = 10,
    dialogAddObjDesc = 11,
    dialogSetAttr = 12,
    dialogSetSelName = 13,
    dialogSetExecApp = 15,
    dialogTargetObj = 16,
    dialogAddConn = 17,
    dialogChangeIcon = 19,
    dialogChangeConn = 20,
    dialogSymDesc = 21,
    dialogObjDesc = 22,
    dialogNewSubmap = 25,
    dialogListSubmaps = 26,
    dialogSubmapDesc = 27,
    dialogSelObjs = 28,
    dialogLocateName = 29,
    dialogLocateType = 30,
    dialogLocateComment = 31,
    dialogLocateStatus = 32,
    dialogLocateAttr = 33,
    dialogLocateLabel = 34,
    dialogSetAccess = 36,
    dialogConfigUsers = 37,
    dialogLegend = 40,
    dialogOnVersion = 43,
    dialogAppIndex = 49,
    dialogBackground = 50,
    dialogShowSubmaps = 51,
    dialogListHidden = 52,
};

// From a menu item (its widget, no window) or from a window's symbol popup
// (null widget, the window). Kinds without a dialog open nothing.
void openDialogByKind(Widget widget, int kind, Main_win* window);
