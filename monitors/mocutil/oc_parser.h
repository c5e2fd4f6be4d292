// The reader of object-class definition files: lines echoed as they are
// read, the token readers over them, and the clause parsers that fill one
// oc_template per definition.
#pragma once

#include <cstdio>

#include "oc_types.h"

// Thrown by the line reader when the definition file has no more lines: the
// run's finishing step takes over with whatever record is pending.
struct OcEndOfInput {};

class OcParser {
public:
    // in: the definition file; out: where every line read is echoed and the
    // parser's messages go (standard output in the tool).
    OcParser(FILE* in, FILE* out);

    // Reads the next line that is not a comment and leaves *pos at its first
    // non-blank character: 0 for a blank line, 2 for a line with content, -1
    // for a last line of blanks without a line end. Throws OcEndOfInput at the
    // end of the file.
    int get_line(char** pos);

    // The next word of the current line (a new line when pos is null), ended
    // at the first of delims; *next is past the delimiter and the blanks after
    // it, or null when the line is used up. 1, or 0 when a blank line came.
    int next_token(char* pos, char** word, char** next, const char* delims);
    // One character, then the blanks after it; as next_token.
    int next_char(char* pos, char* c, char** next);

    // One whole definition into rec, from the line at pos. 0 when it is
    // complete (a blank line closed it after its last ';').
    int parse_object_class(char* pos, oc_template* rec, char** next);
    // 1 when every required keyword was met, else -1 after saying which.
    int check_required();
    // Reads up to and past the next blank line, then to the next line with
    // content, where *next is left.
    void skip_definition(char** next);

    bool end_of_inputfile() const { return end_of_inputfile_; }
    // The definition in progress stopped in its header or inside a clause:
    // the file ended there.
    bool cut_off() const { return start_process_ != 2; }
    // Separator that ended the last token.
    char sep_char() const { return sep_char_; }

    // Prints a message and a line end on the output.
    void message(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    int parse_header(char* pos, char** next);
    int parse_keyword(char* pos, char** next);
    int parse_value(char* pos, char** next, oid_value* oid, int* syntax);
    int take_value(char* pos, char** next);

    FILE* in_;
    FILE* out_;
    char line_[512];
    oc_template* current_ = nullptr;
    int start_process_ = 2;
    int current_keyword_index_ = 0;
    char sep_char_ = 0;
    bool terminator_found_ = false;
    bool end_of_inputfile_ = false;
    bool found_[6] = {};
    bool table_entry_seen_ = false;
    bool registered_seen_ = false;
    oc_attr* last_attr_ = nullptr;
};
