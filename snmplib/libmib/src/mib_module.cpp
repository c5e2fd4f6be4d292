/*
 * Reads SMI module text into a flat list of object definitions and a map of type names.
 * parseModuleText splits the whole text into tokens first, then a Parser walks them with a single
 * position p_ that its methods move forward. run finds the modules, body sorts the statements
 * inside one and oidValue reads a value in braces; what the tree does not need is stepped over.
 * The first error ends the work with its file and line, and the caller's contents change after
 * full success.
 */
#include "mib_module.h"

#include <cctype>
#include <cstdlib>
#include <set>

namespace qzmib {

namespace {

struct Token {
    std::string text;
    int line;
    // Set for text in double quotes, so a word or bracket inside a description is not taken for a
    // keyword or a group.
    bool quoted;
};

// The hyphen belongs to names, which keeps "mib-2" one token. tokenize must therefore test for the
// "--" of a comment before it tests for a name.
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

bool tokenize(const std::string& s, const std::string& file, std::vector<Token>* out, ModuleError* err) {
    int line = 1;
    size_t i = 0, n = s.size();
    while (i < n) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            // A comment runs to the end of the line or to the next "--".
            i += 2;
            // The loop stops in front of the newline, which the outer loop then counts.
            while (i < n && s[i] != '\n') {
                if (s[i] == '-' && i + 1 < n && s[i + 1] == '-') {
                    i += 2;
                    break;
                }
                ++i;
            }
        } else if (c == '"') {
            // The line of the opening quote is kept, since a long description may end many lines
            // further on.
            int start = line;
            size_t j = i + 1;
            while (j < n && s[j] != '"') {
                if (s[j] == '\n') ++line;
                ++j;
            }
            if (j >= n) {
                *err = {file, start, "unterminated quoted text"};
                return false;
            }
            out->push_back({s.substr(i + 1, j - i - 1), start, true});
            i = j + 1;
        } else if (c == '\'') {
            // '0A'H, '0101'B: kept as one token
            size_t j = s.find('\'', i + 1);
            if (j == std::string::npos) {
                *err = {file, line, "unterminated quoted text"};
                return false;
            }
            j += 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            out->push_back({s.substr(i, j - i), line, false});
            i = j;
        } else if (s.compare(i, 3, "::=") == 0) {
            out->push_back({"::=", line, false});
            i += 3;
        } else if (s.compare(i, 2, "..") == 0) {
            // A range such as 0..255 comes out as "0", ".." and "255"; a single dot falls through
            // to the last branch.
            out->push_back({"..", line, false});
            i += 2;
        } else if (identChar(c)) {
            size_t j = i;
            while (j < n && identChar(s[j])) ++j;
            out->push_back({s.substr(i, j - i), line, false});
            i = j;
        } else {
            out->push_back({std::string(1, c), line, false});
            ++i;
        }
    }
    return true;
}

const std::set<std::string>& macroKeywords() {
    // TRAP-TYPE is not in the set: its value is a plain number without braces, and body handles it
    // apart.
    static const std::set<std::string> k = {"OBJECT-TYPE",       "MODULE-IDENTITY",   "OBJECT-IDENTITY",
                                            "NOTIFICATION-TYPE", "OBJECT-GROUP",      "NOTIFICATION-GROUP",
                                            "MODULE-COMPLIANCE", "AGENT-CAPABILITIES"};
    return k;
}

bool isIdent(const Token& t) {
    return !t.quoted && !t.text.empty() && std::isalpha(static_cast<unsigned char>(t.text[0]));
}

bool isNumber(const std::string& s) {
    // Ten digits are enough for 4294967295, the largest arc, and cannot overflow strtoull.
    // 4294967296 has ten digits too and fails the comparison below.
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::strtoull(s.c_str(), nullptr, 10) <= 0xFFFFFFFFull;
}

class Parser {
public:
    Parser(std::vector<Token> t, std::string file, ModuleContents* out, ModuleError* err)
        : t_(std::move(t)), file_(std::move(file)), out_(out), err_(err) {}

