// The passes that take a simple filter apart into a ParsedFilter, and the
// filter's reset and release. Passes run children first; each sees the
// results its children left, in element order.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filter_lang.h"

const char* all_of_them = nullptr;

namespace {

ParsedFilter* current = nullptr;

char* copyText(const char* s, size_t n) {
    char* c = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(c, s, n);
    c[n] = '\0';
    return c;
}

char* copyText(const std::string& s) { return copyText(s.data(), s.size()); }

int leave(par_pass* p, long value) {
    p->count = 1;
    p->result.num = value;
    return 0;
}

int leavePtr(par_pass* p, void* value) {
    p->count = 1;
    p->result.ptr = value;
    return 0;
}

int none(par_pass* p) {
    p->count = 0;
    return 0;
}

// A digit run's value, held within int: the recognisers take runs of any
// length, the fields are ints.
long tokenNumber(const char* token) {
    errno = 0;
    long long v = std::strtoll(token, nullptr, 10);
    if (errno == ERANGE || v > INT_MAX) return token[0] == '-' ? INT_MIN : INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<long>(v);
}

// The arrays keep no capacity of their own (the filter's fields are a plain
// array and its count), so the room is known from the count: ten, then
// doubled each time it fills, which keeps a long list's appends linear.
template <class T>
void append(T*& array, int& count, const T& value) {
    if (count % 10 == 0) {
        int tens = count / 10;
        if ((tens & (tens - 1)) == 0)
            array = static_cast<T*>(std::realloc(array, sizeof(T) * (count == 0 ? 10 : count * 2)));
    }
    array[count++] = value;
}

const char* allClassesText() {
    if (!all_of_them) all_of_them = _filteredMsg(1, 19, "ALL");
    return all_of_them;
}

// The further hosts of the address term being taken apart, last first as
// their passes run (the tail of the list before its head). No address term
// holds another, so each term's passes run between the last term's and its
// own, which takes them all.
std::vector<char*>& laterHosts() {
    static std::vector<char*> hosts;
    return hosts;
}

// Hosts left by a run that stopped before its address term took them.
void dropLaterHosts() {
    for (char* h : laterHosts()) std::free(h);
    laterHosts().clear();
}

}  // namespace

ParsedFilter* filter_reset(ParsedFilter* filter) {
    if (!filter) {
        // Nobody else holds the module's own filter, so what it kept from
        // the check before is freed here rather than lost.
        static ParsedFilter own;
        filter = &own;
        filter_free_fields(filter);
    }
    std::memset(filter, 0, sizeof *filter);
    filter->valid = 1;
    current = filter;
    return filter;
}

void filter_free_fields(ParsedFilter* f) {
    if (!f) return;
    for (int i = 0; i < f->class_count; ++i) {
        std::free(f->classes[i].enterprise);
        for (int t = 0; t < f->classes[i].trap_count; ++t) std::free(f->classes[i].traps[t].specific);
        std::free(f->classes[i].traps);
    }
    std::free(f->classes);
    f->classes = nullptr;
    f->class_count = 0;
    for (int i = 0; i < f->address_count; ++i) std::free(f->addresses[i]);
    std::free(f->addresses);
    f->addresses = nullptr;
    f->address_count = 0;
    std::free(f->logged_from);
    std::free(f->logged_to);
    f->logged_from = f->logged_to = nullptr;
}

int filter_parse_simple(ParsedFilter* filter) {
    filter_parser_init();
    current = filter;
    dropLaterHosts();
    par_set_root("content");
    if (par_check_text(filter->text)) {
        par_pass result{};
        par_execute(&result);
    } else {
        filter->valid = 0;
    }
    return filter->valid;
}

int pass_nada(par_pass* p) { return none(p); }

int pass_BYTE(par_pass* p) { return leave(p, tokenNumber(p->token)); }
int pass_INTEGER(par_pass* p) { return leave(p, tokenNumber(p->token)); }
int pass_SDINTEGER(par_pass* p) { return leave(p, tokenNumber(p->token)); }

int pass_IDENTIFIER(par_pass* p) { return leavePtr(p, copyText(p->token, std::strlen(p->token))); }
int pass_WCARDIPADDR(par_pass* p) { return pass_IDENTIFIER(p); }
int pass_WCARDSTRING(par_pass* p) { return pass_IDENTIFIER(p); }

int pass_content(par_pass* p) { return none(p); }
int pass_more_content(par_pass* p) { return none(p); }
int pass_term(par_pass* p) { return none(p); }
int pass_class_term(par_pass* p) { return none(p); }
int pass_more_class_terms(par_pass* p) { return none(p); }
int pass_traps(par_pass* p) { return none(p); }
int pass_maybe_traps(par_pass* p) { return none(p); }
int pass_more_traps(par_pass* p) { return none(p); }
int pass_threshold(par_pass* p) { return none(p); }
int pass_log(par_pass* p) { return none(p); }
int pass_comb_timer(par_pass* p) { return none(p); }

