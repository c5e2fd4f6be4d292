// What the acting nodes share when they turn an event's text into a command
// for the action server: the managed node's host name from an attribute's
// text, and the test that keeps a piece from being read as more than one
// word of the command or as more than the command.
#pragma once

#include <cstdint>
#include <string>

class AttrValue;
class EventInst;
class zrString;

namespace nodehost {

// An attribute value's text; empty for NULL.
std::string textOf(const AttrValue& value);
std::string textOf(const zrString& text);
// The text of the instance's attribute of that name; empty when absent.
std::string attributeText(EventInst* inst, const zrString& name);

// Pieces are held to this many characters; a longer one is refused.
constexpr size_t kPieceMax = 254;

// The name of the address (network order) when the name cache knows it,
// else its dotted form: an event never waits for the resolver.
std::string nameOfAddress(uint32_t networkOrder);

// A text with a ".": a dotted address is looked up by address in the name
// cache (its name, else the address as written); otherwise the text is a
// host name and gives its official name, from the name cache too: the name
// as written while its answer is not in yet, empty when there is no such
// host. A text without ".": a number is an address in the "Origin" form (the
// four network-order bytes read as one host integer), looked up as above;
// anything else is a host name. Never waits for the resolver.
std::string hostOfText(const std::string& text);

// The command, then "~", the event's date and its attribute values, each
// after a "~" and escaped (actionfields.h): the line the action server takes.
std::string withEvent(const std::string& command, EventInst* inst);
// Hands the command to the action server when the node is armed and the
// command is not empty; a node not armed says so under the actions bit.
void sendWhenArmed(bool armed, const std::string& command, const void* node);

// The comparison codes' short forms in the traces: "eq", "ne", "gt", "lt",
// "ge", "le"; "xx" for any other code.
const char* compareShortForm(int code);

// Whether the piece may go into a command line: none of the characters a
// shell or the action server's line would read (quotes, "$", "\", ";",
// "&", "|", "<", ">", "(", ")", "*", "?", "[", "]", "#", "~", CR, LF, and
// any other control character) and no blank or tab when it stands without
// quotes, and at most kPieceMax characters. *why says which, when not.
bool safePiece(const std::string& piece, bool standsAlone, std::string* why);

}  // namespace nodehost
