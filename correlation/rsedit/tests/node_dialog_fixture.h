// A rule set of the engine's own nodes opened as the editor opens a file,
// and the hands a test needs on the node dialogs: open a node's dialog,
// press its buttons, close it as the window manager does, read its fields.
#pragma once

#include "document_fixture.h"

#include <X11/Xatom.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <functional>
#include <string>
#include <vector>

#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "dnode.h"
#include "rulesetdnode.h"
#include "zrtoken.h"

namespace rseditdoc {

class NodeDialogTest : public Document {
protected:
    // Builds the rule set under its root, writes it and opens it.
    void load(const std::function<void(RuleSet*)>& build, const std::string& path = "/usr/QZ/conf/rulesets/nodes.rs") {
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        rs->setLabel(zrcString("the root"));
        build(rs);
        qztest::writeFile(path, textOf(def), 0644);
        path_ = path;
        open(path);
        boxes();
    }
    rsGuiNode* labelled(const std::string& label) {
        for (rsGuiNode* n : nodes())
            if (n->GetDnode() && label == n->GetDnode()->getLabel()) return n;
        return nullptr;
    }
    template <typename T>
    T* dnodeOf(const std::string& label) {
        rsGuiNode* n = labelled(label);
        return n ? dynamic_cast<T*>(n->GetDnode()) : nullptr;
    }
    // An engine string as text (its empty one has no characters at all).
    static std::string str(const zrcString& z) { return z.c_str() ? z.c_str() : ""; }
    // The node as the file carries it.
    static std::string stored(Dnode* d) {
        zrTokenString out;
        d->store(out);
        return str(out);
    }
    static Widget field(Widget shell, const char* name) { return XtNameToWidget(shell, name); }
    static std::string text(Widget shell, const char* name) {
        Widget w = field(shell, name);
        if (w == nullptr) return "<no " + std::string(name) + ">";
        char* t = XmTextGetString(w);
        std::string s = t ? t : "";
        XtFree(t);
        return s;
    }
    static void type(Widget shell, const char* name, const std::string& s) {
        XmTextSetString(field(shell, name), const_cast<char*>(s.c_str()));
    }
    // The action row's buttons left to right (OK first).
    static Widget button(Widget shell, int i) {
        Widget row = XtNameToWidget(shell, "*button_form");
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(row, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        return int(n) > i ? kids[i] : nullptr;
    }
    void press(Widget shell, int i) {
        callCallbacks(button(shell, i), XmNactivateCallback);
        pumpPending();
    }
    void activate(Widget shell, const char* name) {
        Widget w = field(shell, name);
        ASSERT_NE(nullptr, w) << name;
        callCallbacks(w, XmNactivateCallback);
        pumpPending();
    }
    void closeByWindowManager(Widget shell) {
        Display* dpy = XtDisplay(shell);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = XtWindow(shell);
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, XtWindow(shell), False, NoEventMask, &ev);
        XFlush(dpy);
    }
    // Cancel (the second button from the right: some rows have a fourth),
    // or the window manager's close; the dialog is gone after either.
    void dismiss(rsGuiNode* n, Widget shell, bool byWindowManager) {
        if (byWindowManager) {
            closeByWindowManager(shell);
        } else {
            WidgetList kids = nullptr;
            Cardinal count = 0;
            XtVaGetValues(XtNameToWidget(shell, "*button_form"), XmNchildren, &kids, XmNnumChildren, &count, nullptr);
            ASSERT_GE(count, 3u);
            callCallbacks(kids[count - 2], XmNactivateCallback);
        }
        EXPECT_TRUE(pumpUntil([&] { return n->Dialog() == nullptr; }));
    }
    // For each (label, label after): the node's comments emptied and OK
    // pressed, the node's label after it.
    void expectEmptiedComments(const std::vector<std::pair<std::string, std::string>>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first);
            rsGuiNode* n = labelled(c.first);
            ASSERT_NE(nullptr, n);
            Widget shell = openDialog(n);
            ASSERT_NE(nullptr, shell);
            type(shell, "*des_text", "");
            press(shell, 0);
            EXPECT_EQ(c.second, n->GetDnode()->getLabel());
        }
    }
    // For each node: its dialog opened, edited by `edit`, then closed by
    // Cancel and, opened again, by the window manager: the node as the
    // file carries it and the document unchanged after each.
    void expectDismissStoresNothing(const std::vector<std::string>& labels, const std::function<void(Widget)>& edit) {
        for (const std::string& label : labels) {
            for (bool byWindowManager : {false, true}) {
                SCOPED_TRACE(label + (byWindowManager ? " closed" : " cancelled"));
                rsGuiNode* n = labelled(label);
                ASSERT_NE(nullptr, n);
                const std::string before = stored(n->GetDnode());
                Widget shell = openDialog(n);
                ASSERT_NE(nullptr, shell);
                edit(shell);
                doc_->setModified(0);
                dismiss(n, shell, byWindowManager);
                EXPECT_EQ(before, stored(n->GetDnode()));
                EXPECT_EQ(0, doc_->isModified());
            }
        }
    }
    Widget openDialog(rsGuiNode* n) {
        if (n == nullptr) {
            ADD_FAILURE() << "no such node";
            return nullptr;
        }
        n->Edit(toplevel);
        Widget s = n->Dialog() ? n->Dialog()->GetShell() : nullptr;
        EXPECT_NE(nullptr, s);
        if (s) {
            EXPECT_TRUE(waitViewable(s));
        }
        return s;
    }
    Widget openDialog(const std::string& label) { return openDialog(labelled(label)); }
    // The current button of the n-th option menu "opt_menu" (from 0), by name.
    static std::string shownIn(Widget shell, int n = 0) {
        std::vector<Widget> menus;
        collect(shell, "opt_menu", menus);
        if (int(menus.size()) <= n) return "<no menu>";
        Widget current = nullptr;
        XtVaGetValues(menus[size_t(n)], XmNmenuHistory, &current, nullptr);
        return current ? XtName(current) : "";
    }
    // Makes the named button the n-th option menu's current one, as a
    // choice in the menu leaves it.
    static void choose(Widget shell, const char* buttonName, int n = 0) {
        std::vector<Widget> menus;
        collect(shell, "opt_menu", menus);
        ASSERT_LT(n, int(menus.size()));
        Widget pulldown = nullptr;
        XtVaGetValues(menus[size_t(n)], XmNsubMenuId, &pulldown, nullptr);
        Widget b = XtNameToWidget(pulldown, buttonName);
        ASSERT_NE(nullptr, b) << buttonName;
        XtVaSetValues(menus[size_t(n)], XmNmenuHistory, b, nullptr);
    }
    static void collect(Widget w, const char* name, std::vector<Widget>& out) {
        if (!XtIsWidget(w)) return;
        if (std::string(XtName(w)) == name) out.push_back(w);
        if (XtIsComposite(w)) {
            auto* c = reinterpret_cast<CompositeWidget>(w);
            for (Cardinal i = 0; i < c->composite.num_children; ++i) collect(c->composite.children[i], name, out);
        }
    }
    static std::vector<std::string> listItems(Widget list) {
        std::vector<std::string> out;
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) {
            char* t = static_cast<char*>(
                XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
            out.push_back(t ? t : "");
            XtFree(t);
        }
        return out;
    }
    // A sub-dialog's OK (the first of its row).
    void subOk(Widget sub) { press(sub, 0); }
    // Picks an item in a selection list as a click does.
    static void pick(Widget list, const std::string& item, bool twice = false) {
        XmListCallbackStruct cb{};
        cb.reason = twice ? XmCR_DEFAULT_ACTION : XmCR_BROWSE_SELECT;
        cb.item = XmStringCreateLocalized(const_cast<char*>(item.c_str()));
        XtCallCallbacks(list, twice ? XmNdefaultActionCallback : XmNbrowseSelectionCallback, &cb);
        XmStringFree(cb.item);
    }
    // The engine's reading of the saved file: the node of the label.
    template <typename T>
    static T* reloaded(CorrelationDef& def, const std::string& label) {
        std::vector<Dnode*> todo{def.getRuleSet()};
        while (!todo.empty()) {
            Dnode* d = todo.back();
            todo.pop_back();
            if (std::string(d->getLabel()) == label)
                if (T* t = dynamic_cast<T*>(d)) return t;
            for (DnodeIterator it = d->children(); it(); ++it) todo.push_back(it());
        }
        return nullptr;
    }

    std::string path_;
};

}  // namespace rseditdoc
