// Requests on the open map: its information and synchronisation, background
// graphics, submaps, and creating, reading, changing and deleting symbols.
#include <cstdlib>

#include "requests.h"

namespace jqzw {

namespace {

// The result points into s itself, so the string must outlive the library call it is passed to;
// callers therefore keep it in a local variable. Only the exact word "null" becomes a null
// pointer, while an empty string stays an empty string.
const char* noneIfNull(const std::string& s) { return s == "null" ? nullptr : s.c_str(); }

// "%d %[^\n]": an integer, then the map.
struct IntMap {
    int a = 0;
    Map map;
};
// The map is read last and takes the remainder of the line, so its text may itself contain blanks.
// For "12 my map", a is 12 and mapOf gets "my map".
IntMap intThenMap(const std::string& args) {
    Scan s(args);
    IntMap im;
    im.a = s.dec();
    s.blank();
    im.map = mapOf(s.line());
    return im;
}

// Takes ownership of s and frees it once its text is in the reply. A found symbol is answered with
// 1 and then the text; a null s gives the single integer `otherwise`, with no text after it.
void symbolInfoOr(Request& r, QZwSymbolInfo* s, long otherwise) {
    if (!s) return r.sendInt(otherwise);
    r.sendInt(1);
    r.sendText(symbolInfoText(*s));
    QZwFreeSymbolInfo(s);
}

// Up to the separator, then past it.
std::string field(Tokens& t, char sep) { return t.readString(sep); }

// Integers separated by blanks at the start of the text; those that are
// missing are `missing`. The position after the last one read.
std::vector<int> blankInts(const std::string& text, size_t* pos, int n, int missing) {
    // The result has exactly n entries whatever the text holds, so callers index it without
    // checking its size. With n 3 and missing 0, "3 -1 x" gives 3, -1, 0 and leaves *pos at 5, on
    // the x.
    std::vector<int> out;
    size_t p = *pos;
    for (int i = 0; i < n; ++i) {
        while (p < text.size() && text[p] == ' ') ++p;
        size_t q = p;
        if (q < text.size() && (text[q] == '-' || text[q] == '+')) ++q;
        const size_t digits = q;
        while (q < text.size() && text[q] >= '0' && text[q] <= '9') ++q;
        // Without a digit p stays where it is, so a lone sign or the start of a name is not
        // consumed and is still there for whoever reads on from *pos. The remaining rounds stop at
        // the same place and also yield `missing`.
        if (q == digits) {
            out.push_back(missing);
            continue;
        }
        out.push_back(tokenNumber(text.substr(p, q - p)));
        p = q;
    }
    while (p < text.size() && text[p] == ' ') ++p;
    *pos = p;
    return out;
}

// Arguments are "map:length:list". Each upTo reads a field and the lit after it takes the colon,
// so colons inside the list do no harm: the list is read as the whole remainder of the line.
void createSymbols(Request& r) {
    Scan s(r.args);
    const std::string mapText = s.upTo(':');
    s.lit(':');
    const int len = tokenNumber(s.upTo(':'));
    s.lit(':');
    std::string body = s.line();
    // The stated length can only shorten the list: with length 5, "abcdefg" becomes "abcde". A
    // negative length, or one beyond the text that came, leaves the body as it is.
    if (len >= 0 && size_t(len) < body.size()) body.resize(size_t(len));
    Map map = mapOf(mapText);
    Tokens t(body);
    QZwSymbolCreateList* list = readSymbolCreateList(t);
    QZwErrorList* errs = QZwCreateSymbols(map.get(), list);
    // The reply is the overall result taken from the error list, or -1 when the library returned
    // no list. It has to be read before the list is freed on the next line.
    r.sendInt(errs ? errs->result : -1);
    QZwFreeErrorList(errs);
    QZwFreeSymbolCreateList(list);
}

// Arguments are the map and a bar, five blank-separated integers, two bar-ended strings and the
// position. Integers that are missing count as 0.
void createSymbol(Request& r) {
    Tokens t(r.args);
    Map map = mapOf(field(t, '|'));
    const std::string rest = t.rest();
    size_t p = 0;
    std::vector<int> i = blankInts(rest, &p, 5, 0);
    // The separator changes here from blanks to bars, so a second reader starts at p, where
    // blankInts stopped after skipping the blanks behind the last number.
    Tokens u(rest, p);
    const std::string s1 = u.readString('|');
    const std::string s2 = u.readString('|');
    QZwSymbolPosition pos = readPosition(u);
    r.sendInt(long(QZwCreateSymbol(map.get(), QZwSubmapId(i[0]), QZwObjectId(i[1]), s1.c_str(), s2.c_str(),
                                   QZwStatusType(i[2]), i[3], &pos, unsigned(i[4]))));
}

// Serves requests 72 and 73, which share one layout and differ only in the library function
// called. There are four integers here, not five, and three strings follow them.
void createSymbolByName(Request& r, bool host) {
    Tokens t(r.args);
    Map map = mapOf(field(t, '|'));
    const std::string rest = t.rest();
    size_t p = 0;
    std::vector<int> i = blankInts(rest, &p, 4, 0);
    Tokens u(rest, p);
    const std::string s1 = u.readString('|'), s2 = u.readString('|'), s3 = u.readString('|');
    QZwSymbolPosition pos = readPosition(u);
    auto call = host ? QZwCreateSymbolByHostname : QZwCreateSymbolBySelectionName;
    // The integers are not passed in the order they arrive: the second one goes last, as the
    // unsigned argument. For "4 2 1 0 ", the submap is 4, the status type 1, the integer after it
    // 0 and the final argument 2.
    r.sendInt(long(call(map.get(), QZwSubmapId(i[0]), s1.c_str(), s2.c_str(), s3.c_str(), QZwStatusType(i[2]), i[3],
                        &pos, unsigned(i[1]))));
}

// The numbers come in two groups of three, with two bar-ended strings between them and the map at
// the end. A missing number becomes 99 here, not 0 as in createSymbol.
void createConnSymbol(Request& r) {
    const std::string& a = r.args;
    size_t p = 0;
    std::vector<int> i = blankInts(a, &p, 3, 99);
    Tokens t(a, p);
    const std::string s1 = t.readString('|'), s2 = t.readString('|');
    const std::string rest = t.rest();
    // rest is a string of its own, so the second group is counted from its start with a new
    // position; p belongs to r.args and would point to the wrong place.
    size_t q = 0;
    std::vector<int> j = blankInts(rest, &q, 3, 99);
    Map map = mapOf(rest.substr(q));
    const QZwSymbolId id = QZwCreateConnSymbol(map.get(), QZwObjectId(i[0]), QZwSymbolId(i[1]), QZwSymbolId(i[2]),
                                               s1.c_str(), s2.c_str(), QZwStatusType(j[0]), j[1], unsigned(j[2]));
    // An id of 0 means that nothing was created. It is logged and still sent, so the client learns
    // of the failure from the 0.
    if (id == 0) qzdLog("create conn symbol failed with %s", QZwErrorMsg(QZwError()));
    r.sendInt(long(id));
}

void listSubmaps(Request& r) {
    Tokens t(r.args);
    const int type = t.readInt('|');
    const std::string app = t.readString('|');
    Map map = mapOf(t.readString('|'));
    const int len = t.readInt('|');
    std::string listText = t.rest();
    // Stays null, meaning no parent list, unless the length is above 1 and the clipped text is
    // something other than "0". A length of 0 or less is logged, but the submaps are listed all
    // the same.
    QZwFieldBindList* parents = nullptr;
    if (len <= 0) {
        qzdLog("invalid value for fieldBindListByteLength: %d", len);
    } else if (len > 1) {
        if (size_t(len) < listText.size()) listText.resize(size_t(len));
        if (listText != "0") {
            Tokens u(listText);
            parents = readFieldBindList(u);
        }
    }
    QZwSubmapList* l = QZwListSubmaps(map.get(), noneIfNull(app), type, parents);
    // The library call above still uses the parent list, so it is freed only afterwards, and
    // before the early return so that both outcomes release it.
    QZwDbFreeFieldBindList(parents);
    if (!l) return r.sendInt(0);
    r.sendInt(1);
    r.out += submapListReply(l);
    QZwFreeSubmapList(l);
}

// Arguments are two integers, two bar-ended strings in which "null" stands for none, the target
// ids, and the map last.
void setSymbolBehavior(Request& r) {
    const std::string& a = r.args;
    size_t p = 0;
    std::vector<int> i = blankInts(a, &p, 2, 0);
    Tokens t(a, p);
    const std::string s1 = t.readString('|'), s2 = t.readString('|');
    // The count and its ids, bar-separated, in the count's field; then the
    // three further bars of the layout, then the map.
    const int n = boundedCount(t.readInt('|'), t);
    QZwObjectIdList targets{};
    std::vector<QZwObjectId> ids;
    for (int k = 0; k < n; ++k) ids.push_back(QZwObjectId(t.readInt('|')));
    for (int k = 0; k < 3; ++k) t.readString('|');
    targets.count = n;
    // targets only borrows the array inside ids. The pointer is taken after the last push_back,
    // because growing the vector can move its storage, and ids must then stay unchanged until the
    // library call has returned.
    targets.object_ids = ids.empty() ? nullptr : ids.data();
    Map map = mapOf(t.rest());
    // With no targets the library gets a null list pointer, not a list whose count is 0.
    resultOrMinusError(r, QZwSetSymbolBehavior(map.get(), QZwSymbolId(i[0]), i[1], noneIfNull(s1), noneIfNull(s2),
                                               n ? &targets : nullptr));
}

}  // namespace

// Fills the table that serveRequest looks codes up in. The `true` behind a handler marks a request
// that changes something: a read-only station gets -1 for it and the handler does not run. A new
// changing request needs that mark. Assigning a code twice silently replaces the earlier handler.
void addMapHandlers(std::map<int, HandlerEntry>& h) {
    // Success is announced by 0 here, followed by the text, whereas the other information requests
    // announce it by 1. On failure the library's error code is sent as it is, not negated.
    h[230] = {[](Request& r) {
        Map m(QZwGetMapInfo());
        if (!m) return r.sendInt(QZwError());
        r.sendInt(0);
        r.sendText(mapInfoText(*m));
    }};
    // The whole argument text is the map. Neither this request nor 125 carries the change mark, so
    // a read-only station may synchronise too.
    h[25] = {[](Request& r) { r.sendInt(QZwBeginMapSync(mapOf(r.args).get())); }};
    h[125] = {[](Request& r) { r.sendInt(QZwEndMapSync(mapOf(r.args).get())); }};
    h[590] = {[](Request& r) {
        IntMap a = intThenMap(r.args);
        r.sendInt(QZwAckMapClose(a.map.get(), a.a));
    }};
    h[35] = {[](Request& r) {
                 size_t p = 0;
                 // Both nextField calls advance the same p, so they must stay separate statements
                 // in this order: the map first, then the submap.
                 Map map = mapOf(nextField(r.args, &p, ','));
                 const int submap = tokenNumber(nextField(r.args, &p, ','));
                 r.sendInt(QZwClearBackgroundGraphic(map.get(), QZwSubmapId(submap)));
             },
             true};
    h[445] = {[](Request& r) {
                  size_t p = 0;
                  Map map = mapOf(nextField(r.args, &p, ','));
                  const int submap = tokenNumber(nextField(r.args, &p, ','));
                  const std::string file = nextField(r.args, &p, ',');
                  r.sendInt(QZwSetBackgroundGraphic(map.get(), QZwSubmapId(submap), file.c_str()));
              },
              true};
    // Answered with 0 without reading the arguments or calling the library.
    h[42] = {[](Request& r) { r.sendInt(0); }};
    h[65] = {[](Request& r) {
                 size_t p = 0;
                 std::vector<int> i = blankInts(r.args, &p, 5, 0);
                 Tokens t(r.args, p);
                 const std::string name = t.readString('|');
                 Map map = mapOf(t.rest());
                 r.sendInt(long(QZwCreateSubmap(map.get(), QZwObjectId(i[0]), i[1], i[2], name.c_str(), i[3],
                                                unsigned(i[4]))));
             },
             true};
    h[100] = {[](Request& r) {
                  IntMap a = intThenMap(r.args);
                  r.sendInt(QZwDeleteSubmap(a.map.get(), QZwSubmapId(a.a)));
              },
              true};
    h[115] = {[](Request& r) {
        IntMap a = intThenMap(r.args);
        r.sendInt(QZwDisplaySubmap(a.map.get(), QZwSubmapId(a.a)));
    }};
    h[305] = {[](Request& r) {
        IntMap a = intThenMap(r.args);
        QZwSubmapInfo* s = QZwGetSubmapInfo(a.map.get(), QZwSubmapId(a.a));
        if (!s) return r.sendInt(0);
        r.sendInt(1);
        r.sendText(submapInfoText(*s));
        QZwFreeSubmapInfo(s);
    }};
    h[330] = {listSubmaps};
    h[505] = {[](Request& r) {
                  Scan s(r.args);
                  const int id = s.dec();
                  s.lit('|');
                  const std::string name = s.upTo('|');
                  s.lit('|');
                  Map map = mapOf(s.line());
                  resultOrMinusError(r, QZwSetSubmapName(map.get(), QZwSubmapId(id), name.c_str()));
              },
              true};
    h[70] = {createSymbols, true};
    h[71] = {createSymbol, true};
    // The table takes a function of the request alone, so a small lambda supplies the flag that
    // tells 72 from 73.
    h[72] = {[](Request& r) { createSymbolByName(r, false); }, true};
    h[73] = {[](Request& r) { createSymbolByName(r, true); }, true};
    h[43] = {createConnSymbol, true};
    h[205] = {[](Request& r) {
        Scan s(r.args);
        const int e1 = s.dec(), e2 = s.dec();
        s.blank();
        Map map = mapOf(s.line());
        symbolInfoOr(r, QZwGetConnSymbol(map.get(), QZwSymbolId(e1), QZwSymbolId(e2)), 0);
    }};
    h[310] = {[](Request& r) {
        IntMap a = intThenMap(r.args);
        // The lookup has a statement of its own because QZwError() on the next line must run after
        // it; C++ does not fix the order in which the arguments of one call are evaluated.
        QZwSymbolInfo* s = QZwGetSymbolInfo(a.map.get(), QZwSymbolId(a.a));
        symbolInfoOr(r, s, -long(QZwError()));
    }};
    h[315] = {[](Request& r) {
        IntMap a = intThenMap(r.args);
        QZwSymbolList* l = QZwGetSymbolsByObject(a.map.get(), QZwObjectId(a.a));
        if (!l) return r.sendInt(0);
        r.sendInt(1);
        r.out += symbolListReply(l);
        QZwFreeSymbolList(l);
    }};
    h[340] = {[](Request& r) {
        Scan s(r.args);
        const int submap = s.dec(), planes = s.dec();
        // The application is a single word between the numbers and the map, so it cannot contain a
        // blank; the word "null" passes a null pointer instead of a name.
        const std::string app = s.word();
        s.blank();
        Map map = mapOf(s.line());
        QZwSymbolList* l = QZwListSymbols(map.get(), QZwSubmapId(submap), unsigned(planes), noneIfNull(app));
        if (!l) return r.sendInt(0);
        r.sendInt(1);
        r.out += symbolListReply(l);
        QZwFreeSymbolList(l);
    }};
    h[345] = {[](Request& r) {
        QZwSymbolTypeList* l = QZwListSymbolTypes();
        if (!l) return r.sendInt(-long(QZwError()));
        r.sendInt(1);
        r.sendText(symbolTypeListText(*l));
        QZwFreeSymbolTypeList(l);
    }};
    h[335] = {[](Request& r) {
        // No map is involved: the argument text as a whole goes to the library. A failure is sent
        // as the negated error code, so the client can tell it from the leading 1 of a success.
        QZwFieldBindList* l = QZwListSymbolTypeCaps(r.args.c_str());
        if (!l) return r.sendInt(-long(QZwError()));
        r.sendInt(1);
        r.out += fieldBindListReply(l);
        QZwDbFreeFieldBindList(l);
    }};
    h[104] = {[](Request& r) {
                  IntMap a = intThenMap(r.args);
                  r.sendInt(QZwDeleteSymbol(a.map.get(), QZwSymbolId(a.a)));
              },
              true};
    h[105] = {[](Request& r) {
                  Tokens t(r.args);
                  Map map = mapOf(t.readString('|'));
                  QZwSymbolIdList* ids = readSymbolIdList(t);
                  const int rc = QZwDeleteSymbols(map.get(), ids);
                  QZwFreeSymbolIdList(ids);
                  if (rc == 0) return r.sendInt(0);
                  qzdLog("delete symbols failed with %s", QZwErrorMsg(QZwError()));
                  r.sendInt(-long(QZwError()));
              },
              true};
    h[515] = {[](Request& r) {
                  Scan s(r.args);
                  const int id = s.dec();
                  s.lit('|');
                  const std::string label = s.upTo('|');
                  s.lit('|');
                  Map map = mapOf(s.line());
                  resultOrMinusError(r, QZwSetSymbolLabel(map.get(), QZwSymbolId(id), label.c_str()));
              },
              true};
    h[520] = {[](Request& r) {
                  IntMap a = intThenMap(r.args);
                  r.sendInt(QZwSetSymbolApp(a.map.get(), QZwSymbolId(a.a)));
              },
              true};
    h[522] = {[](Request& r) {
                  IntMap a = intThenMap(r.args);
                  r.sendInt(QZwClearSymbolApp(a.map.get(), QZwSymbolId(a.a)));
              },
              true};
    h[525] = {[](Request& r) {
                  Tokens t(r.args);
                  const int id = t.readInt('|');
                  std::string rest = t.rest();
                  // The first blank ends the position, and everything behind it is the map, blanks
                  // included. For "7|P my map" the id is 7, the position text "P" and the map text
                  // "my map". Without a blank the whole rest is the position and the map text is
                  // empty.
                  const size_t blank = rest.find(' ');
                  Tokens u(rest.substr(0, blank));
                  QZwSymbolPosition pos = readPosition(u);
                  Map map = mapOf(blank == std::string::npos ? std::string() : rest.substr(blank + 1));
                  resultOrMinusError(r, QZwSetSymbolPosition(map.get(), QZwSymbolId(id), &pos));
              },
              true};
    h[530] = {[](Request& r) {
                  Scan s(r.args);
                  const int id = s.dec(), src = s.dec();
                  s.blank();
                  Map map = mapOf(s.line());
                  resultOrMinusError(r, QZwSetSymbolStatusSource(map.get(), QZwSymbolId(id), src));
              },
              true};
    h[535] = {[](Request& r) {
                  Scan s(r.args);
                  const int id = s.dec();
                  s.lit('|');
                  const std::string type = s.upTo('|');
                  s.lit('|');
                  const int flags = s.dec();
                  s.lit('|');
                  Map map = mapOf(s.line());
                  r.sendInt(QZwSetSymbolType(map.get(), QZwSymbolId(id), type.c_str(), unsigned(flags)));
              },
              true};
    h[485] = {setSymbolBehavior, true};
}

}  // namespace jqzw
