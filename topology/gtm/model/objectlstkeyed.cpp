// The keyed set of the Top and CTop storage and the common notification
// part.
#include "gtmlists.h"

ObjectLstKeyed::ObjectLstKeyed(void* value) {
    if (value == nullptr) append(new KeyedRecord{0, nullptr});
}

ObjectLstKeyed::~ObjectLstKeyed() {
    auto* first = static_cast<KeyedRecord*>(getFirst());
    if (first != nullptr && first->kind == 0) delete first;
}
