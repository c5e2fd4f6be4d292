// Private to the submap window: the warnings about symbols whose type is not
// registered.
#pragma once

#include <string>

// "Symbol '<label>' has unknown symbol type. ..." for an icon added without
// a type; labels longer than 99 characters read "undetermined".
std::string unknownTypeWarning(const char* label);
// "Unknown symbol type. ..." for a symbol whose type cannot be changed.
std::string unknownSymbolTypeWarning();
