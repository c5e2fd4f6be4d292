// The one text buffer of the map commands: the joined and formatted texts
// they show live here until the next command formats another.
#pragma once

#include <string>

namespace mapcmds {

// The buffer, overwritten by every use.
std::string& commandText();
// The format with one text argument, into the buffer; a null argument
// counts as empty. The result stays valid until the next use.
const char* formatText(const char* format, const char* argument);
// The format with two text arguments, likewise.
const char* formatText(const char* format, const char* first, const char* second);

}  // namespace mapcmds
