// Argument, sensitivity and list-item helpers of the two list dialogs.
#include "ListArgs.h"

#include <Xm/List.h>

#include "widgets/Create.h"

namespace objlists {

void setSensitive(Widget w, bool sensitive) {
    if (w == nullptr) return;
    if ((XtIsSensitive(w) != 0) != sensitive) XtSetSensitive(w, sensitive ? True : False);
}

TitledList createTitledList(Widget form, const char* labelName, const char* title, const char* listName,
                            int visibleItems, const char* widthSample, XtCallbackProc selected, XtPointer data) {
    TitledList out;
    objwidgets::push(XmNtopAttachment, XmATTACH_FORM);
    objwidgets::push(XmNleftAttachment, XmATTACH_FORM);
    out.label = CreateLabel(form, labelName, title, 0);
    XtManageChild(out.label);

    objwidgets::below(out.label);
    objwidgets::push(XmNvisibleItemCount, visibleItems);
    objwidgets::push(XmNselectionPolicy, XmMULTIPLE_SELECT);
    objwidgets::push(XmNlistSizePolicy, XmCONSTANT);
    out.list = CreateScrolledList(form, listName, 0, nullptr);
    XtVaSetValues(out.list, XmNwidth, objwidgets::textWidth(out.list, widthSample), nullptr);
    XtAddCallback(out.list, XmNmultipleSelectionCallback, selected, data);
    XtManageChild(out.list);
    return out;
}

void replaceItems(Widget list, const std::vector<std::string>& texts) {
    if (list == nullptr) return;
    XmListDeselectAllItems(list);
    XmListDeleteAllItems(list);
    if (texts.empty()) return;
    std::vector<XmString> items;
    items.reserve(texts.size());
    for (const std::string& t : texts) items.push_back(MakeXmString(t.c_str()));
    XmListAddItemsUnselected(list, items.data(), static_cast<int>(items.size()), 0);
    for (XmString s : items) XmStringFree(s);
}

std::vector<int> selectedPositions(Widget list) {
    std::vector<int> out;
    int* positions = nullptr;
    int count = 0;
    if (list != nullptr && XmListGetSelectedPos(list, &positions, &count)) {
        out.assign(positions, positions + count);
        XtFree(reinterpret_cast<char*>(positions));
    }
    return out;
}

}  // namespace objlists
