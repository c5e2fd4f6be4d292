// The submap list dialog ("Submaps in Map" or "Submaps in Snapshot"): the
// submaps of a map as the hierarchy their symbols lead through, ordered by
// hierarchy, name or layout, found by a case-insensitive pattern, and opened,
// described, deleted or made the home submap. One dialog for the open map and
// one for the open snapshot.
#pragma once

#include <regex.h>
#include <X11/Intrinsic.h>

#include <memory>

#include "dialogs/Dialog.h"

class Map;
class SubmapInfoEntry;
class SubmapInfoOrderList;
class SubmapInfoTree;
class Submap;

namespace submaplist {
struct Route;
}

// Orderings of the list.
enum { submapOrderName = 0, submapOrderLayout = 1, submapOrderHierarchy = 2 };

class SubmapDialog : public Dialog {
public:
    // Builds the dialog of the map's kind (map or snapshot). Made by
    // showSubmapList only, while that kind has none (it updates and raises
    // that one instead).
    SubmapDialog(Widget parent, Map* map, int kind);
    ~SubmapDialog() override;
    // Hides the dialog and deselects the list; it stays for the next request.
    void okAction() override;
    void cancelAction() override;
    // Hides, clears its static and closes.
    void mapClosing() override;
    // The snapshot's dialog hides, clears snapSubmapListBox and closes.
    void snapshotClosing() override;

    // "Submaps in " and "Map" or "Snapshot"; a new text the caller frees.
    static char* titleFor(Map* map);
    void createContents();
    // Rebuilds the hierarchy; answers the number of entries.
    int buildTree();
    void buildEntryTexts();
    void updateList();
    // The entry at the list position (from 1); for 0 the entry of the first
    // selected position; null when there is none.
    SubmapInfoEntry* entryAt(int position);
    // The ordering of the toggle that changed.
    void setOrdering(Widget toggle);
    void updateButtons();
    void setHome();

    // Finding.
    void compilePattern();
    void forgetPattern();
    void findFirst();
    void findAgain(bool next);
    void findFieldFocus(bool in);

    SubmapInfoOrderList* entryList() const { return entries; }
    Widget listWidget() const { return submapList; }

    static SubmapDialog* mapSubmapListBox;
    static SubmapDialog* snapSubmapListBox;

    Widget homeText = nullptr;
    Widget submapList = nullptr;
    Widget findText = nullptr;
    Widget openButton = nullptr;
    Widget findNextButton = nullptr;
    Widget findPrevButton = nullptr;
    Widget hierarchyToggle = nullptr;
    Widget nameToggle = nullptr;
    Widget layoutToggle = nullptr;
    int ordering = submapOrderHierarchy;
    Widget* commandButtons = nullptr;  // owned; the command panel in order
    int commandCount = 0;
    SubmapInfoOrderList* entries = nullptr;  // owned; position p is element p - 1
    SubmapInfoTree* tree = nullptr;          // owned with its nodes and entries
    char* titleBuffer = nullptr;             // owned
    Map* map = nullptr;                      // not owned
    int* matches = nullptr;                  // owned; list indexes from 0
    int matchCount = 0;
    int currentMatch = 0;
    bool readOnly = false;
    bool searched = false;
    char* patternText = nullptr;  // owned; the text compiled last
    regex_t* pattern = nullptr;   // owned

private:
    friend struct submaplist::Route;

    // The commands of the panel and the list.
    void refreshCommand();
    void openCommand(int position);
    void describeCommand();
    void deleteCommand();
    // The submap of the entry at the position (0: the selection), null
    // without one; tells the operator when it has gone since the list was
    // made (the dialog may be gone too when that box returns).
    Submap* chosenSubmap(int position);
    void showMatch(int index);
    // regfree only what regcomp compiled, and only once.
    void releasePattern();
    void deleteTree();

    // False once the object is gone. The widgets, and the route they hold,
    // outlive the object by a moment, so the route cannot keep the dialog
    // alive the way a callback's scope does: it asks this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    submaplist::Route* route_ = nullptr;  // owned by the widgets
    bool patternCompiled_ = false;
};

// Opens the list for the map over the parent, which the submap descriptions
// its Describe opens are parented on too.
void showSubmapList(Widget parent, Map* map);

// Abbreviations of the layout codes 0 to 7: the built-in texts, replaced by
// the catalogue's when the first list is built.
extern const char* layoutName[8];
