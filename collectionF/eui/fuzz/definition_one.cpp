/*
 * Splits the input at newlines and hands each piece to the definition reader and the rule builder,
 * dropping both results.
 */
#include "definition_one.h"

#include <string>

#include "DefinitionReader.h"
#include "RuleBuilder.h"

int definitionOne(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <=, "a\n" gives "a" and a last empty line, and empty input gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        DefinitionView v = readDefinition(line);
        (void)v;
        (void)make_one_rule(true, line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}