    // One file may hold several modules in a row. A text without tokens succeeds with nothing
    // found.
    bool run() {
        while (p_ < t_.size()) {
            // NAME DEFINITIONS ::= BEGIN
            if (at(1, "DEFINITIONS")) {
                size_t begin = p_;
                while (p_ < t_.size() && !at(0, "BEGIN")) ++p_;
                if (p_ >= t_.size()) return fail(t_[begin].line, "DEFINITIONS without BEGIN");
                ++p_;
                if (!body(t_[begin].line)) return false;
                continue;
            }
            return fail(t_[p_].line, "expected a module (NAME DEFINITIONS ::= BEGIN), found \"" +
                                         t_[p_].text + "\"");
        }
        return true;
    }

private:
    // False beyond the last token, so callers may look ahead without checking the length, and
    // false for quoted text.
    bool at(size_t k, const char* s) const { return p_ + k < t_.size() && !t_[p_ + k].quoted && t_[p_ + k].text == s; }
    int lineHere() const { return p_ < t_.size() ? t_[p_].line : (t_.empty() ? 1 : t_.back().line); }
    bool fail(int line, const std::string& m) {
        *err_ = {file_, line, m};
        return false;
    }

    // Leaves p_ just behind the word, or at the end with false when the word does not come.
    // Nesting is not looked at.
    bool skipTo(const char* s) {
        while (p_ < t_.size() && !at(0, s)) ++p_;
        if (p_ >= t_.size()) return false;
        ++p_;
        return true;
    }

    // Skips a bracketed group starting at p_ ("{" or "(" or "[").
    bool skipGroup() {
        int line = t_[p_].line;
        // Holds the open brackets, innermost last, so that "( }" is refused. p_ must stand on an
        // opening bracket: the first round pushes it, and the loop ends when the stack is empty
        // again.
        std::vector<char> stack;
        do {
            const Token& k = t_[p_];
            if (!k.quoted && (k.text == "{" || k.text == "(" || k.text == "[")) stack.push_back(k.text[0]);
            if (!k.quoted && (k.text == "}" || k.text == ")" || k.text == "]")) {
                char open = k.text == "}" ? '{' : k.text == ")" ? '(' : '[';
                if (stack.empty() || stack.back() != open) return fail(k.line, "unbalanced \"" + k.text + "\"");
                stack.pop_back();
            }
            ++p_;
        } while (!stack.empty() && p_ < t_.size());
        if (!stack.empty()) return fail(line, "unclosed bracket");
        return true;
    }

    // A type reference at p_: its name ("OCTET STRING" for the two-word forms).
    std::string typeName() {
        if (p_ >= t_.size()) return "";
        std::string a = t_[p_].text;
        if ((a == "OCTET" && at(1, "STRING")) || (a == "OBJECT" && at(1, "IDENTIFIER"))) {
            std::string b = t_[p_ + 1].text;
            p_ += 2;
            return a + " " + b;
        }
        // A SEQUENCE or CHOICE does not reduce to one base type, so the answer is empty and p_
        // stays on the word; the loops in body step over it.
        if (a == "SEQUENCE" || a == "CHOICE") return "";
        ++p_;
        return a;
    }

    // Reads { iso org(3) 6 } as ("iso", -1), ("org", 3), ("", 6), where -1 stands for no number.
    // The tests at the end refuse an empty value and a missing number on the last element or on
    // one after the first, because buildTree casts those numbers to arcs.
    bool oidValue(Definition* d) {
        if (!at(0, "{")) return fail(lineHere(), "expected \"{\" after ::= of " + d->name);
        ++p_;
        while (p_ < t_.size() && !at(0, "}")) {
            const Token& k = t_[p_];
            if (k.quoted) return fail(k.line, "quoted text in the value of " + d->name);
            if (isNumber(k.text)) {
                d->value.push_back({"", static_cast<int64_t>(std::strtoull(k.text.c_str(), nullptr, 10))});
                ++p_;
            } else if (isIdent(k)) {
                OidElement e{k.text, -1};
                ++p_;
                if (at(0, "(")) {
                    if (p_ + 2 >= t_.size() || !isNumber(t_[p_ + 1].text) || !at(2, ")"))
                        return fail(k.line, "bad element \"" + k.text + "(\" in the value of " + d->name);
                    e.number = static_cast<int64_t>(std::strtoull(t_[p_ + 1].text.c_str(), nullptr, 10));
                    p_ += 3;
                }
                d->value.push_back(e);
            } else {
                return fail(k.line, "unexpected \"" + k.text + "\" in the value of " + d->name);
            }
        }
        if (p_ >= t_.size()) return fail(d->line, "unclosed value of " + d->name);
        ++p_;
        if (d->value.size() < 2 && !(d->value.size() == 1 && d->value[0].number >= 0 && !d->value[0].name.empty()))
            return fail(d->line, "the value of " + d->name + " needs a parent and a number");
        if (d->value.back().number < 0) return fail(d->line, "the value of " + d->name + " ends without a number");
        for (size_t i = 1; i < d->value.size(); ++i)
            if (d->value[i].number < 0)
                return fail(d->line, "element \"" + d->value[i].name + "\" of " + d->name + " has no number");
        out_->definitions.push_back(*d);
        return true;
    }

