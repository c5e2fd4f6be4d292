// The grammar's tables: token classes, definitions read from rule texts, the
// names and the rendering of rules.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bnf_internal.h"

namespace bnf {

// Linear search, first match wins. The result is kept in parsed elements as their index, so
// entries must keep their places in the table.
int findPredef(const std::string& name) {
    const auto& p = state().predefs;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].name == name) return static_cast<int>(i);
    return -1;
}

// A named definition is found or, with create, appended, and its index stays valid because the
// table only grows at the end. An empty name with create always makes a new unnamed definition;
// without create it gives the first unnamed one. Appending may move the table, so references into
// it must not be held across a call.
int findDefine(const std::string& name, bool create) {
    auto& d = state().defines;
    for (size_t i = 0; i < d.size(); ++i)
        if (!d[i].name.empty() && !name.empty() && d[i].name[0] == name[0] && d[i].name == name)
            return static_cast<int>(i);
    if (name.empty() && !create) {
        for (size_t i = 0; i < d.size(); ++i)
            if (d[i].name.empty()) return static_cast<int>(i);
    }
    if (!create) return -1;
    Definition def;
    def.name = name;
    def.index = static_cast<int>(d.size());
    d.push_back(def);
    return def.index;
}

namespace {

// A marker name: "E#" then nothing or a number.
bool parseMarker(const std::string& name, Element& e) {
    // False leaves the name to be looked up as a token class or definition.
    if (name.compare(0, 2, "E#") != 0) return false;
    std::string rest = name.substr(2);
    if (rest.empty()) {
        e.kind = PAR_MARKER;
        e.code = e.severity = 0;
        return true;
    }
    int code = 0, severity = 0;
    // The blanks in the format match any run of whitespace, even none: "5,2" gives code 5 and
    // severity 2, while "5" alone gives n == 1 and severity 0.
    int n = std::sscanf(rest.c_str(), "%d , %d", &code, &severity);
    if (n < 1) return false;
    e.kind = PAR_MARKER;
    e.code = code;
    e.severity = n == 2 ? severity : 0;
    return true;
}

// Splits one alternative at blanks and angle brackets. Only space and tab separate here; a newline
// becomes part of a literal.
Alternative parseAlternative(const std::string& text) {
    Alternative alt;
    size_t i = 0, n = text.size();
    while (i < n) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        Element e;
        if (text[i] == '<') {
            size_t close = text.find('>', i + 1);
            // Without a closing bracket the name runs to the end of the text.
            size_t end = close == std::string::npos ? n : close;
            std::string name = text.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? n : close + 1;
            if (!parseMarker(name, e)) {
                // Token classes are tried only for names starting with a capital, and must already
                // be registered when the rule is read; otherwise the name becomes a definition.
                int p = !name.empty() && std::isupper(static_cast<unsigned char>(name[0])) ? findPredef(name) : -1;
                if (p >= 0) {
                    e.kind = PAR_PREDEF;
                    e.index = p;
                } else {
                    e.kind = PAR_DEFINITION;
                    // A name not yet known gets an entry with no rule, so rules may refer to later
                    // ones and to themselves.
                    e.index = findDefine(name, true);
                }
            }
        } else {
            e.kind = PAR_LITERAL;
            while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '<') {
                // The backslash is dropped only before < or |, so a\<b reads as the literal a<b;
                // elsewhere it stays in the literal.
                if (text[i] == '\\' && i + 1 < n && (text[i + 1] == '<' || text[i + 1] == '|')) ++i;
                e.literal += text[i++];
            }
        }
        alt.elements.push_back(e);
    }
    return alt;
}

}  // namespace

void renderElement(const Alternative& alt, size_t i, std::string& out) {
    const Element& e = alt.elements[i];
    char num[64];
    switch (e.kind) {
    case PAR_LITERAL:
        // Only two literals in a row need the blank: without it "a b" would read back as the
        // single literal "ab".
        if (i > 0 && alt.elements[i - 1].kind == PAR_LITERAL) out += ' ';
        for (char c : e.literal) {
            if (c == '<' || c == '|') out += '\\';
            out += c;
        }
        break;
    case PAR_DEFINITION:
        out += '<';
        out += state().defines[e.index].name;
        out += '>';
        break;
    case PAR_PREDEF:
        out += '<';
        out += state().predefs[e.index].name;
        out += '>';
        break;
    case PAR_MARKER:
        // Code 0 puts no marker in force when matched, so its severity is not shown.
        if (e.code == 0) {
            out += "<E#>";
        } else if (e.severity != 0) {
            std::snprintf(num, sizeof num, "<E#%d,%d>", e.code, e.severity);
            out += num;
        } else {
            std::snprintf(num, sizeof num, "<E#%d>", e.code);
            out += num;
        }
        break;
    default:
        out += "<corrupted>";
    }
}

}  // namespace bnf

