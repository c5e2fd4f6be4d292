// The root of the program's components: an object that owns one widget tree
// under a single base widget and can show or hide it. The name is the
// component's own copy; the base widget is null until the derived class
// builds it and again once the tree is gone.
#pragma once

#include <X11/Intrinsic.h>

namespace zrsadmin {

class BasicComponent {
public:
    // The name must not be null.
    explicit BasicComponent(const char* name);
    BasicComponent(const BasicComponent&) = delete;
    BasicComponent& operator=(const BasicComponent&) = delete;
    // Takes the base widget down and destroys it, when there still is one.
    virtual ~BasicComponent();

    // Both need the base widget.
    virtual void Manage();
    virtual void Unmanage();
    virtual const char* ClassName() const { return "BasicComponent"; }

    Widget BaseWidget() const { return _w; }
    const char* Name() const { return _name; }

protected:
    char* _name;
    Widget _w = nullptr;
};

}  // namespace zrsadmin