int pass_not(par_pass* p) { return leave(p, p->alternative == 0 ? 1 : 0); }
int pass_tcompare(par_pass* p) { return leave(p, p->alternative); }

// The object identifier is built from its tail up, one number per level; the
// text grows at its end (the numbers last first) so that a long identifier
// costs no copy per level, and aclass_term turns it round.
int pass_dot_notation(par_pass* p) {
    auto* text = p->count > 1 ? static_cast<std::string*>(p->results[1].ptr) : new std::string;
    if (!text->empty()) *text += '.';
    std::string number = std::to_string(p->count > 0 ? p->results[0].num : 0);
    text->append(number.rbegin(), number.rend());
    return leavePtr(p, text);
}

int pass_aclass_term(par_pass* p) {
    ParsedClass c{};
    if (p->count > 0) {
        auto* text = static_cast<std::string*>(p->results[0].ptr);
        std::string oid(text->rbegin(), text->rend());
        delete text;
        c.enterprise = copyText(oid);
    } else {
        const char* all = allClassesText();
        c.enterprise = copyText(all, std::strlen(all));
    }
    append(current->classes, current->class_count, c);
    return none(p);
}

int pass_atrap(par_pass* p) {
    if (current->class_count == 0) {
        par_pass none_left{};
        pass_aclass_term(&none_left);
    }
    ParsedClass& c = current->classes[current->class_count - 1];
    ParsedTrap t{};
    if (p->alternative == 0) {
        t.generic = p->count > 0 ? static_cast<int>(p->results[0].num) : 0;
        if (t.generic == 6) t.generic = -5555;
    } else {
        t.generic = 6;
        t.specific = p->count > 0 ? static_cast<char*>(p->results[0].ptr) : nullptr;
    }
    append(c.traps, c.trap_count, t);
    return none(p);
}

int pass_class(par_pass* p) {
    if (p->count > 0) current->class_exclude = static_cast<int>(p->results[0].num);
    return none(p);
}

int pass_hostname(par_pass* p) {
    if (p->alternative == 0) {
        std::string s;
        for (int i = 0; i < p->count && i < 4; ++i) {
            if (i) s += '.';
            s += std::to_string(p->results[i].num);
        }
        return leavePtr(p, copyText(s));
    }
    return p->count > 0 ? leavePtr(p, p->results[0].ptr) : none(p);
}

int pass_timek(par_pass* p) {
    std::string s;
    for (int i = 0; i < p->count && i < 6; ++i) {
        if (i) s += ':';
        s += std::to_string(p->results[i].num);
    }
    return leavePtr(p, copyText(s));
}

int pass_ip_term(par_pass* p) { return p->count > 0 ? leavePtr(p, p->results[0].ptr) : none(p); }

int pass_more_ip_terms(par_pass* p) {
    if (p->alternative == 0 && p->count >= 1) laterHosts().push_back(static_cast<char*>(p->results[0].ptr));
    return leavePtr(p, nullptr);
}

int pass_ip_addr(par_pass* p) {
    ParsedFilter* f = current;
    if (f->address_count > 0) {
        f->valid = 0;
        for (int i = 0; i < f->address_count; ++i) std::free(f->addresses[i]);
        std::free(f->addresses);
        f->addresses = nullptr;
        f->address_count = 0;
    }
    f->address_exclude = p->count > 0 ? static_cast<int>(p->results[0].num) : 0;
    if (p->count > 1) append(f->addresses, f->address_count, static_cast<char*>(p->results[1].ptr));
    std::vector<char*>& later = laterHosts();
    for (size_t i = later.size(); i-- > 0;) append(f->addresses, f->address_count, later[i]);
    later.clear();
    return none(p);
}

int pass_thresh_term(par_pass* p) {
    ParsedFilter* f = current;
    if (p->count > 0) f->threshold_compare = static_cast<int>(p->results[0].num);
    if (f->threshold_count != 0) f->valid = 0;
    if (p->count > 1) f->threshold_count = static_cast<int>(p->results[1].num);
    return none(p);
}

int pass_period(par_pass* p) {
    ParsedFilter* f = current;
    if (f->period != 0) f->valid = 0;
    if (p->count > 0) f->period = static_cast<int>(p->results[0].num);
    return none(p);
}

int pass_log_term(par_pass* p) {
    ParsedFilter* f = current;
    char* time = p->count > 1 ? static_cast<char*>(p->results[1].ptr) : nullptr;
    char*& slot = p->count > 0 && p->results[0].num == 1 ? f->logged_from : f->logged_to;
    if (slot) {
        f->valid = 0;
        std::free(time);
    } else {
        slot = time;
    }
    return none(p);
}
