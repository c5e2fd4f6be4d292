#include "value_text.h"

#include <cstdio>

#include "field_info_cache.h"
#include "qzstr.h"
#include "qzutil.h"

namespace objdb {

TextKind propertyText(QZwFieldId field, const QZwFieldValue* value, std::string& text) {
    text.clear();
    if (value == nullptr || value->is_list) return TextKind::None;
    switch (value->field_type) {
    case qzwIntField: {
        char buf[32];
        snprintf(buf, sizeof buf, "%d", value->un.int_val);
        text = buf;
        return TextKind::Utf8;
    }
    case qzwBooleanField:
        text = value->un.bool_val == 1 ? "TRUE" : "FALSE";
        return TextKind::Utf8;
    case qzwStringField:
        if (value->un.string_val) text = value->un.string_val;
        return TextKind::Bytes;
    case qzwEnumField:
        if (const char* name = GetEnumValueAsString(field, value->un.enum_val)) text = name;
        return TextKind::Bytes;
    default:
        return TextKind::None;
    }
}

long colonPosition(const char* selectionName) {
    const char* colon = _QZstrchr(selectionName, ':');
    return colon != nullptr ? static_cast<long>(colon - selectionName) : -1;
}

std::string serviceName(const char* selectionName, long colon) {
    long length = static_cast<long>(strlen_new(selectionName));
    // The text after the colon without its last three characters.
    if (colon < 0 || colon + 1 >= length) return std::string();
    long count = length - colon - 4;
    if (count <= 0) return std::string();
    return std::string(selectionName + colon + 1, static_cast<size_t>(count));
}

}  // namespace objdb
