// The base of every form, list and dialog of the program: a component that
// follows its widget tree's destruction. Whoever destroys the tree (a parent
// going, the window manager closing a shell), the component learns of it and
// its destructor then leaves the widgets alone, so nothing is destroyed
// twice.
#pragma once

#include "BasicComponent.h"

namespace zrsadmin {

class UIComponent : public BasicComponent {
public:
    explicit UIComponent(const char* name) : BasicComponent(name) {}
    // Takes the destroy handler off a base widget that is still there.
    ~UIComponent() override;

    // Registers the destroy handler on the base widget (once), then shows it.
    void Manage() override;
    const char* ClassName() const override { return "UIComponent"; }
    // The base widget is gone: forget it.
    virtual void WidgetDestroyed();

    // Needs the base widget.
    void InstallDestroyHandler();
    static void WidgetDestroyedCallback(Widget, XtPointer clientData, XtPointer);

private:
    // The widget the handler is on: a base widget replaced by the derived
    // class gets its own.
    Widget handlerOn_ = nullptr;
};

}  // namespace zrsadmin
