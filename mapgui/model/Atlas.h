// The atlas: the map program's one store of maps and of the field cache.
#pragma once

#include "qzwtypes.h"

class Field;

class Atlas {
public:
    // The cached definition of the field, or null when there is none.
    Field* getField(QZwFieldId id);
    Field* getField(const char* name);
};
