// The BNF parser library under the filter language: token classes (a name and
// a recogniser each), rules given as BNF texts, one root, and checks of texts
// against it by ordered choice. A check builds one parse tree and keeps one
// error report, chosen by the error markers written into the rules; after a
// successful check pass functions run over the tree, children first.
//
// Rule texts: alternatives are split at every "|" without a backslash before
// it; "<name>" is a token class when the name starts upper-case and is
// registered, else a definition (created undefined until its rule is given);
// "<E#code[,severity]>" is an error marker ("<E#>" takes the marker in force
// away); any other run up to a blank, a tab or an unescaped "<" is a literal,
// "\<" and "\|" standing for the bare characters.
//
// All state is process-wide and unlocked: one set of definitions, one parse
// tree and one error report at a time, used from one thread. Matching and
// execution keep their own stacks, so a text nests as deep as memory allows
// without using the native stack.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Element kinds, also the kinds of parse-tree items.
enum { PAR_LITERAL = 1, PAR_DEFINITION = 2, PAR_PREDEF = 3, PAR_MARKER = 4 };

// One word of a pass result: a number or a pointer, as the pass decides.
union par_word {
    long num;
    void* ptr;
};

// Handed to a pass function. For a token class, token is the matched text
// (without the whitespace in front of it) and the definition fields are the
// enclosing node's; for a definition, count is the number of child results on
// entry. The pass sets count to 1 when it leaves result, else 0.
struct par_pass {
    int definition;
    const char* name;
    int alternative;
    const char* token;
    int count;
    par_word result;
    par_word* results;  // child results in element order
};

using par_recogniser = int (*)(const char* text);
using par_pass_function = int (*)(par_pass* pass);

// The error report of the last check. position points into the checked text.
struct par_error_rec {
    int code;
    int definition;
    int alternative;
    int severity;
    const char* position;
    const char* text;
};

// ---- building the grammar ----------------------------------------------------

// Registers a token class; an existing name keeps its index and gets the new
// recogniser. -1 when the name or the recogniser is missing.
int par_add_predef(const char* name, par_recogniser recogniser);
// Defines or redefines a rule; the definition's index (kept on redefinition).
int par_define_rule(const char* name, const char* rule);
// Attaches a pass to the token class of that name, else to the definition: -1
// on success, 0 when neither has the name.
int par_set_pass(const char* name, par_pass_function pass);
// The new root index; -1 for an empty or unknown name (checks then start at
// definition 0).
int par_set_root(const char* name);
void par_set_root_index(int index);
void par_set_newline_is_white(int on);
int par_get_newline_is_white();
void par_set_backtracking(int on);
// A stream for the matcher's trace lines, or null (the default) for none.
void par_set_debug_stream(FILE* stream);

// ---- checking ------------------------------------------------------------------

// 1 when the whole text matches the root, else 0. A missing or empty text gives
// 0 and keeps the previous tree and report. The text must stay unchanged while
// the tree and the report are used.
int par_check_text(const char* text);
// The length matched by the last check, never below 0.
long par_get_buffer_pos();
// With back-checking switched on for the time, asks the last successful-free
// check's tree for another match of the whole text: -1 when one covers the text.
int par_recheck();
int par_error_code();
// Line (from 1), column (from 0) and offset of the error in the last checked
// text; all -1 without an error code.
void par_error_position(int* line, int* column, int* offset);
// Calls app_par_error with the recorded report: -1 when a code is recorded.
int par_report_error();
const par_error_rec& par_error_report();

// The application's report callback, called by par_report_error.
void app_par_error(int code, int severity, const char* position, int definition, int alternative);

// ---- executing passes ------------------------------------------------------------

// Runs the passes over the tree of the last check into result: the root's
// execution result (-1 when its pass ran, 0 when execution stopped or a pass
// was missing).
int par_execute(par_pass* result);
// For passes: stop the execution and record code -1 at the executing node.
void par_stop_execution();
// How far up the named definition's first node stands from the executing node
// (from a token-class pass: 1 is the executing node; from a definition's pass:
// 1 is its parent); 0 when none.
int par_nesting_depth(const char* name);
// What the executing node's items matched, each without its leading
// whitespace, as a new text the caller frees (delete[]); null from a
// token-class pass.
char* par_matched_text();

// ---- names and rendering -----------------------------------------------------------

// The rule's alternatives rendered and joined by " | "; the index, or -1 (out
// emptied) when no definition has the name.
int par_rule_text(const char* name, std::string& out);
void par_alternative_text(int definition, int alternative, std::string& out);
int par_define_index(const char* name);
const char* par_define_name(int index);
const char* par_get_signature();

// ---- spare recognisers ---------------------------------------------------------------

int par_predef_SBYTE(const char* text);
int par_predef_SHORT(const char* text);
int par_predef_DIGITS(const char* text);
int par_predef_SQSTRING(const char* text);
int par_predef_BQSTRING(const char* text);
int par_predef_NONIDSTART(const char* text);
