// What the submap dialog's tests share: the submap list's stage (a private X
// server, a read-write map current in the atlas on the real object and map
// databases, an operator at the message boxes) with the program's resource
// record, and ways to find the dialogs, read their fields and make choices
// in them.
#pragma once

#include "SubmapStage.h"

#include <Xm/RowColumn.h>
#include <Xm/Scale.h>

#include "model/Xbase.h"
#include "objdialogs/SubmapDesc.h"

namespace submapdesctest {

class SubmapDescStage : public submapstage::SubmapStage {
protected:
    void SetUp() override {
        unsetenv("QZwMaxZoom");
        SubmapStage::SetUp();
        if (HasFatalFailure()) return;
        resources.checkZoomAllocation = 10;
        resources.imageDirectory = const_cast<char*>("/usr/QZ/backgrounds");
        base = new Xbase(app(), 0, nullptr);
        base->resources_ = &resources;
        base->resourcesLoaded = true;
        xbase = base;
    }

    void TearDown() override {
        SubmapStage::TearDown();
        if (base != nullptr) base->resources_ = nullptr;
        delete base;
        base = nullptr;
        xbase = nullptr;
        unsetenv("QZwMaxZoom");
    }

    // ---- finding the dialogs ---------------------------------------------------

    static SubmapDesc* describing(Submap* s) {
        return SubmapDesc::findOpen(s->map(), SubmapDesc::tableKeyOf(true, s->submapId()));
    }
    static SubmapDesc* creating(Map* m, MapObject* parent) {
        return SubmapDesc::findOpen(m, SubmapDesc::tableKeyOf(false, parent != nullptr ? parent->objectId() : 0));
    }
    SubmapDesc* describe(Submap* s) {
        SubmapDesc::describeSubmap(topLevel(), 27, s);
        pumpPending();
        return describing(s);
    }
    // A creation answered at its question with the button given.
    SubmapDesc* createFor(MapSymbol* symbol, unsigned char answer) {
        plan("special", answer);
        size_t before = boxes->seen.size();
        if (symbol != nullptr)
            SubmapDesc::createChildSubmap(symbol);
        else
            SubmapDesc::createSubmap(topLevel(), 25, map);
        EXPECT_GT(boxes->seen.size(), before) << "no question";
        pumpPending();
        return creating(map, symbol != nullptr ? symbol->mapObject() : nullptr);
    }

    // ---- reading them ----------------------------------------------------------

    static std::string labelOf(Widget w) { return dlgtest::stringResource(w, XmNlabelString); }
    // The entries of an option menu, and the one it shows.
    static std::vector<std::string> entries(Widget menu) {
        std::vector<std::string> out;
        Widget pane = nullptr;
        XtVaGetValues(menu, XmNsubMenuId, &pane, nullptr);
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i) out.push_back(labelOf(children[i]));
        return out;
    }
    static std::string shown(Widget menu) {
        Widget current = nullptr;
        XtVaGetValues(menu, XmNmenuHistory, &current, nullptr);
        return current != nullptr ? labelOf(current) : "";
    }
    static int scaleMaximum(SubmapDesc* d) {
        int maximum = 0;
        XtVaGetValues(d->zoomScale, XmNmaximum, &maximum, nullptr);
        return maximum;
    }
    static int scaleValue(SubmapDesc* d) {
        int value = 0;
        XmScaleGetValue(d->zoomScale, &value);
        return value;
    }
    static bool editable(Widget text) {
        Boolean on = False;
        XtVaGetValues(text, XmNeditable, &on, nullptr);
        return on != False;
    }
    static int openDialogs() { return Dialog::r_boxes != nullptr ? Dialog::r_boxes->size() : 0; }
    static Widget selectButtonOf(SubmapDesc* d) { return XtNameToWidget(d->formDialog, "*presentation.select"); }
    static bool managed(Widget w) { return XtIsManaged(w) != 0; }
    static bool isSet(Widget toggle) { return XmToggleButtonGetState(toggle) != False; }

    // ---- choosing in them ------------------------------------------------------

    static void setTextOf(Widget w, const std::string& text) { XmTextSetString(w, const_cast<char*>(text.c_str())); }
    // An option menu's entry as the menu calls it when chosen.
    void choose(Widget menu, const std::string& label) {
        Widget pane = nullptr;
        XtVaGetValues(menu, XmNsubMenuId, &pane, nullptr);
        WidgetList children = nullptr;
        Cardinal count = 0;
        XtVaGetValues(pane, XmNchildren, &children, XmNnumChildren, &count, nullptr);
        for (Cardinal i = 0; i < count; ++i)
            if (labelOf(children[i]) == label) {
                XtVaSetValues(menu, XmNmenuHistory, children[i], nullptr);
                press(children[i]);
                return;
            }
        ADD_FAILURE() << "no entry " << label;
    }
    // The scale moved to tenths of a factor, as a drag ends.
    void slide(SubmapDesc* d, int tenths) {
        XmScaleSetValue(d->zoomScale, tenths);
        XmScaleCallbackStruct cb{};
        cb.reason = XmCR_VALUE_CHANGED;
        cb.value = tenths;
        XtCallCallbacks(d->zoomScale, XmNvalueChangedCallback, &cb);
        pumpPending();
    }
    // The buttons as the toolkit calls them: dialogs opened together lie on
    // top of each other.
    void ok(SubmapDesc* d) { press(d->okButton()); }
    void cancel(SubmapDesc* d) { press(d->secondButton()); }

    XbaseResources resources{};
    Xbase* base = nullptr;
};

}  // namespace submapdesctest
