#include "fieldfile.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "qzwdb.h"

namespace {

struct Token {
    enum Kind { Word, Text, Punct, End } kind;
    std::string text;
    int line;
};

class Lexer {
public:
    explicit Lexer(const std::string& src) : s_(src) {}
    bool next(Token& t, std::string& err) {
        skip();
        t.line = line_;
        if (i_ >= s_.size()) {
            t = {Token::End, "", line_};
            return true;
        }
        char c = s_[i_];
        if (c == '"') {
            std::string out;
            for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
                if (s_[i_] == '\n') break;
                if (s_[i_] == '\\' && i_ + 1 < s_.size() && (s_[i_ + 1] == '"' || s_[i_ + 1] == '\\')) ++i_;
                out += s_[i_];
            }
            if (i_ >= s_.size() || s_[i_] != '"') {
                err = "unterminated text";
                return false;
            }
            ++i_;
            t = {Token::Text, out, line_};
            return true;
        }
        if (c == '{' || c == '}' || c == ';' || c == ',') {
            ++i_;
            t = {Token::Punct, std::string(1, c), line_};
            return true;
        }
        if (isalnum(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = i_;
            while (i_ < s_.size() && (isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
            t = {Token::Word, s_.substr(b, i_ - b), line_};
            return true;
        }
        err = std::string("unexpected character '") + c + "'";
        return false;
    }

private:
    void skip() {
        while (i_ < s_.size()) {
            if (s_[i_] == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else if (isspace(static_cast<unsigned char>(s_[i_]))) {
                if (s_[i_] == '\n') ++line_;
                ++i_;
            } else {
                break;
            }
        }
    }
    const std::string& s_;
    size_t i_ = 0;
    int line_ = 1;
};

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

class Parser {
public:
    Parser(const std::string& src, const std::string& file, FILE* errors)
        : lex_(src), file_(file), errors_(errors) {}

    bool parse(std::vector<FieldDecl>& out) {
        if (!advance()) return false;
        while (tok_.kind != Token::End) {
            if (tok_.kind != Token::Word || !same(tok_.text, "Field")) return error("expected Field");
            FieldDecl d;
            d.line = tok_.line;
            if (!advance()) return false;
            if (tok_.kind != Token::Text || tok_.text.empty()) return error("expected the field name in quotes");
            d.name = tok_.text;
            if (!advance() || !expect("{")) return false;
            while (!(tok_.kind == Token::Punct && tok_.text == "}")) {
                if (tok_.kind != Token::Word) return error("expected Id, Type, Flags or Enumeration");
                std::string key = tok_.text;
                if (!advance()) return false;
                if (same(key, "Id")) {
                    if (!number(d.id)) return false;
                } else if (same(key, "Type")) {
                    if (!type(d.type)) return false;
                } else if (same(key, "Flags")) {
                    if (!flags(d.flags)) return false;
                } else if (same(key, "Enumeration")) {
                    if (!names(d.enums)) return false;
                } else {
                    return error("unknown statement " + key);
                }
                if (!expect(";")) return false;
            }
            if (!advance()) return false;
            if (d.type == 0) return error("field \"" + d.name + "\" has no Type", d.line);
            if (!d.enums.empty() && d.type != qzwEnumField)
                return error("field \"" + d.name + "\" is not an Enumeration", d.line);
            for (const FieldDecl& o : out)
                if (o.name == d.name) return error("field \"" + d.name + "\" declared twice", d.line);
            out.push_back(std::move(d));
        }
        return true;
    }

private:
    bool advance() {
        std::string err;
        if (!lex_.next(tok_, err)) return error(err);
        return true;
    }
    bool error(const std::string& what, int line = 0) {
        fprintf(errors_, "qzw_fields: %s:%d: %s\n", file_.c_str(), line ? line : tok_.line, what.c_str());
        return false;
    }
    bool expect(const char* p) {
        if (tok_.kind != Token::Punct || tok_.text != p) return error(std::string("expected '") + p + "'");
        return advance();
    }
    bool number(unsigned long& id) {
        if (tok_.kind != Token::Word || !isdigit(static_cast<unsigned char>(tok_.text[0])))
            return error("expected a number");
        char* end = nullptr;
        id = strtoul(tok_.text.c_str(), &end, 10);
        if (*end || id == 0 || id >= QZW_FIRST_DYNAMIC_FIELD_ID)
            return error("an Id is a number from 1 to " + std::to_string(QZW_FIRST_DYNAMIC_FIELD_ID - 1));
        return advance();
    }
    bool type(int& t) {
        static const struct {
            const char* word;
            int type;
        } kTypes[] = {{"Integer32", qzwIntField}, {"Integer", qzwIntField}, {"Boolean", qzwBooleanField},
                      {"String", qzwStringField}, {"Enumeration", qzwEnumField}};
        if (tok_.kind == Token::Word)
            for (const auto& k : kTypes)
                if (same(tok_.text, k.word)) {
                    t = k.type;
                    return advance();
                }
        return error("expected Integer32, Boolean, String or Enumeration");
    }
    bool flags(unsigned& f) {
        static const struct {
            const char* word;
            unsigned flag;
        } kFlags[] = {{"List", QZW_LIST_FIELD},        {"Name", QZW_NAME_FIELD},       {"Capability", QZW_CAPABILITY_FIELD},
                      {"Locate", QZW_LOCATE_FIELD},    {"General", QZW_GENERAL_FIELD}, {"Global", QZW_GENERAL_FIELD}};
        while (tok_.kind == Token::Word) {
            bool known = false;
            for (const auto& k : kFlags)
                if (same(tok_.text, k.word)) {
                    f |= k.flag;
                    known = true;
                }
            if (!known) return error("unknown flag " + tok_.text);
            if (!advance()) return false;
            if (tok_.kind == Token::Punct && tok_.text == ",") {
                if (!advance()) return false;
            } else {
                break;
            }
        }
        return true;
    }
    bool names(std::vector<std::string>& out) {
        for (;;) {
            if (tok_.kind != Token::Text || tok_.text.empty()) return error("expected an enumeration name in quotes");
            if (std::find(out.begin(), out.end(), tok_.text) != out.end())
                return error("enumeration name \"" + tok_.text + "\" given twice");
            out.push_back(tok_.text);
            if (!advance()) return false;
            if (!(tok_.kind == Token::Punct && tok_.text == ",")) return true;
            if (!advance()) return false;
        }
    }

    Lexer lex_;
    std::string file_;
    FILE* errors_;
    Token tok_{Token::End, "", 1};
};

}  // namespace

bool parseFieldFile(const std::string& src, const std::string& file, std::vector<FieldDecl>& out, FILE* errors) {
    return Parser(src, file, errors).parse(out);
}
