// The Security Distribution dialog and its report: targets picked from the
// manager stations (or typed), the file sets to send, and per target and
// set what was sent.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>

#include "UIComponent.h"

namespace zrsadmin {

class DistribDialog : public UIComponent {
public:
    // closed runs once the dialog's widgets are going; the owner deletes it.
    DistribDialog(Widget parent, std::function<void()> closed);
    DistribDialog(const DistribDialog&) = delete;
    DistribDialog& operator=(const DistribDialog&) = delete;

private:
    void send();
    static void onSend(Widget, XtPointer self, XtPointer);
    static void onCancel(Widget, XtPointer self, XtPointer);
    static void onClear(Widget, XtPointer self, XtPointer);
    static void onPicked(Widget, XtPointer self, XtPointer call);
    static void onDestroyed(Widget, XtPointer self, XtPointer);

    Widget dialog_ = nullptr, box_ = nullptr, report_ = nullptr;
    Widget sets_[3] = {};
    std::function<void()> closed_;
};

}  // namespace zrsadmin
