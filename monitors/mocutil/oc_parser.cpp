/*
 * Reads OBJECT CLASS definitions word by word from a single line buffer into the caller's record.
 * The position in the line is handed from method to method, and a null position makes next_token
 * or next_char fetch another line. After the header, parse_object_class alternates parse_keyword
 * and take_value until a blank line, with start_process_ and current_keyword_index_ carrying the
 * state between them. The end of the input usually arrives as OcEndOfInput from get_line and can
 * leave any of these methods midway.
 */
#include "oc_parser.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// words counts the used entries of word, and a row with 0 words ends the table for the loops over
// it.
struct keyword_def {
    int words;
    bool required;
    bool takes_syntax;
    const char* word[3];
};

// The position is the keyword's index: it decides where a value goes.
const keyword_def keywords[] = {
    {2, true, false, {"OBJECT", "CLASS", nullptr}},
    {2, false, true, {"DISTINGUISHING", "ATTRIBUTES", nullptr}},
    {1, false, false, {"ATTRIBUTES", nullptr, nullptr}},
    {3, false, true, {"SNMP", "DISTINGUISHING", "ATTRIBUTES"}},
    {2, false, false, {"TABLE", "ENTRY", nullptr}},
    {2, true, false, {"REGISTERED", "AS", nullptr}},
    {0, false, false, {nullptr, nullptr, nullptr}},
};

// Row numbers of keywords, to be kept in step with it; found_ uses the same index. Row 0, the
// class header, has no constant because parse_header handles it.
constexpr int KW_DIST = 1, KW_ATTRS = 2, KW_SNMP = 3, KW_TABLE = 4, KW_REGISTERED = 5;

