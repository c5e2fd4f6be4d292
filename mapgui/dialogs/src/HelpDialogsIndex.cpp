// "Application Index": the registered map applications by name, and the
// version, copyright and description of the one picked. One instance,
// hidden (not deleted) by OK, Cancel and a closing map.
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include <string>

#include "DialogArgs.h"
#include "HelpDialogsList.h"
#include "appmgr/AppManager.h"
#include "dialogs/HelpDialogs.h"
#include "qzcat.h"
#include "registration/App.h"
#include "widgets/Create.h"

AppIndexBox* AppIndexBox::appIndexBox = nullptr;

namespace {

void freeNames(char**& names, int& count) {
    for (int i = 0; i < count; ++i) XtFree(names[i]);
    XtFree(reinterpret_cast<char*>(names));
    names = nullptr;
    count = 0;
}

// Each registered line followed by a newline, or the text for none.
std::string linesOr(char** lines, const char* none) {
    if (lines == nullptr || lines[0] == nullptr) return none;
    std::string out;
    for (char** l = lines; *l != nullptr; ++l) {
        out += *l;
        out += '\n';
    }
    return out;
}

void readOnlyText(Widget text) {
    XtVaSetValues(text, XmNeditable, False, nullptr);
    XmAddTabGroup(text);
}

}  // namespace

AppIndexBox::AppIndexBox(Widget parent)
    : Dialog(parent, 49, _qzwMsg(5, 396, "Application Index"), "appIndex", true) {
    appNames = nullptr;
    appCount = 0;
    if (dlgargs::unattended()) return;
    if (appIndexBox != nullptr) {
        // This object stays unbuilt: the caller owns it, the one dialog is
        // refreshed and raised.
        appIndexBox->fillList();
        appIndexBox->show();
        return;
    }
    appIndexBox = this;
    build(parent);
    parentWidget = parent;
    buildContents();
    fillList();
    show();
}

AppIndexBox::~AppIndexBox() {
    if (appIndexBox == this) appIndexBox = nullptr;
    freeNames(appNames, appCount);
}

void AppIndexBox::okAction() {
    hide();
    helpdialogs::emptyList(list);
}

void AppIndexBox::cancelAction() { okAction(); }

void AppIndexBox::mapClosing() { hide(); }

