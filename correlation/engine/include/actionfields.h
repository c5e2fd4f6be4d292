// The fields of an action line, as the acting nodes write them and the
// action server reads them: the command, then each field after a "~"; and
// the request that carries the line to the server.
//
// A field is any text a trap brings: within one, the three bytes that would
// end it or cut the line ("~", "%" and NUL) are written "%7E", "%25" and
// "%00", and every other byte (blanks, tabs, line ends, quotes, bytes above
// 127) as it is. A reader takes those three escapes back and every other
// byte, a lone "%" as well, as it stands: a line that an older sender wrote
// reads as before unless it holds one of the three escapes, and no byte of a
// trap moves the fields after it.
#pragma once

#include <cstddef>
#include <string>

class EventInst;
class zrString;

namespace actionfields {

// The bytes as a field holds them.
std::string escaped(const char* bytes, size_t n);
inline std::string escaped(const std::string& text) { return escaped(text.data(), text.size()); }
// "~" and each attribute value of the instance, escaped, in its order.
void appendAttributeFields(zrString& line, const EventInst& inst);

// A field's bytes back from the line's form (the text between two "~").
std::string unescaped(const char* bytes, size_t n);

// The request (message 5004): an Int, the form, then the line; then, when
// the program is to have them, its environment's entries as a StringList of
// "NAME=value" (texts such as a write community, which a command line would
// show to every user of the station). Form 1 carries a line of fewer than
// kShortLine bytes as a String, as the server has always taken it; form 2
// any line up to kMaxLine bytes as a Block, which carries its length. A
// longer line is not sent.
constexpr int kRequest = 5004;
constexpr int kShortForm = 1;
constexpr int kLongForm = 2;
constexpr size_t kShortLine = 4096;
constexpr size_t kMaxLine = 65536;
// The environment entry the SNMP set node gives agentset its community in.
constexpr char kCommunityVariable[] = "QZSNMP_COMMUNITY";

}  // namespace actionfields
