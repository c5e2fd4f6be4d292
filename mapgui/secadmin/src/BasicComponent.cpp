/*
 * Holds a component's name and base widget and passes showing, hiding and destroying on to Xt.
 */
#include "BasicComponent.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

namespace zrsadmin {

BasicComponent::BasicComponent(const char* name) : _name(nullptr) {
    assert(name != nullptr && "nl_BasicComponent: a component needs a name");
    // A copy, so the caller's string may go; the destructor frees it.
    _name = strdup(name);
}

BasicComponent::~BasicComponent() {
    if (_w) {
        // A shell has no manager to leave: destroying it takes it down.
        if (!XtIsShell(_w)) XtUnmanageChild(_w);
        // The widgets below the base widget go with it.
        XtDestroyWidget(_w);
        _w = nullptr;
    }
    free(_name);
}

void BasicComponent::Manage() {
    assert(_w != nullptr && "nl_BasicComponent: Manage without a widget");
    XtManageChild(_w);
}

void BasicComponent::Unmanage() {
    assert(_w != nullptr && "nl_BasicComponent: Unmanage without a widget");
    XtUnmanageChild(_w);
}

}  // namespace zrsadmin
