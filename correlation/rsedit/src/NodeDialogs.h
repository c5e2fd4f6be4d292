// The node dialogs of this editor, one for each kind of rule node it makes,
// and the choice of a node's dialog by the kind of its rule node.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "DialogFields.h"
#include "SelectionDialog.h"
#include "TrapCatalog.h"
#include "rsGuiCfm.h"

class ActionDnode;
class AttrDelayDnode;
class AttrJoinDnode;
class AttrListElem;
class CheckRouteDnode;
class CompareMIBDnode;
class OverrideCorrDnode;
class SetMIBDnode;
class SetStateDnode;
class EventAttrDnode;
class ZRCollCmpDnode;
struct ZRFieldSettings;
class PageDnode;
class PagingProfile;
class EventThreshDnode;
class TrapIDDnode;
class zrcString;
class GVCompareDnode;
class SetGlobalDnode;
class RuleSet;
class UserExitDnode;

// The dialog of the node's kind, open; null for a kind without one (a
// plain root silently, any other with "Error! Unknown node type").
rsGuiCfm* makeNodeDialog(rsGuiNode* guiNode, Widget parent, Dnode* node);

// Forward, Resolve and Block: a comments field alone.
class CommentCfm : public rsGuiCfm {
public:
    struct Style {
        const char* shellName;
        int titleNumber;
        const char* title;
        const char* helpName;
        bool cursorAtStart;
        bool emptyClears;
    };
    CommentCfm(rsGuiNode* guiNode, Widget parent, const Style& style);
    void* DisplayDnode() override;
    const char* HelpName() override { return style_.helpName; }
    Widget GetShell() override { return shell_; }

    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

    static const Style kForward;
    static const Style kResolve;
    static const Style kBlock;

private:
    Style style_;
    Widget desText_ = nullptr;
    Dnode* dnode_;
    Widget shell_ = nullptr;
};

class ForwardCfm : public CommentCfm {
public:
    ForwardCfm(rsGuiNode* g, Widget parent, const char*) : CommentCfm(g, parent, kForward) {}
};
class ResolveCfm : public CommentCfm {
public:
    ResolveCfm(rsGuiNode* g, Widget parent, const char*) : CommentCfm(g, parent, kResolve) {}
};
class BlockCfm : public CommentCfm {
public:
    BlockCfm(rsGuiNode* g, Widget parent, const char*) : CommentCfm(g, parent, kBlock) {}
};

class ActionCfm : public rsGuiCfm {
public:
    ActionCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "ActionCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    ActionDnode* dnode_;
    Widget actionText_ = nullptr;
    Widget desText_ = nullptr;
    Widget shell_ = nullptr;
};

// The inline action: its command, the wait for it and the comparison of
// its exit code.
class UserExitCfm : public rsGuiCfm {
public:
    static constexpr int kOperatorCount = 6;
    UserExitCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "UserExitCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    // The code of the operator button the menu shows.
    int SelectedOperator() const;

    Widget desText_ = nullptr;
    Widget commandText_ = nullptr;
    Widget timeoutText_ = nullptr;
    Widget optionMenu_ = nullptr;
    Widget rcText_ = nullptr;
    UserExitDnode* dnode_;
    Widget shell_ = nullptr;
    Widget operators_[kOperatorCount] = {};
};

// The check-route node: the route's two ends, when the event goes on, and
// the SNMP settings of the walk.
class CheckRtCfm : public rsGuiCfm {
public:
    CheckRtCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "CheckRtCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    // A read-only text beside its "Select..." button; returns the text.
    Widget selectRow(Widget form, Widget above, const char* textName, const char* buttonName, XtCallbackProc select);
    static void sourceSelectCB(Widget w, XtPointer client, XtPointer call);
    static void destSelectCB(Widget w, XtPointer client, XtPointer call);

