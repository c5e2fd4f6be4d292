// The editor's own texts: set 3 of the collection catalogue, each with the
// built-in text used when the catalogue or the message is missing.
#pragma once

#include <string>

// Text number n of set 3 (1 to 91); the empty text for any other number.
const char* editorText(int n);

// Text n used as a format with one text argument. A catalogue text is used as
// the format only when its conversions are those of the built-in text; a
// translated text with other conversions would read arguments that are not
// there, so the built-in text is used instead.
std::string editorFormat(int n, const char* arg);

// True when both formats hold the same conversions in the same order.
bool sameConversions(const char* a, const char* b);

// The built-in text shown for an error code of the collection API.
const char* apiErrorText(int code);
