// The built-in menu functions: the table of the words a registration names
// after "f." (f.action, f.menu and the map program's own commands), with what
// each needs before its entry is sensitive and what runs when it is chosen;
// and the dispatcher of the command rows.
#pragma once

#include <X11/Intrinsic.h>

class Main_win;

// Row kinds.
enum FunctionKind { functionAction = 1, functionMenu = 2, functionBuiltin = 4 };

// Row flags: availability and form (a set bit permits unless said).
enum FunctionFlag {
    fnTakesArgument = 0x001,    // f.action and f.menu only
    fnSubMenu = 0x002,          // a cascade of toggles made by createSubMenu; never greyed
    fnOnSnapshot = 0x004,
    fnOnReadOnly = 0x008,
    fnSnapshotOnly = 0x020,
    fnReadOnlyOnly = 0x040,
    fnWithoutMap = 0x080,
    fnWithoutSubmap = 0x100,
    fnNeedsHighlight = 0x200,
    fnNeedsClipboard = 0x400,
    fnObjectAttributes = 0x800,  // the object menu's attribute test decides
};

// Called with the chosen entry's widget, the row's argument and the call
// data; the result is not used.
typedef void (*FunctionHandler)(Widget widget, int argument, XtPointer callData);
// A sub-menu row's creator: (the menu the cascade goes into, out the cascade
// button, the entry's label, the window being built or null) -> the new
// pull-down.
typedef Widget (*SubMenuCreator)(Widget parent, Widget* cascade, const char* label, Main_win* window);

struct FunctionKeyword {
    const char* name;  // the word after "f.", lower case
    int kind;
    int flags;
    int minSelected;
    int maxSelected;  // 0: no upper limit
    FunctionHandler handler;
    int argument;
    SubMenuCreator createSubMenu;
};

enum { functionRows = 102 };
// The rows, in table order; constant. NumFunctions holds their number.
extern FunctionKeyword Functions[functionRows];
extern int NumFunctions;

// The commands DoMenuFunction runs, by argument.
enum MenuCommand {
    cmdRefreshMap = 1,
    cmdCloseSnapshot = 2,
    cmdCutObjSubmap = 3,
    cmdCutObj = 4,
    cmdCopyObjSubmap = 5,
    cmdCopyObj = 6,
    cmdPaste = 7,
    cmdDeleteObjSubmap = 8,
    cmdDeleteObj = 9,
    cmdHideObjSubmap = 10,
    cmdHideObj = 11,
    cmdDeleteSubmap = 12,
    cmdSelectHighlighted = 13,
    cmdClearHighlights = 14,
    cmdRedoLayout = 16,
    cmdUnhide = 17,
    cmdUnhideAll = 18,
    cmdManageObjects = 19,
    cmdUnmanageObjects = 20,
    cmdAcknowledge = 21,
    cmdUnacknowledge = 22,
    cmdShowMarginal = 23,   // to cmdShowUnreachable 31, in status order
    cmdShowUnreachable = 31,
    cmdSortLabel = 32,      // to cmdSortMacAddr 41, in sort-order order
    cmdSortMacAddr = 41,
};

// The row named by a word (without "f."), compared without regard to case;
// the first match in table order, or null.
FunctionKeyword* findFunction(const char* name);

// The handler of every command row: runs the command the argument selects
// for the window that holds the widget (the menu bar's, else the object
// menu's, whose commands then act on the popup symbol's object). Arguments
// the table does not list do nothing.
void DoMenuFunction(Widget widget, int argument, XtPointer callData);
