// Attribute pairs of the joins and the delay, and their pair texts.
#include "attrlistelem.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

#include "aotlog.h"
#include "attrvalue.h"
#include "qzsnmp_pdu.h"
#include "zrevent.h"

namespace {
// A std::string may not be built from a null pointer, so a null text is read as an empty one.
std::string plain(const zrString& s) { return std::string(s.c_str() ? s.c_str() : "", size_t(s.length())); }

// Numbers start at 1 and are drawn from one counter for the whole process, so two lists, or two
// states of one list, do not share a number.
long newForm() {
    static std::atomic<long> next{0};
    return ++next;
}
}  // namespace

AttrListElem::AttrListElem(const zrString& spec1, int cmpCode, const zrString& spec2)
    : attr1Spec(spec1), attr2Spec(spec2), cmp(cmpCode) {
    splitSpec(attr1Spec, attr1Name, attr1Word);
    splitSpec(attr2Spec, attr2Name, attr2Word);
}

void AttrListElem::swap(AttrListElem& other) {
    AttrListElem held = *this;
    *this = other;
    other = held;
}

// Splits a spec into attribute name and word number: "descr.3" gives "descr" and 3, while "descr"
// gives the whole text and 0, which stands for all words. On a refusal name is "" and word is 0,
// not what the caller had in them.
bool AttrListElem::splitSpec(const zrString& ref, zrcString& name, int& word) {
    const std::string s = plain(ref);
    name = "";
    word = 0;
    const size_t dot = s.find('.');
    if (dot == std::string::npos) {
        name = s.c_str();
        return true;
    }
    if (dot == 0 || dot > size_t(kNameMax)) return false;
    // A run of dots counts as one: in "a..2" rest moves from 1 to 3 and the word is 2. Text
    // without leading digits after the dots gives word 0.
    size_t rest = dot;
    while (rest < s.size() && s[rest] == '.') ++rest;
    if (s.size() - rest > size_t(kIndexMax)) return false;
    name = s.substr(0, dot).c_str();
    word = int(std::strtol(s.c_str() + rest, nullptr, 10));
    return true;
}

bool AttrListElem::holds(int code, const zrString& a, const zrString& b) {
    switch (code) {
    case EQ:
        return a == b;
    case NE:
        // As a != b.c_str() (the first a.length() characters, b's end as a
        // character smaller than any), for a b that is a view as well.
        return a > b || a < b;
    case GT:
        return a > b;
    case LT:
        return a < b;
    case GE:
        return a >= b;
    case LE:
        return a <= b;
    // A code outside the six makes its pair fail, and with it the whole comparison in holdAll().
    default:
        return false;
    }
}

zrcString AttrListElem::cmpWord(int code) {
    static const char* const words[] = {" eq ", " ne ", " gt ", " lt ", " ge ", " le "};
    if (code >= 0 && code <= 5) return zrcString(words[code]);
    // An unknown code is shown as its number, so 7 becomes " 7 ".
    return zrcString((" " + std::to_string(code) + " ").c_str());
}

zrcString AttrListElem::cmpSymbol(int code) {
    static const char* const words[] = {" ==", " !=", " >", " <", " >=", " <="};
    if (code >= 0 && code <= 5) return zrcString(words[code]);
    return zrcString((" Cmp=" + std::to_string(code)).c_str());
}

void AttrPairs::add(AttrListElem* pair) {
    // The list takes the pointer over, and clear() deletes it later, so a pair must be allocated
    // with new and added once.
    list_.insert(pair);
    touch();
}

void AttrPairs::clear() {
    TListIter<AttrListElem> it(list_);
    for (AttrListElem* p = it(); p; ++it, p = it()) delete p;
    list_.clear();
    touch();
}

// Has to follow each change of the pairs: keys saved under the old form are then no longer taken
// for keys of the new one.
void AttrPairs::touch() { form_ = newForm(); }

void AttrPairs::readSecond(EventData* s, std::vector<AttrPiece>& second) {
    size_t i = 0;
    TListIter<AttrListElem> it(list_);
    for (AttrListElem* p = it(); p && i < second.size(); ++it, p = it()) second[i++].read(s, p->attr2Name, p->attr2Word);
}

