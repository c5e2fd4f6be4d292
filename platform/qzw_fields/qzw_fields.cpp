// qzw_fields: defines object-database fields from field-definition files.
//
//   qzw_fields [-n] [-v] [-c] [-D directory] [file ...]
//
//   -n  verify only: report what would be created, change nothing
//   -v  report every field and enumeration name, not only changes
//   -c  make the database when it does not exist yet
//   -D  the database directory (default: the default database under
//       /usr/QZ/databases)
//   Without files, every *.fields file of /usr/QZ/fields is read, in name order.
//
// File format (blank lines and text after '#' are ignored):
//
//   Field "IP Status" {
//       Id 14;                                   # optional, below 1000
//       Type Enumeration;                        # Integer32, Boolean, String, Enumeration
//       Flags Locate, General;                   # List, Name, Capability, Locate, General
//       Enumeration "Unset", "Unknown", "Normal";
//   }
//
// A field that exists must have the declared type and at least the declared
// flags; its missing enumeration names are appended. Nothing that exists is
// changed otherwise, so running the tool again is harmless.
//
// Exit status: 0 all fields are as declared, 1 a field could not be defined,
// 2 a file or the command line is wrong (nothing of that file is applied).
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qzwdb.h"

namespace {

struct FieldDecl {
    std::string name;
    int line = 0;
    unsigned long id = 0;
    int type = 0;
    unsigned flags = 0;
    std::vector<std::string> enums;
};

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

const char* typeName(int t) {
    switch (t) {
    case qzwIntField: return "Integer32";
    case qzwBooleanField: return "Boolean";
    case qzwStringField: return "String";
    case qzwEnumField: return "Enumeration";
    default: return "Undefined";
    }
}

class Parser {
public:
    Parser(const std::string& src, const std::string& file) : lex_(src), file_(file) {}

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
        fprintf(stderr, "qzw_fields: %s:%d: %s\n", file_.c_str(), line ? line : tok_.line, what.c_str());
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
    Token tok_{Token::End, "", 1};
};

struct Options {
    bool verifyOnly = false;
    bool verbose = false;
    bool create = false;
    std::string directory;
};

// Brings one declared field into the database. False when it cannot be.
bool apply(const FieldDecl& d, const Options& o, const std::string& file) {
    const char* where = file.c_str();
    QZwFieldId id = QZwDbFieldNameToFieldId(d.name.c_str());
    bool created = false;
    if (id != 0) {
        std::unique_ptr<QZwFieldInfo, void (*)(QZwFieldInfo*)> info(QZwDbGetFieldInfo(id), QZwDbFreeFieldInfo);
        if (!info) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\": %s\n", where, d.name.c_str(), QZwErrorMsg(QZwError()));
            return false;
        }
        if (info->field_type != d.type) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\": type mismatch (%s, declared %s)\n", where, d.name.c_str(),
                    typeName(info->field_type), typeName(d.type));
            return false;
        }
        if ((info->field_flags & d.flags) != d.flags) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\": lacks flags 0x%x of its declaration\n", where,
                    d.name.c_str(), d.flags & ~info->field_flags);
            return false;
        }
        if (d.id != 0 && id != d.id) {
            fprintf(stderr, "qzw_fields: %s: field \"%s\" has id %u, declared %lu\n", where, d.name.c_str(), id, d.id);
            return false;
        }
        if (o.verbose) printf("%s: verified %s field \"%s\" (%u)\n", where, typeName(d.type), d.name.c_str(), id);
    } else if (QZwError() != QZW_ERR_NO_SUCH_FIELD) {
        fprintf(stderr, "qzw_fields: %s: field \"%s\": %s\n", where, d.name.c_str(), QZwErrorMsg(QZwError()));
        return false;
    } else if (o.verifyOnly) {
        printf("%s: would create %s field \"%s\"\n", where, typeName(d.type), d.name.c_str());
        for (const std::string& n : d.enums) printf("   would define enumeration value \"%s\"\n", n.c_str());
        return true;
    } else {
        id = d.id ? QZwDbCreateFieldWithId(static_cast<QZwFieldId>(d.id), d.name.c_str(), d.type, d.flags)
                  : QZwDbCreateField(d.name.c_str(), d.type, d.flags);
        if (id == 0) {
            fprintf(stderr, "qzw_fields: %s: cannot create %s field \"%s\": %s\n", where, typeName(d.type),
                    d.name.c_str(), QZwErrorMsg(QZwError()));
            return false;
        }
        created = true;
        printf("%s: created %s field \"%s\" (%u)\n", where, typeName(d.type), d.name.c_str(), id);
    }

    for (const std::string& n : d.enums) {
        int value = created ? -1 : QZwDbGetEnumValue(id, n.c_str());
        if (value >= 0) {
            if (o.verbose) printf("   verified enumeration value \"%s\" (%d)\n", n.c_str(), value);
            continue;
        }
        if (o.verifyOnly) {
            printf("   would define enumeration value \"%s\"\n", n.c_str());
            continue;
        }
        char* one[] = {const_cast<char*>(n.c_str())};
        QZwEnumConstants add{1, one};
        if (QZwDbAppendEnumConstants(id, &add) != 0 || (value = QZwDbGetEnumValue(id, n.c_str())) < 0) {
            fprintf(stderr, "qzw_fields: %s: enumeration value \"%s\" of field \"%s\": %s\n", where, n.c_str(),
                    d.name.c_str(), QZwErrorMsg(QZwError()));
            return false;
        }
        printf("   defined enumeration value \"%s\" (%d)\n", n.c_str(), value);
    }
    return true;
}

