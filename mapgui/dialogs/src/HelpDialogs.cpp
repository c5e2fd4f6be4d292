// "Help On Version": one line per registered map application with its
// version. One instance, hidden (not deleted) by OK, Cancel and a closing map.
#include "dialogs/HelpDialogs.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>

#include <string>

#include "DialogArgs.h"
#include "HelpDialogsList.h"
#include "appmgr/AppManager.h"
#include "model/Globals.h"
#include "qzcat.h"
#include "registration/App.h"
#include "widgets/Create.h"

OnVersionBox* OnVersionBox::onVersionBox = nullptr;

namespace helpdialogs {

std::vector<App*> listedApps() {
    std::vector<App*> out;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    if (apps == nullptr) return out;
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++)
        if (!app->isHiddenFromIndex()) out.push_back(app);
    return out;
}

void setListItems(Widget list, char** texts, int count) {
    if (list == nullptr) return;
    XmString* table = count > 0 ? MakeXmStringTable(texts, count) : nullptr;
    XtVaSetValues(list, XmNitems, table, XmNitemCount, count, nullptr);
    if (table != nullptr) FreeXmStringTable(table, count);
}

void sizeListToLabel(Widget list, Widget label) {
    XmString text = nullptr;
    XmFontList fonts = nullptr;
    XtVaGetValues(label, XmNlabelString, &text, XmNfontList, &fonts, nullptr);
    if (text == nullptr || fonts == nullptr) {
        if (text != nullptr) XmStringFree(text);
        return;
    }
    Dimension width = XmStringWidth(fonts, text);
    XmStringFree(text);
    XtVaSetValues(list, XmNwidth, static_cast<Dimension>(width + width / 2), nullptr);
}

void emptyList(Widget list) {
    if (list == nullptr) return;
    XmListDeselectAllItems(list);
    XmListDeleteAllItems(list);
}

}  // namespace helpdialogs

OnVersionBox::OnVersionBox(Widget parent)
    : Dialog(parent, 43, _qzwMsg(5, 393, "Help On Version"), "onVersion", true) {
    items = nullptr;
    itemCount = 0;
    if (dlgargs::unattended()) return;
    if (onVersionBox != nullptr) {
        // This object stays unbuilt: the caller owns it, the one dialog is
        // refreshed and raised.
        onVersionBox->fillList();
        onVersionBox->show();
        return;
    }
    onVersionBox = this;
    build(parent);
    parentWidget = parent;
    buildContents();
    fillList();
    show();
}

OnVersionBox::~OnVersionBox() {
    if (onVersionBox == this) onVersionBox = nullptr;
    for (int i = 0; i < itemCount; ++i) XtFree(items[i]);
    XtFree(reinterpret_cast<char*>(items));
    items = nullptr;
    itemCount = 0;
}

void OnVersionBox::okAction() {
    hide();
    helpdialogs::emptyList(list);
}

void OnVersionBox::cancelAction() { okAction(); }

void OnVersionBox::mapClosing() { hide(); }

void OnVersionBox::buildContents() {
    if (pane() == nullptr) return;
    XtVaSetValues(pane(), XmNmarginHeight, 0, nullptr);
    dlgargs::push(XmNskipAdjust, False);
    workForms[0] = createWorkForm("info");
    dlgargs::push(XmNskipAdjust, True);
    createOkHelpButtons(nullptr);

    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNmarginTop, 5);
    listLabel = CreateLabel(workForms[0], "sListLabel", _qzwMsg(5, 394, "Application and Version:"), 0);

    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(listLabel));
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    dlgargs::push(XmNvisibleItemCount, 5);
    dlgargs::push(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE);
    list = CreateScrolledList(workForms[0], "sList", 0, nullptr);
    XtSetSensitive(list, False);
    XtManageChild(list);
    helpdialogs::sizeListToLabel(list, listLabel);

    workItems[0] = listLabel;
    workItems[1] = XtParent(list);
    XtManageChild(workForms[0]);
    XtManageChildren(workItems, 2);
    XtManageChild(pane());
    XtSetSensitive(list, True);
}

void OnVersionBox::fillList() {
    for (int i = 0; i < itemCount; ++i) XtFree(items[i]);
    XtFree(reinterpret_cast<char*>(items));
    items = nullptr;
    itemCount = 0;
    std::vector<App*> apps = helpdialogs::listedApps();
    if (!apps.empty()) items = reinterpret_cast<char**>(XtMalloc(static_cast<Cardinal>(sizeof(char*) * apps.size())));
    for (App* app : apps) {
        std::string line = app->name() != nullptr ? app->name() : "";
        line += ":  ";
        line += app->version() != nullptr ? app->version() : _qzwMsg(5, 395, "(No version registered.)");
        items[itemCount++] = XtNewString(line.c_str());
    }
    helpdialogs::setListItems(list, items, itemCount);
}

void showOnVersionBox(Widget parent) {
    if (dlgargs::unattended()) return;
    if (OnVersionBox::onVersionBox != nullptr) {
        OnVersionBox::onVersionBox->fillList();
        OnVersionBox::onVersionBox->show();
        return;
    }
    new OnVersionBox(parent);
}
