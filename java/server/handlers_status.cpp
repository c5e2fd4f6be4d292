// Requests on statuses, objects, the selection, highlights, configuration
// values, actions and error codes.
#include <cstdlib>
#include <cstring>

#include "requests.h"

namespace jqzw {

namespace {

// The three numbers before the map: "%d %d %[^\n]".
struct TwoMap {
    int a = 0, b = 0;
    Map map;
};
// Reads the map last, as the remainder of the line: "12 4 my map" gives a 12, b 4 and the map text
// "my map".
TwoMap twoThenMap(const std::string& args) {
    Scan s(args);
    TwoMap t;
    t.a = s.dec();
    t.b = s.dec();
    s.blank();
    t.map = mapOf(s.line());
    return t;
}

// "s1|s2|i1|count|ids...`map" of the action requests.
struct ActionArgs {
    std::string app, action;
    int submap = 0;
    // Owned by this struct, whose destructor frees it on every way out of a handler. A copy would
    // free the same list a second time, which is why readAction fills an existing object by
    // reference.
    QZwObjectIdList* ids = nullptr;
    Map map;
    ~ActionArgs() { QZwDbFreeObjectIdList(ids); }
};
void readAction(const std::string& args, ActionArgs& a) {
    // The text is split at the first backtick before any field is read, so the id list cannot run
    // on into the map. "app|act|3|2|10|11`M" gives submap 3, the two ids 10 and 11, and map text
    // M. Without a backtick the map text is empty.
    const size_t tick = args.find('`');
    const std::string head = args.substr(0, tick);
    Tokens t(head);
    a.app = t.readString('|');
    a.action = t.readString('|');
    a.submap = t.readInt('|');
    a.ids = readObjectIdList(t);
    a.map = mapOf(tick == std::string::npos ? std::string() : args.substr(tick + 1));
}

// Serves requests 495 and 500: a bar-separated list that starts with its count, then a blank and
// the map.
void statusList(Request& r, bool symbols) {
    // A count below 1 is answered with 0 at once, without resolving the map or calling the
    // library.
    if (tokenNumber(r.args.substr(0, r.args.find('|'))) < 1) return r.sendInt(0);
    const size_t blank = r.args.find(' ');
    const std::string list = r.args.substr(0, blank);
    Map map = mapOf(blank == std::string::npos ? std::string() : r.args.substr(blank + 1));
    Tokens t(list);
    QZwErrorList* errs = nullptr;
    if (symbols) {
        QZwSymbolStatusList* l = readSymbolStatusList(t);
        errs = QZwSetStatusOnSymbols(map.get(), l);
        QZwFreeSymbolStatusList(l);
    } else {
        QZwObjectStatusList* l = readObjectStatusList(t);
        errs = QZwSetStatusOnObjects(map.get(), l);
        QZwFreeObjectStatusList(l);
    }
    // The result is copied out before the error list is freed; no list at all counts as -1.
    const long rc = errs ? errs->result : -1;
    QZwFreeErrorList(errs);
    resultOrMinusError(r, rc);
}

}  // namespace

void addStatusHandlers(std::map<int, HandlerEntry>& h) {
    // serveRequest stores QZwError() in lastError after a handler has run, so this answers with
    // the error left by the client's previous request, not by this one.
    h[1] = {[](Request& r) { r.sendInt(r.client.lastError); }};
    h[5555] = {[](Request& r) {
        Scan s(r.args);
        const char* text = QZwErrorMsg(s.dec());
        // The library names codes it has no text for "Unknown error".
        if (!text || !*text || std::strcmp(text, "Unknown error") == 0) return r.sendInt(-1);
        r.sendInt(1);
        r.sendText(text);
    }};
    h[15] = {[](Request& r) {
        Scan s(r.args);
        const int n = s.dec();
        s.blank();
        r.sendInt(QZwAlertMsg(unsigned(n), s.line().c_str()));
    }};
    h[180] = {[](Request& r) {
        char* name = QZwGetAppName();
        if (!name) {
            qzdLog("get app name failed with %s", QZwErrorMsg(QZwError()));
            return r.sendInt(0);
        }
        // sendText copies the name into the reply, so the library's buffer can be freed straight
        // afterwards.
        r.sendInt(1);
        r.sendText(name);
        std::free(name);
    }};
    h[494] = {[](Request& r) {
                  TwoMap a = twoThenMap(r.args);
                  r.sendInt(QZwSetStatusOnObject(a.map.get(), QZwObjectId(a.a), a.b));
              },
              true};
    h[5500] = {[](Request& r) {
                   TwoMap a = twoThenMap(r.args);
                   resultOrMinusError(r, QZwSetStatusOnSymbol(a.map.get(), QZwSymbolId(a.a), a.b));
               },
               true};
    h[495] = {[](Request& r) { statusList(r, false); }, true};
    h[500] = {[](Request& r) { statusList(r, true); }, true};
    h[290] = {[](Request& r) {
        Scan s(r.args);
        const int id = s.dec();
        s.blank();
        Map map = mapOf(s.line());
        QZwObjectInfo* o = QZwGetObjectInfo(map.get(), QZwObjectId(id));
        if (!o) return r.sendInt(0);
        r.sendInt(1);
        r.sendText(objectInfoText(*o));
        QZwFreeObjectInfo(o);
    }};
    h[325] = {[](Request& r) {
        Tokens t(r.args);
        Map map = mapOf(t.readString('|'));
        const int len = t.readInt('|');
        QZwFieldBindList* filter = nullptr;
        // The filter is optional: a length of 0 or less leaves it null and ignores whatever
        // follows. A positive length cuts off text beyond it.
        if (len > 0) {
            std::string text = t.rest();
            if (size_t(len) < text.size()) text.resize(size_t(len));
            Tokens u(text);
            filter = readFieldBindList(u);
        }
        QZwObjectList* l = QZwListObjectsOnMap(map.get(), filter);
        QZwDbFreeFieldBindList(filter);
        if (!l) return r.sendInt(0);
        r.sendInt(1);
        r.sendInt(l->count);
        // The count has already been sent as an integer of its own. A text follows only when it is
        // not 0, so a client must not wait for one after a 0. Each object is preceded by a bar,
        // giving "|A|B" for two.
        if (l->count) {
            std::string text;
            for (int i = 0; i < l->count && l->objects; ++i) text += "|" + objectInfoText(l->objects[i]);
            r.sendText(text);
        }
        QZwFreeObjectList(l);
    }};
    h[300] = {[](Request& r) {
        Scan s(r.args);
        const std::string action = s.word();
        s.blank();
        Map map = mapOf(s.line());
        QZwObjectIdList* l = QZwGetSelections(map.get(), action == "null" ? nullptr : action.c_str());
        // Read directly after the lookup, before another library call can change it.
        const int err = QZwError();
        if (!l) return r.sendInt(0);
        // An empty list may hide a failure, so the error decides: with no ids and error 13 the
        // client gets -13 and then 0, with no ids and no error 1 and then 0. A null list is
        // answered by a single 0.
        r.sendInt(l->count == 0 && err > 0 ? -err : 1);
        if (l->count < 1)
            r.sendInt(0);
        else
            r.out += objectIdListReply(l);
        QZwDbFreeObjectIdList(l);
    }};
    h[5320] = {[](Request& r) {
        TwoMap a = twoThenMap(r.args);
        resultOrMinusError(r, QZwHighlightObject(a.map.get(), QZwObjectId(a.a), a.b));
    }};
    h[320] = {[](Request& r) {
        const size_t tick = r.args.find('`');
        const std::string head = r.args.substr(0, tick);
        Scan s(head);
        const int clear = s.dec();
        // Searched in head, not in the full arguments, so that a blank in the map is not mistaken
        // for the one behind the clear flag. When there is none, the id reader starts at the end
        // of the text.
        const size_t blank = head.find(' ');
        Tokens t(head, blank == std::string::npos ? head.size() : blank + 1);
        QZwObjectIdList* ids = readObjectIdList(t);
        Map map = mapOf(tick == std::string::npos ? std::string() : r.args.substr(tick + 1));
        resultOrMinusError(r, QZwHighlightObjects(map.get(), ids, clear));
        QZwDbFreeObjectIdList(ids);
    }};
    h[165] = {[](Request& r) {
        Tokens t(r.args);
        const std::string app = t.readString('|');
        Map map = mapOf(t.rest());
        QZwFieldBindList* l = QZwGetAppConfigValues(map.get(), app.c_str());
        if (!l) return r.sendInt(-long(QZwError()));
        // The list follows without a leading 1, unlike the reply of request 335; only a failure
        // puts a plain integer, the negated error code, in its place.
        r.out += fieldBindListReply(l);
        QZwDbFreeFieldBindList(l);
    }};
    h[410] = {[](Request& r) {
                  Tokens t(r.args);
                  Map map = mapOf(t.readString('|'));
                  const std::string rest = t.rest();
                  QZwFieldBindList* l = nullptr;
                  // The exact text "null" in place of the list passes a null pointer to the
                  // library.
                  if (rest != "null") {
                      Tokens u(rest);
                      l = readFieldBindList(u);
                  }
                  resultOrMinusError(r, QZwSetAppConfigValues(map.get(), l));
                  QZwDbFreeFieldBindList(l);
              },
              true};
    h[620] = {[](Request& r) {
                  ActionArgs a;
                  readAction(r.args, a);
                  resultOrMinusError(r, QZwDoAction(a.app.c_str(), a.action.c_str(), a.ids, a.map.get(),
                                                    QZwSubmapId(a.submap)));
              },
              true};
    h[615] = {[](Request& r) {
        ActionArgs a;
        readAction(r.args, a);
        const int rc = QZwCheckAction(a.app.c_str(), a.action.c_str(), a.ids, a.map.get(), QZwSubmapId(a.submap));
        // Only a result of 1 counts as yes; errors and other values are reported as 0, so the
        // client cannot tell them apart.
        r.sendInt(rc == 1 ? 1 : 0);
    }};
    // These codes get no reply: the output stays empty, so serveRequest sends nothing. Having an
    // entry keeps them from being logged as unknown opcodes.
    for (int code : {560, 565, 570, 575, 585}) h[code] = {[](Request&) {}};
}

}  // namespace jqzw