void usage() {
    fprintf(stderr, "usage: qzw_fields [-n] [-v] [-c] [-D directory] [file ...]\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int opt;
    while ((opt = getopt(argc, argv, "nvcD:h")) != -1) {
        switch (opt) {
        case 'n': o.verifyOnly = true; break;
        case 'v': o.verbose = true; break;
        case 'c': o.create = true; break;
        case 'D': o.directory = optarg; break;
        default: usage(); return 2;
        }
    }
    std::vector<std::string> files(argv + optind, argv + argc);
    if (files.empty()) {
        const char* dir = "/usr/QZ/fields";
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n.size() > 7 && n.compare(n.size() - 7, 7, ".fields") == 0) files.push_back(std::string(dir) + "/" + n);
            }
            closedir(d);
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            fprintf(stderr, "qzw_fields: no field files in %s\n", dir);
            return 2;
        }
    }

    // Every file is read and checked before the database is touched.
    std::vector<std::pair<std::string, std::vector<FieldDecl>>> decls;
    for (const std::string& f : files) {
        std::ifstream in(f);
        if (!in) {
            fprintf(stderr, "qzw_fields: cannot read %s\n", f.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string src = ss.str();
        std::vector<FieldDecl> d;
        if (!Parser(src, f).parse(d)) return 2;
        decls.emplace_back(f, std::move(d));
    }

    int rc;
    if (!o.directory.empty()) {
        if (o.create && QZwDbMakeDbAt(o.directory.c_str()) != 0) {
            fprintf(stderr, "qzw_fields: cannot make the database in %s: %s\n", o.directory.c_str(),
                    QZwErrorMsg(QZwError()));
            return 1;
        }
        rc = QZwDbInitAt(o.directory.c_str());
    } else {
        if (o.create && QZwDbMakeDbDir(nullptr) != 0) {
            fprintf(stderr, "qzw_fields: cannot make the default database: %s\n", QZwErrorMsg(QZwError()));
            return 1;
        }
        rc = QZwDbInit();
    }
    if (rc != 0) {
        fprintf(stderr, "qzw_fields: cannot open the object database: %s\n", QZwErrorMsg(QZwError()));
        return 1;
    }
    bool ok = true;
    for (const auto& fd : decls)
        for (const FieldDecl& d : fd.second) ok = apply(d, o, fd.first) && ok;
    QZwDone();
    return ok ? 0 : 1;
}