    CheckRouteDnode* dnode_;
    Widget sourceText_ = nullptr;
    Widget destText_ = nullptr;
    Widget radio_ = nullptr;
    Widget communityText_ = nullptr;
    Widget remotePortText_ = nullptr;
    Widget localPortText_ = nullptr;
    Widget retriesText_ = nullptr;
    Widget desText_ = nullptr;
    Widget shell_ = nullptr;
};

// The threshold node: which of the like events go on, the count and the
// time window, and the attributes that make events alike.
class ThresholdCfm : public rsGuiCfm {
public:
    static constexpr int kRows = 9;
    static constexpr int kUnits = 4;
    ThresholdCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "ThresholdCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);
    static void toggled(Widget w, XtPointer client, XtPointer call);
    static void attrSelectCB(Widget w, XtPointer client, XtPointer call);

private:
    struct Row {
        Widget toggle = nullptr;
        Widget select = nullptr;
        Widget text = nullptr;
        Widget label = nullptr;
        Widget buttons = nullptr;
    };
    // A row set or unset: an unset row empties itself and every row below.
    void rowChanged(int r, bool set);
    // The attribute selection's open flag, one per dialog.
    std::string selectionKey() const;

    EventThreshDnode* dnode_;
    Widget countText_ = nullptr;
    Widget desText_ = nullptr;
    Widget periodText_ = nullptr;
    Widget typeBox_ = nullptr;
    Widget unitMenu_ = nullptr;
    Row rows_[kRows];
    Widget units_[kUnits] = {};
    Widget shell_ = nullptr;
};

class RulesetCfm : public rsGuiCfm {
public:
    RulesetCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "RulesetCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    Widget desText_ = nullptr;
    Widget radio_ = nullptr;
    RuleSet* dnode_;
    Widget shell_ = nullptr;
};

// Pass on Match and Reset on Match: the comparison list of an attribute-pair
// node in a working copy, the time window and the multiple-match choice.
class ComparisonCfm : public rsGuiCfm {
public:
    static constexpr int kOperators = 6;
    // "Add" stops at this many lines; a node that holds more keeps them all.
    static constexpr int kAddLimit = 10;
    struct Style {
        int titleNumber;
        const char* title;
        const char* helpName;
        int geNumber;  // the menu's labels of codes 4 and 5
        const char* geLabel;
        int leNumber;
        const char* leLabel;
        int event2Number;
        const char* event2Label;
        int timeNumber;
        const char* timeLabel;
        int event1Offset;
        int commentsOffset;
        const char* noNodeOnShow;
        const char* noNodeOnStore;
    };
    static const Style kPassOnMatch;
    static const Style kResetOnMatch;
    struct Entry {
        std::string attr1;
        std::string attr2;
        int op;
    };