// Compares p's first attributes with the values readSecond() laid out in the same pair order. The
// pairs are joined by "and", and the walk ends at the first that fails, so the trace shows nothing
// after that one. With no pairs the result is true.
bool AttrPairs::holdAll(EventData* p, const std::vector<AttrPiece>& second, std::ostream* trace) {
    bool result = true;
    size_t i = 0;
    AttrPiece first;
    TListIter<AttrListElem> it(list_);
    for (AttrListElem* pr = it(); pr && result && i < second.size(); ++it, pr = it(), ++i) {
        first.read(p, pr->attr1Name, pr->attr1Word);
        const zrString b = second[i].view();
        if (trace) *trace << " (" << first.view() << AttrListElem::cmpWord(pr->cmp) << b << ")";
        result = AttrListElem::holds(pr->cmp, first.view(), b);
    }
    return result;
}

// An empty list answers true as well.
bool AttrPairs::allEqual() {
    TListIter<AttrListElem> it(list_);
    for (AttrListElem* p = it(); p; ++it, p = it())
        if (p->cmp != AttrListElem::EQ) return false;
    return true;
}

zrcString AttrPairs::text() {
    std::string out;
    TListIter<AttrListElem> it(list_);
    // Each pair is written as first spec, second spec, code and "~", so "a.1", "b" and 2 become
    // "a.1 b 2~". The code comes last here, though the constructor takes it in the middle.
    for (AttrListElem* p = it(); p; ++it, p = it())
        out += plain(p->attr1Spec) + " " + plain(p->attr2Spec) + " " + std::to_string(p->cmp) + "~";
    return zrcString(out.c_str());
}

int AttrPairs::addFromText(const zrString& text, const char* who) {
    const std::string all = plain(text);
    // A lone "0" is read as no pairs, like an empty text.
    if (all.empty() || all == "0") return 0;
    int added = 0;
    size_t at = 0;
    // The text normally ends in "~", so one more turn follows with an empty piece: for "a b 2~" at
    // becomes 6, the size, and then 7, which ends the loop. That piece has no fields and is passed
    // over without an error.
    while (at <= all.size()) {
        size_t end = all.find('~', at);
        if (end == std::string::npos) end = all.size();
        const std::string piece = all.substr(at, end - at);
        at = end + 1;
        // Three blank-separated fields, as the writer makes them.
        std::string field[3];
        size_t p = 0;
        int n = 0;
        while (n < 3) {
            while (p < piece.size() && std::isspace(static_cast<unsigned char>(piece[p]))) ++p;
            if (p >= piece.size()) break;
            size_t q = p;
            while (q < piece.size() && !std::isspace(static_cast<unsigned char>(piece[q]))) ++q;
            field[n++] = piece.substr(p, q - p);
            p = q;
        }
        if (n == 0) continue;
        char* numEnd = nullptr;
        const long code = n == 3 ? std::strtol(field[2].c_str(), &numEnd, 10) : 0;
        zrcString name;
        int word = 0;
        const bool fits = field[0].size() <= size_t(AttrListElem::kSpecMax) &&
                          field[1].size() <= size_t(AttrListElem::kSpecMax) &&
                          AttrListElem::splitSpec(zrString(field[0].c_str()), name, word) &&
                          AttrListElem::splitSpec(zrString(field[1].c_str()), name, word);
        // A pair is refused for a missing field, a code without digits, or a spec that is too long
        // or does not split. The others are still added, and the result counts just those.
        if (n < 3 || numEnd == field[2].c_str() || !fits) {
            AOT_ERROR << who << ": attribute pair refused: '" << piece << "'" << std::endl;
            continue;
        }
        auto* pair = new (std::nothrow)
            AttrListElem(zrString(field[0].c_str()), int(code), zrString(field[1].c_str()));
        if (pair == nullptr) {
            AOT_ERROR << who << " memory failure " << std::endl;
            continue;
        }
        add(pair);
        ++added;
    }
    return added;
}

