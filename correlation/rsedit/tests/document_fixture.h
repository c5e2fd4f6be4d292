// The editor's document in the test's own process: a graph widget on the
// test's X server, a rsDomain over it, and a hand that answers the modal
// boxes the document puts up (their texts kept for the test to read).
#pragma once

#include "qzguitest.h"
#include "qztest.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <Xm/PushB.h>
#include <Xm/MessageB.h>
#include <sys/mount.h>

#include <cctype>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Graph.h"
#include "corrdef.h"
#include "rsDomain.h"
#include "rsEditWin.h"
#include "rsGuiCfm.h"
#include "widgets/Help.h"
#include "rsGuiNode.h"

namespace rseditdoc {

struct Box {
    std::string name;   // "warning" or "?"
    std::string text;
};

class Document : public qzgui::GuiTest {
protected:
    void SetUp() override {
        setenv("NLSPATH", "/nonexistent/%N", 1);
        GuiTest::SetUp();
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/rulesets /usr/QZ/log"));
        toplevel = topLevel();
        graph_ = XmCreateScrolledGraph(topLevel(), const_cast<char*>("graph"), nullptr, 0);
        XtManageChild(graph_);
        XtVaSetValues(topLevel(), XmNwidth, 700, XmNheight, 500, nullptr);
        XtRealizeWidget(topLevel());
        XtAppAddTimeOut(app(), 20, answer, this);
        // As the editor window has it: an OK marks the open document.
        current_ = this;
        rsGuiCfm::onStored = [] {
            if (current_ && current_->doc_) current_->doc_->setModified();
        };
    }
    void TearDown() override {
        if (doc_) {
            doc_->CleanUp();
            doc_.reset();
        }
        done_ = true;
        current_ = nullptr;
        rsGuiCfm::onStored = nullptr;
        GuiTest::TearDown();
    }

    // Opens the document on the path as the editor window does.
    void open(const std::string& path) {
        if (doc_) doc_->CleanUp();
        doc_.reset(new rsDomain(path.c_str(), graph_));
        doc_->makeTreeObjects();
        XmGraphLayout(graph_);
    }

    // Every text of the boxes shown since the last call.
    std::vector<Box> boxes() {
        std::vector<Box> out = seen_;
        seen_.clear();
        return out;
    }
    // The answers to the next questions, in order; No when none is left.
    void answers(std::deque<bool> yes) { yes_ = yes; }

    // The editor nodes of the graph's node widgets, in the graph's order.
    std::vector<rsGuiNode*> nodes() const {
        std::vector<rsGuiNode*> out;
        int n = 0;
        WidgetList w = XmGraphGetNodes(graph_, &n);
        for (int i = 0; i < n; ++i) {
            XtPointer data = nullptr;
            XtVaGetValues(w[i], XmNuserData, &data, nullptr);
            out.push_back(static_cast<rsGuiNode*>(data));
        }
        return out;
    }
    std::vector<std::string> arcNames() const {
        std::vector<std::string> out;
        int n = 0;
        WidgetList w = XmGraphGetArcs(graph_, &n);
        for (int i = 0; i < n; ++i) out.push_back(XtName(w[i]));
        return out;
    }

public:
    // The rule-set text the engine writes for a definition.
    static std::string textOf(CorrelationDef& def) {
        std::ostringstream out;
        def.store(out);
        return out.str();
    }
    // The text with the node tags numbered from 1 in order of appearance:
    // tags carry the process's node ids, which another process counts anew.
    static std::string renumbered(const std::string& text) {
        std::string out;
        std::map<std::string, int> seen;
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '"') {
                size_t end = text.find('"', i + 1);
                while (end != std::string::npos && text[end - 1] == '%') end = text.find('"', end + 1);
                end = end == std::string::npos ? text.size() : end + 1;
                out += text.substr(i, end - i);
                i = end;
                continue;
            }
            size_t j = i;
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
            size_t k = j;
            while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
            if (j > i && k > j) {
                std::string tag = text.substr(i, k - i);
                auto it = seen.emplace(tag, int(seen.size()) + 1).first;
                out += text.substr(i, j - i) + std::to_string(it->second);
                i = k;
            } else {
                out += text[i];
                ++i;
            }
        }
        return out;
    }

protected:
    static std::vector<Widget> popupsOf(Widget w) {
        std::vector<Widget> out;
        // Gadgets have no popups.
        if (!XtIsWidget(w)) return out;
        for (Cardinal i = 0; i < w->core.num_popups; ++i) out.push_back(w->core.popup_list[i]);
        if (XtIsComposite(w)) {
            auto* c = reinterpret_cast<CompositeWidget>(w);
            for (Cardinal i = 0; i < c->composite.num_children; ++i) {
                std::vector<Widget> more = popupsOf(c->composite.children[i]);
                out.insert(out.end(), more.begin(), more.end());
            }
        }
        for (Cardinal i = 0; i < w->core.num_popups; ++i) {
            std::vector<Widget> more = popupsOf(w->core.popup_list[i]);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }

    // Answers every managed question and warning box, as a hand would.
    static void answer(XtPointer client, XtIntervalId*) {
        auto* self = static_cast<Document*>(client);
        if (self->done_) return;
        for (Widget shell : popupsOf(self->topLevel())) {
            if (!XtIsComposite(shell)) continue;
            auto* c = reinterpret_cast<CompositeWidget>(shell);
            for (Cardinal i = 0; i < c->composite.num_children; ++i) {
                Widget box = c->composite.children[i];
                if (!XmIsMessageBox(box) || !XtIsManaged(box)) continue;
                XmString s = nullptr;
                XtVaGetValues(box, XmNmessageString, &s, nullptr);
                char* text = s ? static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                                   nullptr, 0, XmOUTPUT_ALL))
                               : nullptr;
                self->seen_.push_back({XtName(box), text ? text : ""});
                XtFree(text);
                if (s) XmStringFree(s);
                bool yes = false;
                if (std::string(XtName(box)) == "?" && !self->yes_.empty()) {
                    yes = self->yes_.front();
                    self->yes_.pop_front();
                }
                XmAnyCallbackStruct cb{};
                cb.reason = yes || std::string(XtName(box)) != "?" ? XmCR_OK : XmCR_CANCEL;
                XtCallCallbacks(box, cb.reason == XmCR_OK ? XmNokCallback : XmNcancelCallback, &cb);
                // As the box's own button does after its callbacks.
                XtUnmanageChild(box);
            }
        }
        XtAppAddTimeOut(self->app(), 20, answer, self);
    }

    Widget graph_ = nullptr;
    std::unique_ptr<rsDomain> doc_;
    std::vector<Box> seen_;
    std::deque<bool> yes_;
    bool done_ = false;
    static inline Document* current_ = nullptr;
};

}  // namespace rseditdoc
