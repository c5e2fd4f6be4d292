// How the object-database natives turn stored values and service selection
// names into the texts that Java receives.
#pragma once

#include <string>

#include "qzwdb.h"

namespace objdb {

enum class TextKind {
    None,   // no text: a list value or a type with no text form
    Utf8,   // made by the natives themselves (numbers, TRUE/FALSE)
    Bytes,  // stored bytes, decoded by the JVM's default character set
};

// The Properties text of one field value: integers in decimal, booleans
// "TRUE" (stored 1) or "FALSE", strings as stored, enumerations as the name
// of the value from the field's cached constants (empty when the value has
// no name).
TextKind propertyText(QZwFieldId field, const QZwFieldValue* value, std::string& text);

// The service name of a service's selection name ("node:ftpXYZ" gives
// "ftp"), where colon is the position of the ':' found in the first service's
// selection name of the same report (-1 when it had none). A name with no
// room for the rule gives the empty name.
std::string serviceName(const char* selectionName, long colon);

// The position of the first ':' of the text, stepping over double-byte
// characters; -1 when there is none.
long colonPosition(const char* selectionName);

}  // namespace objdb
