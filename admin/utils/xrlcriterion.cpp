/*
 * Splits the text of a criterion into its three parts and tests stanza lines against them.
 * Attribute and value are compared as beginnings only, so "name = ip" also meets a name2 line with
 * the value ipaddr.
 */
#include "xrlcriterion.h"

namespace {

size_t skipBlanks(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return i;
}

}  // namespace

XrlCriterion XrlCriterion::parse(const std::string& text) {
    XrlCriterion c;
    size_t i = text.find_first_of(" \t=");
    c.attribute = text.substr(0, i);
    // An attribute alone leaves op empty, so known() is false and nothing matches.
    if (i == std::string::npos) return c;
    i = skipBlanks(text, i);
    if (text.compare(i, 1, "=") == 0) {
        c.op = "=";
        i += 1;
    } else if (text.compare(i, 4, "LIKE") == 0) {
        c.op = "LIKE";
        i += 4;
    } else {
        size_t e = text.find_first_of(" \t", i);
        c.op = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
        return c;
    }
    i = skipBlanks(text, i);
    if (i < text.size() && (text[i] == '\'' || text[i] == '"')) {
        // Without a closing quote the rest of the text is the value.
        size_t close = text.find(text[i], i + 1);
        c.value = text.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    } else if (i < text.size()) {
        c.value = text.substr(i);
    }
    return c;
}

bool XrlCriterion::matches(const std::string& line, FILE* debug) const {
    if (!known()) return false;
    size_t sep = line.find("\t=\t");
    if (sep == std::string::npos) return false;
    // Position 1 steps over the leading tab of a descriptor line; it exists, because the separator
    // found above has three characters.
    if (line.compare(1, attribute.size(), attribute) != 0) return false;
    size_t v = sep + 3;
    if (v < line.size() && line[v] == '"') ++v;
    std::string want = value;
    if (op == "LIKE") {
        size_t star = want.find('*');
        if (star != std::string::npos) want.resize(star);
        if (debug) fprintf(debug, "Pattern: %s\n", want.c_str());
    }
    return line.compare(v, want.size(), want) == 0;
}
