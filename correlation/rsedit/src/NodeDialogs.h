// The node dialogs of this editor: the comment-only dialogs (Forward,
// Resolve, Block), the action, inline-action, check-route and threshold
// dialogs and the rule set's dialog; and the choice of a node's dialog by the
// kind of its rule node.
#pragma once

#include <string>

#include "rsGuiCfm.h"

class ActionDnode;
class CheckRouteDnode;
class EventThreshDnode;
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