// Line ends are delimiters, so a word never runs past its line. IN_BRACES also stops at braces, so
// {1 3 6} needs no blanks beside them, and AFTER_BRACE splits INTEGER; into name and separator.
const char BLANKS[] = " \t\n";
const char IN_BRACES[] = " \t\n{},;";
const char AFTER_BRACE[] = " \t\n,;";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char* skipBlanks(char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

bool allDigits(const char* w) {
    if (!*w) return false;
    for (; *w; ++w)
        if (!isdigit(static_cast<unsigned char>(*w))) return false;
    return true;
}

// An arc of digits alone; false when it is wider than 32 bits, which mib.odi
// cannot hold (a wrapped number would be another identifier).
bool arc(const char* w, uint32_t* value) {
    while (*w == '0' && w[1]) ++w;
    // With leading zeros gone, 10 digits cannot overflow strtoull, so the comparison below sees
    // the true value: 4294967295 passes and 4294967296 is refused there, while 11 digits are
    // refused here.
    if (strlen(w) > 10) return false;
    unsigned long long v = strtoull(w, nullptr, 10);
    if (v > 0xffffffffULL) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

OcParser::OcParser(FILE* in, FILE* out) : in_(in), out_(out) {}

void OcParser::message(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(out_, format, ap);
    va_end(ap);
    fputc('\n', out_);
}

// Returns 2 for a line with text, 0 for a blank one and -1 for a last line of blanks without a
// line end; throws OcEndOfInput when nothing is left. Reading overwrites line_, and with it the
// words cut from the line before.
int OcParser::get_line(char** pos) {
    for (;;) {
        if (!fgets(line_, sizeof line_, in_)) throw OcEndOfInput();
        fputs(line_, out_);
        // Dashes count only in the first column. A comment line is passed over, not reported as
        // blank, so it does not end a definition.
        if (line_[0] == '-' && line_[1] == '-') continue;
        char* p = skipBlanks(line_);
        *pos = p;
        if (*p == '\n') return 0;
        if (*p == '\0') {
            // A full piece of a longer line that happens to hold only blanks
            // is not the file's end; the piece after it is read instead.
            if (strlen(line_) == sizeof line_ - 1) continue;
            end_of_inputfile_ = true;
            return -1;
        }
        return 2;
    }
}

// Cuts a word out of the line in place: the delimiter is overwritten with a null and kept in
// sep_char_. For OBJECT CLASS the first call gives OBJECT, a blank in sep_char_ and next at CLASS.
// A result of 0 means that the line fetched had no text.
int OcParser::next_token(char* pos, char** word, char** next, const char* delims) {
    if (!pos && get_line(&pos) != 2) return 0;
    char* p = pos;
    while (*p && !strchr(delims, *p)) ++p;
    // A last line without a line end ends its word as a line end would.
    sep_char_ = *p ? *p : '\n';
    bool atEnd = *p == '\0';
    *p = '\0';
    *word = pos;
    if (atEnd || sep_char_ == '\n') {
        *next = nullptr;
        return 1;
    }
    char* n = skipBlanks(p + 1);
    *next = (*n == '\n' || *n == '\0') ? nullptr : n;
    return 1;
}

int OcParser::next_char(char* pos, char* c, char** next) {
    if (!pos && get_line(&pos) != 2) return 0;
    *c = *pos;
    char* n = skipBlanks(pos + 1);
    *next = (*n == '\n' || *n == '\0') ? nullptr : n;
    return 1;
}

// Returns 0 only if at least one clause ended in a semicolon; whether the required ones are
// present is left to check_required. On failure rec keeps what was read so far, and the callers
// list it.
int OcParser::parse_object_class(char* pos, oc_template* rec, char** next) {
    current_ = rec;
    rec->registered_as.count = 0;
    rec->has_dist_attrs = 0;
    rec->snmp_da_count = 0;
    rec->table_entry.count = 0;
    terminator_found_ = false;
    for (bool& f : found_) f = false;
    table_entry_seen_ = false;
    registered_seen_ = false;
    // 1 expects the header, 2 a keyword and 3 a value of the current keyword. A comma leaves it at
    // 3, a semicolon puts it back to 2.
    start_process_ = 1;

    int r = parse_header(pos, &pos);
    if (r != 1) {
        message("Error in object class ");
        *next = pos;
        return 1;
    }
    for (;;) {
        r = parse_keyword(pos, &pos);
        if (r == 0) break;
        if (r < 0) {
            message("Error in keyword processing ");
            *next = pos;
            return 1;
        }
        while (start_process_ == 3) {
            r = take_value(pos, &pos);
            if (r != 1) {
                message("Error in id  processing ");
                *next = pos;
                return 1;
            }
        }
    }
    *next = pos;
    return terminator_found_ ? 0 : 1;
}

int OcParser::parse_header(char* pos, char** next) {
    char* word;
    *next = nullptr;
    if (next_token(pos, &word, &pos, BLANKS) == 0) return 0;
    if (strlen(word) > static_cast<size_t>(OC_MAX_NAME)) {
        message(" object class name longer than %d characters", OC_MAX_NAME);
        return -1;
    }
    strcpy(current_->name, word);
    if (next_token(pos, &word, &pos, BLANKS) == 0) return 0;
    if (strcmp(word, "OBJECT") != 0) {
        message(" Expect OBJECT CLASS");
        return -1;
    }
    if (next_token(pos, &word, &pos, BLANKS) == 0) return 0;
    if (strcmp(word, "CLASS") != 0) {
        message("  Expect OBJECT CLASS");
        return -1;
    }
    found_[0] = true;
    start_process_ = 2;
    *next = pos;
    return 1;
}

int OcParser::parse_keyword(char* pos, char** next) {
    char* word;
    *next = nullptr;
    if (next_token(pos, &word, &pos, BLANKS) == 0) return 0;
    int match = -1;
    // Row 0 belongs to parse_header. SNMP matches no first word before row 3, which then takes two
    // more words, from following lines if need be.
    for (int i = 1; keywords[i].words && match < 0; ++i) {
        const keyword_def& k = keywords[i];
        if (strcmp(word, k.word[0]) != 0) continue;
        if (k.words == 1) {
            match = i;
            break;
        }
        if (next_token(pos, &word, &pos, BLANKS) == 0) return 0;
        // A second word that is not this entry's may begin a later entry.
        if (strcmp(word, k.word[1]) != 0) continue;
        if (k.words == 2) {
            match = i;
            break;
        }
        if (next_token(pos, &word, &pos, BLANKS) == 0) return 0;
        if (strcmp(word, k.word[2]) != 0) {
            message("illegal keyword");
            *next = pos;
            return -1;
        }
        match = i;
    }
    *next = pos;
    if (match < 0) {
        message("illegal keyword ");
        return -1;
    }
    current_keyword_index_ = match;
    start_process_ = 3;
    // A list clause given twice starts over, so its last occurrence counts. Both attribute lists
    // share last_attr_, which has to be null here, or the first value would be hung on the
    // previous list.
    switch (match) {
    case KW_DIST: {
        current_->has_dist_attrs = 1;
        oc_attr_list* list = oc_new<oc_attr_list>();
        if (!list) {
            fputs("Insufficient memory.\n", out_);
            return -1;
        }
        current_->dist_attrs = list;
        last_attr_ = nullptr;
        break;
    }
    case KW_ATTRS:
        current_->attr_count = 0;
        current_->attrs = nullptr;
        last_attr_ = nullptr;
        break;
    case KW_SNMP:
        current_->snmp_da_count = 0;
        break;
    case KW_TABLE:
        current_->table_entry.count = 0;
        break;
    case KW_REGISTERED:
        current_->registered_as.count = 0;
        break;
    }
    return 1;
}

// One value of the current keyword, stored where that keyword's values go.
int OcParser::take_value(char* pos, char** next) {
    const int k = current_keyword_index_;
    // The flag is set by the first value, so a second is refused whether it follows a comma or a
    // repeated keyword.
    if (k == KW_TABLE && table_entry_seen_) {
        *next = pos;
        message(" TABLE ENTRY can onely have one id ");
        return -1;
    }
    if (k == KW_REGISTERED && registered_seen_) {
        *next = pos;
        message(" REGISTERED AS  can onely have one id ");
        return -1;
    }
    // List values are parsed into scratch, so a refused one adds nothing to its list; TABLE ENTRY
    // and REGISTERED AS are written straight into the record.
    oid_value scratch{};
    oid_value* target = &scratch;
    if (k == KW_TABLE) target = &current_->table_entry;
    if (k == KW_REGISTERED) target = &current_->registered_as;
    int syntax = 0;
    int r = parse_value(pos, next, target, &syntax);
    if (r != 1) return r;

    switch (k) {
    case KW_DIST:
    case KW_ATTRS: {
        oc_attr* node = oc_new<oc_attr>();
        if (!node) {
            fputs("Insufficient memory.\n ", stderr);
            return -1;
        }
        node->oid = scratch;
        node->syntax = k == KW_DIST ? syntax : 0;
        if (k == KW_DIST) {
            oc_attr_list* list = current_->dist_attrs;
            if (last_attr_) last_attr_->next = node;
            else list->first = node;
            ++list->count;
        } else {
            if (last_attr_) last_attr_->next = node;
            else current_->attrs = node;
            ++current_->attr_count;
        }
        last_attr_ = node;
        break;
    }
    case KW_SNMP:
        if (current_->snmp_da_count >= OC_MAX_SNMP_DAS) {
            message(" more than %d SNMP DISTINGUISHING ATTRIBUTES ", OC_MAX_SNMP_DAS);
            return -1;
        }
        // parse_value has already refused any SNMP value without exactly one number, so the first
        // is the whole identifier.
        current_->snmp_das[current_->snmp_da_count++] = {scratch.ids[0], syntax};
        break;
    case KW_TABLE:
        table_entry_seen_ = true;
        break;
    case KW_REGISTERED:
        registered_seen_ = true;
        break;
    }
    return 1;
}

int OcParser::parse_value(char* pos, char** next, oid_value* oid, int* syntax) {
    const int k = current_keyword_index_;
    *next = nullptr;
    char c;
    if (next_char(pos, &c, &pos) == 0) return 0;
    if (c != '{') {
        *next = pos;
        message(" expecting '{' for objid ");
        return -1;
    }
    oid->count = 0;
    for (;;) {
        char* word;
        if (next_token(pos, &word, &pos, IN_BRACES) == 0) return 0;
        *next = pos;
        char d = sep_char_;
        bool closes = d == '}';
        if (d == ',') {
            message("expectinf } before , ");
            return -1;
        }
        if (d == '{' || d == ';') {
            message("expectinf } before %s ", word);
            return -1;
        }
        // In {1 3 6} the 6 itself ends at the brace and is stored; in {1 3 6 } the brace follows
        // an empty word, which is passed over.
        if (!closes || *word) {
            if (!allDigits(word)) {
                message(" objid has to be numeric number ");
                return -1;
            }
            if (oid->count == OC_MAX_COMPONENTS) {
                message(" objid has more than %d numbers ", OC_MAX_COMPONENTS);
                return -1;
            }
            if (!arc(word, &oid->ids[oid->count])) {
                message(" objid number %s is larger than 4294967295 ", word);
                return -1;
            }
            ++oid->count;
        }
        if (closes) break;
    }
    if (k == KW_SNMP && oid->count > 1) {
        message(" SNMP DISTINGUISHING ATTRIBUTES TOO LONG ");
        return -1;
    }
    if (oid->count == 0) {
        message(" no identifier specified.");
        return -1;
    }
    // mib.odi has no room for these zeros: its reader takes them for damage.
    if (k == KW_SNMP && oid->ids[0] == 0) {
        message(" SNMP DISTINGUISHING ATTRIBUTES identifier can not be 0 ");
        return -1;
    }
    if (k == KW_TABLE)
        for (int i = 0; i < oid->count; ++i)
            if (oid->ids[i] == 0) {
                message(" TABLE ENTRY component can not be 0 ");
                return -1;
            }

    char* word;
    if (next_token(pos, &word, &pos, AFTER_BRACE) == 0) return 0;
    *next = pos;
    char separator = sep_char_;
    if (keywords[k].takes_syntax) {
        if (lookup_syntax(word, syntax) < 0) {
            message(" illegal syntax ");
            return -1;
        }
        // INTEGER; ends the name at the separator itself, while in INTEGER ; the name ends at the
        // blank and the separator is the next character, possibly on the next line.
        if (separator != ',' && separator != ';') {
            if (next_char(pos, &separator, &pos) == 0) return 0;
            *next = pos;
        }
    }
    if (separator == ',') return 1;
    if (separator == ';') {
        terminator_found_ = true;
        start_process_ = 2;
        // Only a closed clause is marked, so a REGISTERED AS that lacks its semicolon still counts
        // as missing.
        found_[k] = true;
        return 1;
    }
    message(" expecting ; or , ");
    return -1;
}

// Judges by the found_ flags of the latest parse, so it must be called before the next
// parse_object_class clears them. Only the first missing clause is reported.
int OcParser::check_required() {
    for (int i = 0; keywords[i].words; ++i) {
        if (!keywords[i].required || found_[i]) continue;
        if (i == 0) message(" OBJECT CLASS is not specified ");
        else message("REGISTERED AS is not specified.");
        return -1;
    }
    return 1;
}

// Drops the rest of the current line and the lines up to a blank one, then leaves next at the
// first line with text after it. Either loop may throw OcEndOfInput.
void OcParser::skip_definition(char** next) {
    current_ = nullptr;
    char* pos;
    while (get_line(&pos) == 2) {
    }
    fputs("OBJECT CLASS definition has error\n\n ", out_);
    while (get_line(&pos) == 0) {
    }
    *next = pos;
}
