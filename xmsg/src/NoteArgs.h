// What the message programs make of their command lines (after the toolkit
// took its own options out).
#pragma once

#include <string>

namespace xmsg {

// qzxnote: "-Title" and a title, then the message words.
struct NoteArgs {
    bool usage = false;      // a bad command line: the usage text is due
    bool hasTitle = false;
    std::string title;
    std::string message;
};
NoteArgs parseNoteArgs(int argc, char** argv);

// xnote: "-b" and a count, then the message words (each followed by a blank).
struct BeepArgs {
    int numBeeps = 0;        // 0: until the operator reacts
    std::string message;
};
BeepArgs parseBeepArgs(int argc, char** argv);

// The width qzxnote gives its box: 10 pixels per title character when the
// message has fewer characters than the title, else 0 (the box sizes itself).
int noteBoxWidth(const NoteArgs& args);

}  // namespace xmsg
