// The palette's texts and resources.
#include "AddIconSupport.h"

#include "model/Globals.h"
#include "model/Xbase.h"
#include "qzcat.h"

namespace addicon {

namespace {

XbaseResources* resources() { return xbase != nullptr ? xbase->resources() : nullptr; }

}  // namespace

const char* text(int number, const char* builtin) { return _qzwMsg(5, number, builtin); }

Dimension xOffset() {
    XbaseResources* r = resources();
    return r != nullptr && r->addObjectXOffset != 0 ? r->addObjectXOffset : 70;
}

Dimension yOffset() {
    XbaseResources* r = resources();
    return r != nullptr && r->addObjectYOffset != 0 ? r->addObjectYOffset : 70;
}

unsigned int queryTimeout() {
    XbaseResources* r = resources();
    // A negative or zero setting would answer before the application could.
    return r != nullptr && r->queryTimeout > 0 ? static_cast<unsigned int>(r->queryTimeout) : 120u;
}

}  // namespace addicon
