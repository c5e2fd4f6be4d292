#include "zrdbrecords.h"

#include <cstdlib>
#include <cstring>

TextLine::~TextLine() { free(text_); }

bool TextLine::SetText(const char* text) {
    free(text_);
    text_ = nullptr;
    size_ = 0;
    if (!text) return true;
    text_ = strdup(text);
    if (!text_) return false;
    size_ = strlen(text) + 1;
    return true;
}

void FieldSpec::copy(char* to, const char* from) {
    size_t n = from ? strnlen(from, kMaxText) : 0;
    if (n) memcpy(to, from, n);
    to[n] = '\0';
}