using namespace bnf;

int par_add_predef(const char* name, par_recogniser recogniser) {
    if (!name || !recogniser) return -1;
    int i = findPredef(name);
    if (i >= 0) {
        // The index stays the same, so rules already parsed use the new recogniser.
        state().predefs[i].recogniser = recogniser;
        return i;
    }
    Predef p;
    p.name = name;
    p.recogniser = recogniser;
    state().predefs.push_back(p);
    return static_cast<int>(state().predefs.size()) - 1;
}

// Replaces the alternatives of an existing definition but keeps its index and pass function. A
// null or empty rule leaves no alternatives, which matches the empty text.
int par_define_rule(const char* name, const char* rule) {
    std::string text = rule ? rule : "";
    int index = findDefine(name ? name : "", true);
    std::vector<Alternative> alts;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escaped bar stays in the piece with its backslash, which parseAlternative then
        // removes.
        if (text[i] == '|' && (i == 0 || text[i - 1] != '\\')) {
            alts.push_back(parseAlternative(piece));
            piece.clear();
        } else {
            piece += text[i];
        }
    }
    // Text ending in a bar, such as "a |", gets a last alternative with no elements, which matches
    // nothing at length 0.
    if (!text.empty()) alts.push_back(parseAlternative(piece));
    Definition& d = state().defines[index];  // after parsing: it may have grown the table
    d.alternatives = std::move(alts);
    d.defined = -1;
    // Guards are rebuilt when their count differs from the definitions', so clearing forces this
    // even if no definition was added.
    state().guards.clear();
    return index;
}

// Gives -1 on success and 0 on failure. A token class hides a definition of the same name.
int par_set_pass(const char* name, par_pass_function pass) {
    if (!name) return 0;
    int p = findPredef(name);
    if (p >= 0) {
        state().predefs[p].pass = pass;
        return -1;
    }
    int d = findDefine(name, false);
    if (d < 0) return 0;
    state().defines[d].pass = pass;
    return -1;
}

// A null, empty or unknown name stores -1, and par_check_text then starts from definition 0.
int par_set_root(const char* name) {
    int i = name && *name ? findDefine(name, false) : -1;
    state().root = i;
    return i;
}

void par_set_root_index(int index) { state().root = index; }
void par_set_newline_is_white(int on) { state().newlineIsWhite = on != 0; }
int par_get_newline_is_white() { return state().newlineIsWhite ? 1 : 0; }
void par_set_backtracking(int on) { state().backtracking = on != 0; }
// Null turns tracing off. The stream is not closed here, so it must stay open while set.
void par_set_debug_stream(FILE* stream) { state().debug = stream; }

int par_define_index(const char* name) { return name ? findDefine(name, false) : -1; }

// The pointer leads into the table: use or copy it before defining more rules.
const char* par_define_name(int index) {
    if (index < 0 || index >= static_cast<int>(state().defines.size())) return nullptr;
    return state().defines[index].name.c_str();
}

void par_alternative_text(int definition, int alternative, std::string& out) {
    out.clear();
    if (definition < 0 || definition >= static_cast<int>(state().defines.size())) return;
    const Definition& d = state().defines[definition];
    if (alternative < 0 || alternative >= static_cast<int>(d.alternatives.size())) return;
    const Alternative& a = d.alternatives[alternative];
    for (size_t i = 0; i < a.elements.size(); ++i) renderElement(a, i, out);
}

int par_rule_text(const char* name, std::string& out) {
    out.clear();
    int d = par_define_index(name);
    if (d < 0) return -1;
    std::string alt;
    for (size_t a = 0; a < state().defines[d].alternatives.size(); ++a) {
        if (a > 0) out += " | ";
        par_alternative_text(d, static_cast<int>(a), alt);
        out += alt;
    }
    return d;
}

const char* par_get_signature() {
    return "BNF parser library\n"
           "ordered choice, error markers, passes children first\n";
}
