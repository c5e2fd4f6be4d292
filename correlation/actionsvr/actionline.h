// An action line as the action nodes send it: the command ("program words",
// a double-quoted run one word), then "~" and the event's fields: date and
// time, enterprise, generic, specific, agent, time stamp, community, then
// the bindings' values, each escaped as actionfields.h has it. The program
// runs directly, never through a shell, and the fields reach it as
// environment variables, so trap texts stay data. A field's NUL, which no
// variable can hold, ends its variable.
//
// The request that carries the line comes from outside: every length and
// entry in it is checked before it is used.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ActionRequest {
    std::vector<std::string> words;  // the program as given, then its arguments
    std::vector<std::string> env;    // "NAME=value": PATH and the event's fields
    std::string error;               // why the line cannot be run, else empty
    // Who asks: the command is the acting node's own setting in its rule
    // set, the node the event's agent (dotted; empty when the line has no
    // such field). Lines of one command and node wait in one queue.
    std::string command;
    std::string node;
    // The line without its date and time: a line that repeats another one
    // but for the moment it was sent has the same.
    std::string repeatForm;
};

// Splits the line; error set for an empty command or an open quote.
ActionRequest parseActionLine(const std::string& line);

enum class RequestKind {
    Line,          // a request: *out holds its line, its error set if it cannot run
    NoMessage,     // the bytes are no message
    NoActionLine,  // a message, but not a request of an action line
};
// A whole message as the socket gave it (header and body): the line in its
// short or long form, and the environment entries for the program, added
// after the event's fields. An entry whose name is not one a program is
// given (the SNMP set's community alone), or a line past the longest the
// engine sends, sets the error.
RequestKind decodeActionRequest(const char* bytes, size_t length, ActionRequest* out);

// The program's path: an absolute one that is an executable regular file,
// or a plain name found in /usr/QZ/bin, /usr/bin or /bin; empty when none.
std::string findProgram(const std::string& name);
