#include "symtype_one.h"

#include <cstdlib>
#include <cstring>

#include "TableRow.h"
#include "zrotoctet.h"

int symbolTypeOne(const uint8_t* data, size_t size) {
    static const char* const dflt = "default";
    OctetString s(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    const char* type = octetStringSymbolType(&s, dflt, 1);
    // A type is never empty: the default or what the table holds.
    if (type == nullptr || *type == '\0') abort();
    const char* text = octetStringText(&s, dflt, 1);
    if (text == nullptr) abort();
    return type == dflt ? 1 : 0;
}