    void* DisplayDnode() override;
    const char* HelpName() override { return style_.helpName; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

    // The list label of an operator code ("Equal To" for one it does not know)
    // and a comparison's list line.
    static std::string operatorName(int code);
    static std::string lineOf(const Entry& e);

protected:
    ComparisonCfm(rsGuiNode* guiNode, Widget parent, const Style& style, Dnode* node);
    virtual int pairCount() = 0;
    virtual AttrListElem* pairAt(int i) = 0;
    virtual void clearPairs() = 0;
    virtual void addPair(const char* attr1, const char* attr2, int op) = 0;
    virtual long timeWindow() = 0;
    virtual void setTimeWindow(long t) = 0;
    virtual int multiMatch() = 0;
    virtual void setMultiMatch(int m) = 0;

private:
    static void selectedCB(Widget w, XtPointer client, XtPointer call);
    static void addCB(Widget w, XtPointer client, XtPointer call);
    static void modifyCB(Widget w, XtPointer client, XtPointer call);
    static void deleteCB(Widget w, XtPointer client, XtPointer call);
    static void upCB(Widget w, XtPointer client, XtPointer call);
    static void downCB(Widget w, XtPointer client, XtPointer call);
    static void textEnteredCB(Widget w, XtPointer client, XtPointer call);
    static void select1CB(Widget w, XtPointer client, XtPointer call);
    static void select2CB(Widget w, XtPointer client, XtPointer call);
    // The selected line's position from 1; 0 with none.
    int selected() const;
    Entry typed() const;
    // True, after the error box, when an attribute could not be stored.
    bool refused(const Entry& e);
    void refreshAdd();

    Style style_;
    Dnode* node_;
    std::vector<Entry> work_;
    Widget list_ = nullptr;
    Widget add_ = nullptr, modify_ = nullptr, delete_ = nullptr, up_ = nullptr, down_ = nullptr;
    Widget attr1_ = nullptr, attr2_ = nullptr;
    Widget hours_ = nullptr, minutes_ = nullptr, seconds_ = nullptr;
    dialogfields::OptionMenu operators_;
    dialogfields::OptionMenu multi_;
    Widget desText_ = nullptr;
    Widget shell_ = nullptr;
};

class CorrAttrCfm : public ComparisonCfm {
public:
    CorrAttrCfm(rsGuiNode* guiNode, Widget parent, const char* text);

protected:
    int pairCount() override;
    AttrListElem* pairAt(int i) override;
    void clearPairs() override;
    void addPair(const char* attr1, const char* attr2, int op) override;
    long timeWindow() override;
    void setTimeWindow(long t) override;
    int multiMatch() override;
    void setMultiMatch(int m) override;

private:
    AttrJoinDnode* join_;
};

class CorrDelayCfm : public ComparisonCfm {
public:
    CorrDelayCfm(rsGuiNode* guiNode, Widget parent, const char* text);

protected:
    int pairCount() override;
    AttrListElem* pairAt(int i) override;
    void clearPairs() override;
    void addPair(const char* attr1, const char* attr2, int op) override;
    long timeWindow() override;
    void setTimeWindow(long t) override;
    int multiMatch() override;
    void setMultiMatch(int m) override;

private:
    AttrDelayDnode* delay_;
};

// Set State: the state value and the attribute naming the object.
class SetStateCfm : public rsGuiCfm {
public:
    SetStateCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "SetStateCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    static void selectCB(Widget w, XtPointer client, XtPointer call);
    SetStateDnode* dnode_;
    Widget desText_ = nullptr;
    Widget valueText_ = nullptr;
    Widget objectText_ = nullptr;
    Widget shell_ = nullptr;
};

// Override: the status and severity menus.
class OverrideCfm : public rsGuiCfm {
public:
    OverrideCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "OverrideCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    OverrideCorrDnode* dnode_;
    Widget desText_ = nullptr;
    dialogfields::OptionMenu status_;
    dialogfields::OptionMenu severity_;
    Widget shell_ = nullptr;
};

// Starts the MIB browser, collected by its pid from the event loop.
void startMibBrowser(Widget w);

class SetMIBCfm : public rsGuiCfm {
public:
    SetMIBCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "SetMIBCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);
    static void MibBrowse(Widget w, XtPointer client, XtPointer call);

private:
    static void selectCB(Widget w, XtPointer client, XtPointer call);
    SetMIBDnode* dnode_;
    Widget nameText_ = nullptr, typeText_ = nullptr, valueText_ = nullptr, communityText_ = nullptr;
    Widget sourceText_ = nullptr, desText_ = nullptr, shell_ = nullptr;
};

class CompareMIBCfm : public rsGuiCfm {
public:
    CompareMIBCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "CompareMIBCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);
    static void MibBrowse(Widget w, XtPointer client, XtPointer call);
    // The six comparison buttons, codes 0 to 5.
    static const std::vector<dialogfields::MenuItem> kOperatorItems;

private:
    static void selectCB(Widget w, XtPointer client, XtPointer call);
    CompareMIBDnode* dnode_;
    Widget nameText_ = nullptr, valueText_ = nullptr, communityText_ = nullptr;
    Widget sourceText_ = nullptr, desText_ = nullptr, shell_ = nullptr;
    dialogfields::OptionMenu operators_;
};

// "name.index" split at the first dot: the name before it and the leading
// digits after the run of dots (0 when none); true when there was a dot.
// Without one the whole text is the name and the index is left alone.
bool splitAttribute(const std::string& typed, std::string* name, int* index);

class SetGlobCfm : public rsGuiCfm {
public:
    SetGlobCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "SetGlobCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    // One toggle on (none for null), the fields it allows sensitive.
    void choose(Widget chosen);
    static void toggledCB(Widget w, XtPointer client, XtPointer call);
    static void selectCB(Widget w, XtPointer client, XtPointer call);
    SetGlobalDnode* dnode_;
    Widget nameText_ = nullptr, desText_ = nullptr;
    Widget increment_ = nullptr, decrement_ = nullptr, literal_ = nullptr, attribute_ = nullptr;
    Widget literalText_ = nullptr, attributeText_ = nullptr, select_ = nullptr;
    Widget shell_ = nullptr;
};

class QueryGlobalCfm : public rsGuiCfm {
public:
    QueryGlobalCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "QueryGlobalCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

private:
    void choose(Widget chosen);
    static void toggledCB(Widget w, XtPointer client, XtPointer call);
    static void selectCB(Widget w, XtPointer client, XtPointer call);
    GVCompareDnode* dnode_;
    Widget nameText_ = nullptr, desText_ = nullptr;
    dialogfields::OptionMenu operators_;
    Widget literal_ = nullptr, attribute_ = nullptr, literalText_ = nullptr, attributeText_ = nullptr;
    Widget select_ = nullptr;
    Widget shell_ = nullptr;
};

// Event Attributes: an attribute of the event, the comparison and the value.
class EventAttrCfm : public rsGuiCfm {
public:
    EventAttrCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "EventAttrCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

