#include "UIComponent.h"

#include <X11/StringDefs.h>
#include <assert.h>

namespace zrsadmin {

UIComponent::~UIComponent() {
    if (_w && handlerOn_ == _w) XtRemoveCallback(_w, XtNdestroyCallback, WidgetDestroyedCallback, this);
}

void UIComponent::InstallDestroyHandler() {
    assert(_w != nullptr && "nl_UIComponent: a destroy handler needs a widget");
    XtAddCallback(_w, XtNdestroyCallback, WidgetDestroyedCallback, this);
    handlerOn_ = _w;
}

void UIComponent::Manage() {
    assert(_w != nullptr && "nl_UIComponent: Manage without a widget");
    if (handlerOn_ != _w) InstallDestroyHandler();
    assert(XtHasCallbacks(_w, XtNdestroyCallback) == XtCallbackHasSome);
    XtManageChild(_w);
}

void UIComponent::WidgetDestroyedCallback(Widget, XtPointer clientData, XtPointer) {
    static_cast<UIComponent*>(clientData)->WidgetDestroyed();
}

void UIComponent::WidgetDestroyed() {
    _w = nullptr;
    handlerOn_ = nullptr;
}

}  // namespace zrsadmin
