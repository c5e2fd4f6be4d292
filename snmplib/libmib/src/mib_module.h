// Reading SMI module texts (SMIv1 and SMIv2) into the definitions the MIB
// compiler needs: every named node with where it hangs, the syntax of each
// OBJECT-TYPE, and the textual conventions and type assignments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qzmib {

// One element of an object identifier value: "iso", "3", "org(3)".
struct OidElement {
    std::string name;   // empty for a bare number
    int64_t number;     // -1 for a bare name
};

struct Definition {
    std::string name;
    std::vector<OidElement> value;  // the "{ ... }" after ::=
    std::string syntax;             // type named by SYNTAX; empty when none
    std::string file;
    int line = 0;
};

struct ModuleContents {
    std::vector<Definition> definitions;
    // Type name -> the type it is defined by ("DisplayString" -> "OCTET STRING").
    std::map<std::string, std::string> types;
};

struct ModuleError {
    std::string file;
    int line = 0;
    std::string message;
};

// Adds what text holds to out. False with *error filled for text that is
// not a module: an unterminated string, comment-free brace imbalance, a
// module without END, an identifier value that is not { ... } of names and
// numbers.
bool parseModuleText(const std::string& text, const std::string& file, ModuleContents* out,
                     ModuleError* error);

}  // namespace qzmib