    // The value list of an attribute (empty for one without a list) and
    // the code a chosen item stands for.
    static std::vector<std::string> valueItems(const std::string& attribute);
    static std::string codeOf(const std::string& attribute, const std::string& item);

private:
    static void attributeSelectCB(Widget w, XtPointer client, XtPointer call);
    static void valueSelectCB(Widget w, XtPointer client, XtPointer call);
    void valueButtonFor(const std::string& attribute);
    EventAttrDnode* dnode_;
    Widget attributeText_ = nullptr, valueText_ = nullptr, valueSelect_ = nullptr, desText_ = nullptr;
    dialogfields::OptionMenu operators_;
    Widget shell_ = nullptr;
};

// Trap Settings: an enterprise of the trap configuration and the traps of
// it that match.
class TrapSetCfm : public rsGuiCfm {
public:
    static constexpr size_t kMostTraps = 160;
    TrapSetCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    void* DisplayDnode() override;
    const char* HelpName() override { return "TrapSetCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);
    static void loadGenSpecBox(Widget w, XtPointer client, XtPointer call);
    static void loadTrapDesc(Widget w, XtPointer client, XtPointer call);

private:
    // The enterprise of the selected line, null with none.
    const TrapCatalog::Enterprise* chosen() const;
    static std::string str(const zrcString& s);
    TrapIDDnode* dnode_;
    Widget parent_;
    TrapCatalog catalog_;
    const TrapCatalog::Enterprise* enterprise_ = nullptr;
    Widget enterpriseList_ = nullptr, trapList_ = nullptr, descText_ = nullptr, desText_ = nullptr;
    dialogfields::OptionMenu operators_;
    Widget shell_ = nullptr;
};

// Pager: whom to page and the message, and the pager fields of the user's
// paging profile completed when they are missing.
class PageCfm : public rsGuiCfm {
public:
    PageCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    ~PageCfm() override { *alive_ = false; }
    void* DisplayDnode() override;
    const char* HelpName() override { return "PageCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);

    // A user id that stays one argument of pageAction.
    static bool validUserId(const std::string& id);
    // The action text: line breaks and "~" as blanks.
    static std::string commandLine(const std::string& user, const std::string& message);

private:
    // False when the user has no profile or it could not be saved.
    bool completeProfile(const std::string& user);
    // The modal "User Paging Information" sub-dialog over profile_.
    void runUserInfo();
    static void userInfoOkCB(Widget w, XtPointer client, XtPointer call);
    static void userInfoCancelCB(Widget w, XtPointer client, XtPointer call);
    static void userInfoGoneCB(Widget w, XtPointer client, XtPointer call);
    static void carrierSelectCB(Widget w, XtPointer client, XtPointer call);

    PageDnode* dnode_;
    Widget parent_;
    Widget userText_ = nullptr, messageText_ = nullptr, desText_ = nullptr, shell_ = nullptr;
    PagingProfile* profile_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool saved_ = true;
    bool done_ = false;
    Widget infoShell_ = nullptr, pinText_ = nullptr, carrierText_ = nullptr, typeBox_ = nullptr;
};

// Set Database Field and Query Database Field.
class DbFieldCfm : public rsGuiCfm {
public:
    struct Style {
        bool query;
        const char* prefix;       // of the widgets and sub-dialogs
        const char* fieldPrefix;  // of the field sub-dialog
        const char* shellName;
        int titleNumber;
        const char* title;
        int height;
        int headingNumber;
        const char* heading;
        const char* helpName;
        const SelectionDialog::Kind* attrKind;
        const SelectionDialog::Kind* oidKind;
        const SelectionDialog::Kind* fieldKind;
    };
    void* DisplayDnode() override;
    const char* HelpName() override { return style_.helpName; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);
    // The object database's fields the nodes can work on: every one but
    // the list fields; the one error item when the database cannot be opened.
    static std::vector<std::string> fieldNames();

protected:
    DbFieldCfm(rsGuiNode* guiNode, Widget parent, const Style& style);

private:
    void choose(Widget chosen);
    static void toggledCB(Widget w, XtPointer client, XtPointer call);
    static void attributeSelectCB(Widget w, XtPointer client, XtPointer call);
    static void oidSelectCB(Widget w, XtPointer client, XtPointer call);
    static void fieldSelectCB(Widget w, XtPointer client, XtPointer call);
    Style style_;
    ZRFieldSettings* settings_;
    Widget fieldText_ = nullptr, oidText_ = nullptr, literal_ = nullptr, literalText_ = nullptr;
    Widget attribute_ = nullptr, attributeText_ = nullptr, attributeSelect_ = nullptr, desText_ = nullptr;
    dialogfields::OptionMenu operators_;
    Widget shell_ = nullptr;
};

class SetDbfCfm : public DbFieldCfm {
public:
    SetDbfCfm(rsGuiNode* guiNode, Widget parent, const char* text);
};

class QdbfCfm : public DbFieldCfm {
public:
    QdbfCfm(rsGuiNode* guiNode, Widget parent, const char* text);
};

// The collection query: the object's attribute, the Kohort, in or not in.
class CollCfm : public rsGuiCfm {
public:
    CollCfm(rsGuiNode* guiNode, Widget parent, const char* text);
    ~CollCfm() override;
    void* DisplayDnode() override;
    const char* HelpName() override { return "CollCfm"; }
    Widget GetShell() override { return shell_; }
    static void StoreDnode(Widget w, XtPointer client, XtPointer call);
    static void CancelDnode(Widget w, XtPointer client, XtPointer call);
    // The Kohort editor the sub-dialog's button starts.
    static const char* editorPath;
    // The Kohort sub-dialog open from this dialog, null with none.
    SelectionDialog* kohortDialog() const { return kohort_; }

private:
    static void sourceSelectCB(Widget w, XtPointer client, XtPointer call);
    static void kohortSelectCB(Widget w, XtPointer client, XtPointer call);
    void openKohorts(Widget over);
    void startEditor();
    ZRCollCmpDnode* dnode_;
    Widget sourceText_ = nullptr, kohortText_ = nullptr, radio_ = nullptr, desText_ = nullptr;
    Widget shell_ = nullptr;
    SelectionDialog* kohort_ = nullptr;
    pid_t editor_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