bool AttrPairs::addChecked(const zrString& spec1, int code, const zrString& spec2, const char* who) {
    auto fits = [](const zrString& ref) {
        const std::string t = plain(ref);
        zrcString name;
        int word = 0;
        if (t.empty() || t.size() > size_t(AttrListElem::kSpecMax) || !AttrListElem::splitSpec(ref, name, word))
            return false;
        // Blanks separate the fields and "~" the pairs in text(), so a spec holding either could
        // not be read back by addFromText().
        for (char c : t)
            if (c == '~' || std::isspace(static_cast<unsigned char>(c))) return false;
        return true;
    };
    if (!fits(spec1) || !fits(spec2)) {
        AOT_ERROR << who << ": attribute pair refused: '" << spec1 << "' '" << spec2 << "'" << std::endl;
        return false;
    }
    auto* pair = new (std::nothrow) AttrListElem(spec1, code, spec2);
    if (pair == nullptr) {
        AotLog.current() << who << " memory failure " << std::endl;
        return false;
    }
    add(pair);
    return true;
}

AttrValue eventAttribute(EventInst* inst, const zrString& name) {
    if (inst == nullptr) return AttrValue();
    // For a trap not yet parsed the agent index comes straight from the PDU, unless the attribute
    // table already holds a value, which goes first.
    if (!inst->isParsed() && inst->pdu() && name == EventInst::agentIndex) {
        if (EventAttr* held = inst->attributeTable().find(name)) return held->value();
        return AttrValue(uint32_t(inst->pdu()->agent_addr));
    }
    return inst->getAttribute(name);
}

zrcString attrText(EventData* e, const zrString& name, int word) {
    EventInst* inst = e ? e->eventInst(0) : nullptr;
    if (inst == nullptr) return zrcString();
    zrcString text = eventAttribute(inst, name).asString();
    return word != 0 ? nthWord(text, word) : text;
}

// Finds the same text as attrText() but tries to avoid copies: numbers are written into room_, and
// strings are pointed at where they lie. The view therefore holds only until the next read() and
// while the event's value stays in place.
bool AttrPiece::read(EventData* e, const zrString& name, int word) {
    data_ = "";
    length_ = 0;
    EventInst* inst = e ? e->eventInst(0) : nullptr;
    if (inst == nullptr) return false;
    // As eventAttribute looks: a record held, the agent of a trap not yet
    // parsed, then the instance's own answer.
    const AttrValue* v = nullptr;
    uint32_t agent = 0;
    bool fromPdu = false;
    if (EventAttr* held = inst->heldAttribute(-1, name.c_str(), size_t(name.length()))) {
        v = &held->eventValue();
    } else if (!inst->isParsed() && inst->pdu() && name == EventInst::agentIndex) {
        agent = uint32_t(inst->pdu()->agent_addr);
        fromPdu = true;
    } else {
        copy_ = inst->getAttribute(name);
        v = &copy_;
    }
    // The text as AttrValue::asString writes it.
    if (fromPdu || v->type() == AttrValue::ULONG) {
        const unsigned long n = fromPdu ? agent : static_cast<unsigned long>(v->asUnsigned());
        // to_chars writes no ending null, so the text is known by length_ and must not be used as
        // a C string.
        length_ = int(std::to_chars(room_, room_ + sizeof room_, n).ptr - room_);
        data_ = room_;
    } else if (v->type() == AttrValue::LONG) {
        length_ = int(std::to_chars(room_, room_ + sizeof room_, long(v->asLong())).ptr - room_);
        data_ = room_;
    } else if (v->type() == AttrValue::STRING) {
        data_ = v->text().text();
        length_ = v->text().length();
    }
    if (word != 0) {
        int start = 0, length = 0;
        // A word number past the end leaves the piece empty, and read() then answers false as for
        // a missing attribute.
        if (!findWord(view(), word, start, length)) {
            data_ = "";
            length_ = 0;
        } else {
            data_ += start;
            // A negative length means the word runs to the end of the text: with 12 characters and
            // start 7, length_ becomes 5.
            length_ = length < 0 ? length_ - start : length;
        }
    }
    return length_ > 0;
}

// The length in front keeps the parts apart: "ab" and "c" give "2:ab1:c", while "a" and "bc" give
// "1:a2:bc". Joined bare, both would be "abc" and events with different values would share a key.
void appendKeyPart(std::string& key, const zrString& text) {
    char count[24];
    key.append(count, size_t(std::to_chars(count, count + sizeof count, text.length()).ptr - count));
    key += ':';
    if (text.length() > 0) key.append(text.c_str(), size_t(text.length()));
}
