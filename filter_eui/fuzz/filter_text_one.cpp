#include "filter_text_one.h"

#include <string>

#include "filter_lang.h"

int filterTextOne(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    ParsedFilter f;
    int simple = filter_from_text("n", "d", text.c_str(), &f);
    if (simple) filter_free_fields(&f);
    int compound = filter_check_text("n", "d", text.c_str(), &f);
    // An empty text is not examined and the report of the check before
    // stays, pointing into that check's text, which is gone by now.
    if (text.empty()) return 1;
    int line, column, offset;
    par_error_position(&line, &column, &offset);
    if (offset > static_cast<int>(text.size())) __builtin_trap();
    (void)app_par_error_text();
    return simple || compound ? 0 : 1;
}