    bool body(int begin) {
        while (p_ < t_.size()) {
            if (at(0, "END")) {
                ++p_;
                return true;
            }
            // Imported names are not kept, because buildTree looks parents up across the loaded
            // modules.
            if (at(0, "IMPORTS") || at(0, "EXPORTS")) {
                int line = t_[p_].line;
                if (!skipTo(";")) return fail(line, "IMPORTS without \";\"");
                continue;
            }
            const Token& k = t_[p_];
            if (!k.quoted && (k.text == "{" || k.text == "(" || k.text == "[")) {
                if (!skipGroup()) return false;
                continue;
            }
            if (!k.quoted && (k.text == "}" || k.text == ")" || k.text == "]"))
                return fail(k.line, "unbalanced \"" + k.text + "\"");
            // A macro's body closes with its own END, which would otherwise be taken for the end
            // of the module.
            if (isIdent(k) && at(1, "MACRO")) {
                if (!skipTo("END")) return fail(k.line, "MACRO without END");
                continue;
            }
            if (isIdent(k) && at(1, "OBJECT") && at(2, "IDENTIFIER") && at(3, "::=")) {
                Definition d{k.text, {}, "", file_, k.line};
                p_ += 4;
                if (!oidValue(&d)) return false;
                continue;
            }
            if (isIdent(k) && p_ + 1 < t_.size() && macroKeywords().count(t_[p_ + 1].text)) {
                Definition d{k.text, {}, "", file_, k.line};
                p_ += 2;
                while (p_ < t_.size() && !at(0, "::=")) {
                    // The first SYNTAX with a type name counts. An enumeration after the type, as
                    // in INTEGER { up(1) }, is skipped as a group by the next round.
                    if (at(0, "SYNTAX") && d.syntax.empty()) {
                        ++p_;
                        d.syntax = typeName();
                        continue;
                    }
                    if (at(0, "{") || at(0, "(") || at(0, "[")) {
                        if (!skipGroup()) return false;
                        continue;
                    }
                    // Stops a definition without a value from running on into the next module.
                    if (at(0, "END")) break;
                    ++p_;
                }
                if (!at(0, "::=")) return fail(k.line, k.text + " has no ::= value");
                ++p_;
                if (!oidValue(&d)) return false;
                continue;
            }
            if (isIdent(k) && at(1, "TRAP-TYPE")) {
                // For a trap that ends in "::= 2" this goes past the 2 and adds nothing to the
                // definitions.
                if (!skipTo("::=")) return fail(k.line, k.text + " has no ::= value");
                if (p_ < t_.size()) ++p_;
                continue;
            }
            if (isIdent(k) && at(1, "::=")) {
                std::string name = k.text;
                p_ += 2;
                if (at(0, "TEXTUAL-CONVENTION")) {
                    while (p_ < t_.size() && !at(0, "SYNTAX")) {
                        if (at(0, "END")) return fail(k.line, "textual convention " + name + " has no SYNTAX");
                        ++p_;
                    }
                    if (p_ >= t_.size()) return fail(k.line, "textual convention " + name + " has no SYNTAX");
                    ++p_;
                } else if (at(0, "[")) {
                    // The tag is dropped: [APPLICATION 1] IMPLICIT INTEGER is recorded as plain
                    // INTEGER.
                    if (!skipGroup()) return false;
                    if (at(0, "IMPLICIT")) ++p_;
                }
                std::string base = typeName();
                // Within one file a later type of the same name replaces the earlier one. A
                // SEQUENCE is not recorded, so a syntax that names a row type such as IfEntry gets
                // 0 from syntaxTag.
                if (!base.empty()) out_->types[name] = base;
                continue;
            }
            ++p_;
        }
        return fail(begin, "module without END");
    }

    std::vector<Token> t_;
    std::string file_;
    ModuleContents* out_;
    ModuleError* err_;
    size_t p_ = 0;
};

}  // namespace

bool parseModuleText(const std::string& text, const std::string& file, ModuleContents* out, ModuleError* error) {
    std::vector<Token> tokens;
    if (!tokenize(text, file, &tokens, error)) return false;
    // Filled in place of *out, so a file that fails halfway leaves *out as it was.
    ModuleContents mine;
    Parser p(std::move(tokens), file, &mine, error);
    if (!p.run()) return false;
    out->definitions.insert(out->definitions.end(), mine.definitions.begin(), mine.definitions.end());
    // insert keeps an entry that is there already, so between files the first type of a name wins.
    for (auto& t : mine.types) out->types.insert(t);
    return true;
}

}  // namespace qzmib