void AppIndexBox::buildContents() {
    if (pane() == nullptr) return;
    XtVaSetValues(pane(), XmNmarginHeight, 0, nullptr);
    dlgargs::push(XmNskipAdjust, False);
    dlgargs::push(XmNallowResize, True);
    workForms[0] = createWorkForm("applications");
    dlgargs::push(XmNskipAdjust, True);
    createOkHelpButtons(nullptr);
    Widget form = workForms[0];

    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNmarginTop, 5);
    listLabel = CreateLabel(form, "aListLabel", _qzwMsg(5, 397, "Application:"), 0);

    dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
    dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(listLabel));
    dlgargs::push(XmNbottomAttachment, XmATTACH_FORM);
    dlgargs::push(XmNleftAttachment, XmATTACH_FORM);
    dlgargs::push(XmNvisibleItemCount, 5);
    dlgargs::push(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE);
    list = CreateScrolledList(form, "aList", 0, nullptr);
    XtAddCallback(list, XmNbrowseSelectionCallback, browseCB, this);
    XmAddTabGroup(list);
    XtManageChild(list);
    helpdialogs::sizeListToLabel(list, listLabel);
    Widget listWindow = XtParent(list);

    auto rightOfList = [&] {
        dlgargs::push(XmNleftAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNleftWidget, reinterpret_cast<XtArgVal>(listWindow));
        dlgargs::push(XmNleftOffset, 10);
    };
    auto below = [&](Widget above, int offset) {
        dlgargs::push(XmNtopAttachment, XmATTACH_WIDGET);
        dlgargs::push(XmNtopWidget, reinterpret_cast<XtArgVal>(above));
        dlgargs::push(XmNtopOffset, offset);
    };

    rightOfList();
    dlgargs::push(XmNtopAttachment, XmATTACH_FORM);
    dlgargs::push(XmNmarginTop, 5);
    versionLabel = CreateLabel(form, "label", _qzwMsg(5, 398, "Version:"), 0);

    rightOfList();
    below(versionLabel, 3);
    dlgargs::push(XmNrightAttachment, XmATTACH_FORM);
    versionText = CreateText(form, "text");
    readOnlyText(versionText);

    rightOfList();
    below(versionText, 5);
    copyrightLabel = CreateLabel(form, "label", _qzwMsg(5, 399, "Copyright:"), 0);

    // The scrolled texts' attachments belong on their scrolled windows.
    dlgargs::push(XmNrows, 5);
    dlgargs::push(XmNwordWrap, False);
    copyrightText = CreateScrolledText(form, "text");
    readOnlyText(copyrightText);
    XtManageChild(copyrightText);
    XtVaSetValues(XtParent(copyrightText), XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, listWindow,
                  XmNleftOffset, 10, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, copyrightLabel, XmNtopOffset,
                  3, XmNrightAttachment, XmATTACH_FORM, nullptr);

    rightOfList();
    below(XtParent(copyrightText), 5);
    descriptionLabel = CreateLabel(form, "label", _qzwMsg(5, 400, "Description:"), 0);

    dlgargs::push(XmNrows, 5);
    dlgargs::push(XmNwordWrap, False);
    descriptionText = CreateScrolledText(form, "text");
    readOnlyText(descriptionText);
    XtManageChild(descriptionText);
    XtVaSetValues(XtParent(descriptionText), XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, listWindow,
                  XmNleftOffset, 10, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, descriptionLabel,
                  XmNtopOffset, 3, XmNrightAttachment, XmATTACH_FORM, nullptr);

    workItems[0] = listLabel;
    workItems[1] = listWindow;
    workItems[2] = versionLabel;
    workItems[3] = versionText;
    workItems[4] = copyrightLabel;
    workItems[5] = XtParent(copyrightText);
    workItems[6] = descriptionLabel;
    workItems[7] = XtParent(descriptionText);
    XtManageChildren(workItems, 8);
    XtManageChild(form);
    XtManageChild(pane());
}

void AppIndexBox::fillList() {
    // Copies: an application whose registration goes away while it is listed
    // leaves no dangling name behind.
    freeNames(appNames, appCount);
    std::vector<App*> apps = helpdialogs::listedApps();
    if (!apps.empty())
        appNames = reinterpret_cast<char**>(XtMalloc(static_cast<Cardinal>(sizeof(char*) * apps.size())));
    for (App* app : apps) appNames[appCount++] = XtNewString(app->name() != nullptr ? app->name() : "");
    helpdialogs::setListItems(list, appNames, appCount);
}

void AppIndexBox::showApplication(int position) {
    if (position < 1 || position > appCount || appNames == nullptr) return;
    App* app = appmgr != nullptr ? appmgr->findApp(appNames[position - 1]) : nullptr;
    if (app == nullptr) return;
    const char* version = app->version() != nullptr ? app->version() : _qzwMsg(5, 395, "(No version registered.)");
    std::string copyright = linesOr(app->copyright(), _qzwMsg(5, 401, "(No copyright registered.)"));
    std::string description = linesOr(app->description(), _qzwMsg(5, 402, "(No description registered.)"));
    XmTextSetString(versionText, const_cast<char*>(version));
    XmTextSetString(copyrightText, const_cast<char*>(copyright.c_str()));
    XmTextSetString(descriptionText, const_cast<char*>(description.c_str()));
}

void AppIndexBox::browseCB(Widget, XtPointer dialog, XtPointer call) {
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    if (cbs != nullptr) static_cast<AppIndexBox*>(dialog)->showApplication(cbs->item_position);
}

void showAppIndexBox(Widget parent) {
    if (dlgargs::unattended()) return;
    if (AppIndexBox::appIndexBox != nullptr) {
        AppIndexBox::appIndexBox->fillList();
        AppIndexBox::appIndexBox->show();
        return;
    }
    new AppIndexBox(parent);
}
