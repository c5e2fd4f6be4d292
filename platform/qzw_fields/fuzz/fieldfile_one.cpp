/*
 * Runs one fuzz input through parseFieldFile and checks what comes out. An accepted text must
 * yield declarations within the documented limits; these are then written back as text, parsed a
 * second time and compared one by one with the first result. A refused text ends the run early,
 * and a broken expectation aborts the process so that the fuzzer records the input.
 */
#include "fieldfile_one.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../fieldfile.h"
#include "qzwdb.h"

namespace {

// Escapes quotes and backslashes, so the name a"b is written as "a\"b" and does not end early when
// read again.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The declarations in the file syntax, every statement spelled out.
std::string written(const std::vector<FieldDecl>& decls) {
    // Indexed directly by FieldDecl::type, so the order must follow the type constants;
    // fieldFileOne checks the range before calling written.
    static const char* const kTypes[] = {"", "Integer32", "Boolean", "String", "Enumeration"};
    static const struct {
        unsigned flag;
        const char* word;
    } kFlags[] = {{QZW_LIST_FIELD, "List"},     {QZW_NAME_FIELD, "Name"},       {QZW_CAPABILITY_FIELD, "Capability"},
                  {QZW_LOCATE_FIELD, "Locate"}, {QZW_GENERAL_FIELD, "General"}};
    std::string out;
    for (const FieldDecl& d : decls) {
        out += "Field " + quoted(d.name) + " {\n";
        if (d.id) out += "  Id " + std::to_string(d.id) + ";\n";
        out += std::string("  Type ") + kTypes[d.type] + ";\n";
        std::string flags;
        for (const auto& f : kFlags)
            if (d.flags & f.flag) flags += (flags.empty() ? "" : ", ") + std::string(f.word);
        if (!flags.empty()) out += "  Flags " + flags + ";\n";
        // The names a and b become one statement, Enumeration "a", "b"; and an empty list writes
        // nothing.
        for (size_t i = 0; i < d.enums.size(); ++i)
            out += (i ? ", " : "  Enumeration ") + quoted(d.enums[i]) + (i + 1 == d.enums.size() ? ";\n" : "");
        out += "}\n";
    }
    return out;
}

// The line member is left out, because written lays the text out anew and line numbers may differ.
bool same(const FieldDecl& a, const FieldDecl& b) {
    return a.name == b.name && a.id == b.id && a.type == b.type && a.flags == b.flags && a.enums == b.enums;
}

}  // namespace

int fieldFileOne(const uint8_t* data, size_t size) {
    // Static, so a long fuzzing run opens the sink once instead of once per input.
    static FILE* quiet = fopen("/dev/null", "w");
    FILE* errors = quiet ? quiet : stderr;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FieldDecl> decls;
    if (!parseFieldFile(text, "input", decls, errors)) return 1;
    unsigned all = QZW_LIST_FIELD | QZW_NAME_FIELD | QZW_CAPABILITY_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD;
    for (const FieldDecl& d : decls) {
        if (d.name.empty() || d.type < qzwIntField || d.type > qzwEnumField || (d.flags & ~all) ||
            d.id >= QZW_FIRST_DYNAMIC_FIELD_ID || (!d.enums.empty() && d.type != qzwEnumField))
            abort();
    }
    std::vector<FieldDecl> again;
    if (!parseFieldFile(written(decls), "written", again, errors) || again.size() != decls.size()) abort();
    for (size_t i = 0; i < decls.size(); ++i)
        if (!same(decls[i], again[i])) abort();
    return 0;
}
