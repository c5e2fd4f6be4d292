// The reader of field-definition files (the format qzw_fields.cpp
// describes): the declarations of a file's text, checked before anything of
// them is applied.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct FieldDecl {
    std::string name;
    int line = 0;
    unsigned long id = 0;
    int type = 0;
    unsigned flags = 0;
    std::vector<std::string> enums;
};

// Reads src, the text of file (named in messages), into out. False after
// "qzw_fields: <file>:<line>: <what>" went to errors; out then holds the
// declarations before the fault.
bool parseFieldFile(const std::string& src, const std::string& file, std::vector<FieldDecl>& out,
                    FILE* errors = stderr);
