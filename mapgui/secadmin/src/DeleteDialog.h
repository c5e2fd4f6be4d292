// The confirmation that deletes security profiles: a question naming the
// files in a "Files:" field, Delete (Delete All for more than one),
// Cancel and Help. Delete does not take the box down by itself: what it
// deleted may have opened questions, whose answer closes it; meanwhile it
// is off the screen, so that only the question shows. The object goes with
// its widgets.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIComponent.h"

namespace zrsadmin {

class LabeledField;

class DeleteDialog : public UIComponent {
public:
    // Runs the deletion; true when it left a question open over the box.
    using Confirmed = std::function<bool(Widget box)>;

    // paths: the files as shown (1 to 50); helpTopic lives as long as the
    // program. Built hidden: show it with XtManageChild or showCentredAt.
    DeleteDialog(Widget parent, const std::vector<std::string>& paths, const char* helpTopic, Confirmed confirmed,
                 std::function<void()> cancelled = nullptr);
    ~DeleteDialog() override;
    const char* ClassName() const override { return "DeleteDialog"; }

    Widget widget() const { return _w; }
    // The text of its "Files:" field.
    std::string files() const;
    // Another question and caption for its field: the same box asks about
    // a deleted group's directory.
    void setMessage(const std::string& question, const std::string& caption);

private:
    static void onOk(Widget, XtPointer self, XtPointer);
    static void onCancel(Widget, XtPointer self, XtPointer);
    static void onDestroyed(Widget, XtPointer self, XtPointer);

    std::unique_ptr<LabeledField> files_;
    Confirmed confirmed_;
    std::function<void()> cancelled_;
};

}  // namespace zrsadmin
