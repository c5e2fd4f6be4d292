// Events, action messages, relayed alerts and help requests: who registered
// for them, how their parameters are read, the capability filter, and the
// calls of the registered procedures.
#include <cstdlib>
#include <cstring>

#include "client_internal.h"

namespace qzwclient {

namespace {

// What an event kind carries after its kind, in order.
enum Arg { A_END, A_INT, A_LONG, A_MAP, A_BINDS, A_OBJECT, A_OBJECTS, A_SYMBOL, A_SYMBOLS, A_SUBMAP, A_SUBMAPS,
           // A_END has the value 0, so the slots a row of kLayouts leaves out are filled with it
           // and end the row without being written.
           A_VERIFY, A_IDS };

struct Layout {
    // Six slots are the most a kind uses. Kinds 11 and 12 fill all of them and so have no A_END,
    // which is why readers of a row must also stop at 6.
    Arg args[6];
};

// Kinds 1 to 40.
const Layout kLayouts[41] = {
    {{A_END}},
    {{A_INT}},                                                     // 1 end of session
    {{A_MAP}},                                                     // 2 selection changed
    {{A_MAP, A_BINDS}},                                            // 3 map open
    {{A_MAP, A_LONG}},                                             // 4 map close
    {{A_MAP, A_BINDS}},                                            // 5
    {{A_MAP, A_BINDS}},                                            // 6
    {{A_MAP, A_OBJECT, A_BINDS}},                                  // 7
    {{A_MAP, A_OBJECT, A_BINDS}},                                  // 8
    {{A_MAP, A_SUBMAP, A_BINDS, A_BINDS}},                         // 9
    {{A_MAP, A_SYMBOL, A_BINDS, A_BINDS}},                         // 10
    {{A_MAP, A_SUBMAP, A_OBJECT, A_OBJECT, A_BINDS, A_BINDS}},     // 11
    {{A_MAP, A_SYMBOL, A_OBJECT, A_OBJECT, A_BINDS, A_BINDS}},     // 12
    {{A_MAP, A_VERIFY}},                                           // 13
    {{A_MAP, A_SYMBOLS}},                                          // 14
    {{A_MAP, A_OBJECTS}},                                          // 15
    {{A_MAP, A_SUBMAPS}},                                          // 16
    {{A_MAP, A_SYMBOLS}},                                          // 17
    {{A_MAP, A_OBJECTS}},                                          // 18
    {{A_MAP, A_SUBMAPS}},                                          // 19
    {{A_MAP, A_SYMBOL}},                                           // 20
    {{A_MAP, A_OBJECTS}},                                          // 21
    {{A_MAP, A_OBJECTS}},                                          // 22
    {{A_MAP, A_SYMBOLS}},                                          // 23
    {{A_MAP, A_SYMBOLS}},                                          // 24
    {{A_MAP, A_SYMBOLS}},                                          // 25
    {{A_MAP, A_OBJECTS}},                                          // 26
    {{A_MAP, A_OBJECTS}},                                          // 27
    {{A_MAP, A_OBJECTS}},                                          // 28
    {{A_MAP, A_SYMBOL, A_SUBMAP}},                                 // 29
    {{A_MAP, A_SUBMAP}},                                           // 30
    {{A_MAP, A_SUBMAP}},                                           // 31
    {{A_MAP, A_SUBMAP, A_SYMBOL, A_SYMBOL, A_SYMBOL}},             // 32
    {{A_MAP, A_OBJECTS}},                                          // 33
    {{A_MAP, A_OBJECTS}},                                          // 34
    {{A_MAP, A_OBJECT}},                                           // 35
    {{A_MAP, A_MAP, A_IDS}},                                       // 36
    {{A_MAP, A_IDS}},                                              // 37
    {{A_MAP, A_SUBMAP}},                                           // 38
    {{A_MAP, A_SYMBOL, A_INT}},                                    // 39
    {{A_MAP, A_SUBMAP}},                                           // 40
};

// One parameter of an event. The tag in arg decides which of the two members counts and which
// function releases the record, so it has to be set before the value is read.
struct Value {
    Arg arg = A_END;
    long number = 0;       // A_INT, A_LONG
    // Owned by the Value once read, and of the record type that arg names.
    void* record = nullptr;
};

// Casts the record back to the type its tag stands for and hands it to the matching release
// function. Numbers hold nothing and take the default branch. A new record tag needs a case both
// here and in readValue.
void release(Value& v) {
    switch (v.arg) {
    case A_MAP: QZwFreeMapInfo(static_cast<QZwMapInfo*>(v.record)); break;
    case A_BINDS: QZwDbFreeFieldBindList(static_cast<QZwFieldBindList*>(v.record)); break;
    case A_OBJECT: QZwFreeObjectInfo(static_cast<QZwObjectInfo*>(v.record)); break;
    case A_OBJECTS: QZwFreeObjectList(static_cast<QZwObjectList*>(v.record)); break;
    case A_SYMBOL: QZwFreeSymbolInfo(static_cast<QZwSymbolInfo*>(v.record)); break;
    case A_SYMBOLS: QZwFreeSymbolList(static_cast<QZwSymbolList*>(v.record)); break;
    case A_SUBMAP: QZwFreeSubmapInfo(static_cast<QZwSubmapInfo*>(v.record)); break;
    case A_SUBMAPS: QZwFreeSubmapList(static_cast<QZwSubmapList*>(v.record)); break;
    case A_VERIFY: QZwFreeSymbolVerifyList(static_cast<QZwSymbolVerifyList*>(v.record)); break;
    case A_IDS: QZwDbFreeObjectIdList(static_cast<QZwObjectIdList*>(v.record)); break;
    default: break;
    }
    v.record = nullptr;
}

// The typed local selects the reader for R. The pointer is stored only after a successful read, so
// a failed one leaves v.record null.
template <class R>
bool readRecord(_APiMsg& m, Value& v) {
    R* r = nullptr;
    if (m.getNextParameter(r) < 0) return false;
    v.record = r;
    return true;
}

// Expects v.arg to be set by the caller. A_END is not a parameter and gives false.
bool readValue(_APiMsg& m, Value& v) {
    switch (v.arg) {
    // Read through an int, because the type of the variable selects how the parameter is read and
    // number is a long. call() narrows it back, which loses nothing.
    case A_INT: {
        int i = 0;
        if (m.getNextParameter(i) < 0) return false;
        v.number = i;
        return true;
    }
    case A_LONG: return m.getNextParameter(v.number) == 0;
    case A_MAP: return readRecord<QZwMapInfo>(m, v);
    case A_BINDS: return readRecord<QZwFieldBindList>(m, v);
    case A_OBJECT: return readRecord<QZwObjectInfo>(m, v);
    case A_OBJECTS: return readRecord<QZwObjectList>(m, v);
    case A_SYMBOL: return readRecord<QZwSymbolInfo>(m, v);
    case A_SYMBOLS: return readRecord<QZwSymbolList>(m, v);
    case A_SUBMAP: return readRecord<QZwSubmapInfo>(m, v);
    case A_SUBMAPS: return readRecord<QZwSubmapList>(m, v);
    case A_VERIFY: return readRecord<QZwSymbolVerifyList>(m, v);
    case A_IDS: return readRecord<QZwObjectIdList>(m, v);
    default: return false;
    }
}

// Owns the records of one reading of a message. The destructor releases the first count values, so
// a reading that stopped halfway cleans up too. It is passed by reference: a copy would share the
// pointers and release them twice.
struct Event {
    Value values[6];
    int count = 0;
    ~Event() {
        for (int i = 0; i < count; ++i) release(values[i]);
    }
};

// The parameters of an event, each read by the type its kind carries. An
// event whose parameters do not fit its kind is not delivered at all.
bool readEvent(_APiMsg& m, int kind, Event& e) {
    // The same message is read once for each registration, so the cursor has to go back to the
    // first parameter every time.
    m.rewindParameters();
    const Layout& l = kLayouts[kind];
    // For kind 4 the loop reads a map, then a long, and stops at the A_END in slot 2 with a count
    // of 2.
    for (int i = 0; i < 6 && l.args[i] != A_END; ++i) {
        e.values[i].arg = l.args[i];
        if (!readValue(m, e.values[i])) return false;
        // Raised only after the value was read, so the destructor never counts a value that
        // failed.
        e.count = i + 1;
    }
    // Parameters left over are a mismatch as well: a message of kind 1 that carries two parameters
    // gives a count of 1 against 2 and is refused.
    return m.parmCount() == e.count;
}

// Whether the object holds true in every listed field: its own values when
// the record carries the field, else the object database's.
bool hasCapabilities(const QZwObjectInfo& o, const QZwFieldBindList* caps) {
    // The fields are joined by "and": the first one that is not true ends the check.
    for (int i = 0; i < caps->count; ++i) {
        QZwFieldId fid = caps->fields[i].field_id;
        // -1 means not known yet, 0 false and 1 true. The loop over the record's bindings stops
        // once a value is known, so the first usable binding of a field wins over later
        // duplicates.
        int value = -1;
        if (o.field_values)
            for (int k = 0; k < o.field_values->count && value < 0; ++k) {
                // A binding that is a list or has no value says nothing about the capability, and
                // the search goes on, in the end to the database.
                const QZwFieldBinding& b = o.field_values->fields[k];
                if (b.field_id == fid && b.field_val && !b.field_val->is_list)
                    value = b.field_val->un.bool_val ? 1 : 0;
            }
        if (value < 0) {
            // The lookup may set the error code. Restoring it keeps filtering from disturbing the
            // code of the application's last call.
            int saved = _QZwError;
            // Only an answer of exactly 1 counts as true; whatever else the lookup returns makes
            // the object fail.
            value = QZwDbGetFieldBooleanValue(o.object_id, fid) == 1 ? 1 : 0;
            _QZwError = saved;
        }
        if (value != 1) return false;
    }
    return true;
}

// Keeps the entries that pass; false when the filter emptied a list that had
// entries.
template <class E>
bool keep(E* entries, int& count, const QZwFieldBindList* caps, const QZwObjectInfo& (*objectOf)(const E&),
          void (*drop)(E&)) {
    // A list that came empty passes, so its event is still delivered; only a list emptied by the
    // filter holds an event back.
    if (count <= 0 || !entries) return true;
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (hasCapabilities(objectOf(entries[i]), caps)) {
            // Closes the gaps in place and keeps the order. With A, B, C and only B failing, B is
            // dropped, C is copied to slot 1 and the count becomes 2. The old C in slot 2 shares
            // its pointers with the copy, but lies beyond the count.
            if (kept != i) entries[kept] = entries[i];
            ++kept;
        } else {
            // The entry will be overwritten or fall beyond the new count, so what it holds has to
            // be released now.
            drop(entries[i]);
        }
    }
    // Must be stored even when it is 0: the list is released later by its count, and dropped
    // entries must not be reached again.
    count = kept;
    return kept > 0;
}

const QZwObjectInfo& objectOfObject(const QZwObjectInfo& o) { return o; }
const QZwObjectInfo& objectOfSymbol(const QZwSymbolInfo& s) { return s.object; }
// The entry lies inside the list's array, so only its bindings are released. The cleared pointer
// leaves nothing to find in the slot.
void dropObject(QZwObjectInfo& o) {
    QZwDbFreeFieldBindList(o.field_values);
    o.field_values = nullptr;
}
// Releases what the symbol holds but not the symbol itself, which is an element of the list's
// array.
void dropSymbol(QZwSymbolInfo& s) { QZwFreeSymbolInfoContents(&s); }

// Shrinks the object and symbol lists of the event and tells whether to deliver it. A single
// object or symbol is passed on unchecked, and without capabilities everything passes.
bool filter(Event& e, const QZwFieldBindList* caps) {
    if (!caps || caps->count <= 0 || !caps->fields) return true;
    bool deliver = true;
    for (int i = 0; i < e.count; ++i) {
        Value& v = e.values[i];
        if (v.arg == A_OBJECTS && v.record) {
            auto* l = static_cast<QZwObjectList*>(v.record);
            // keep() stands before the && so that it runs even when an earlier list was emptied.
            deliver = keep<QZwObjectInfo>(l->objects, l->count, caps, objectOfObject, dropObject) && deliver;
        } else if (v.arg == A_SYMBOLS && v.record) {
            auto* l = static_cast<QZwSymbolList*>(v.record);
            deliver = keep<QZwSymbolInfo>(l->symbols, l->count, caps, objectOfSymbol, dropSymbol) && deliver;
        }
    }
    return deliver;
}

// The procedure was written with the kind's own parameters; it is called
// through exactly that type.
void call(const Registration& r, int kind, const Event& e) {
    typedef void* P;
    const Value* v = e.values;
    auto p = [&](int i) { return static_cast<P>(v[i].record); };
    void* u = r.userData;
    // Kinds 1, 4 and 39 are the ones whose layout holds a number, so each needs its own signature.
    // A new kind with a number needs a case as well: the general calls below pass only records,
    // and its number would arrive as a null pointer.
    switch (kind) {
    case 1:
        reinterpret_cast<void (*)(void*, int, int)>(r.proc)(u, kind, static_cast<int>(v[0].number));
        return;
    case 4:
        reinterpret_cast<void (*)(void*, int, P, long)>(r.proc)(u, kind, p(0), v[1].number);
        return;
    case 39:
        reinterpret_cast<void (*)(void*, int, P, P, int)>(r.proc)(u, kind, p(0), p(1), static_cast<int>(v[2].number));
        return;
    default: break;
    }
    // The remaining kinds carry records alone, so the count settles the signature. Kind 9, for
    // example, has four: map, submap and two binding lists. The records stay owned by the event
    // and are released after the procedure returns; one that needs them longer must copy them.
    switch (e.count) {
    case 1: reinterpret_cast<void (*)(void*, int, P)>(r.proc)(u, kind, p(0)); break;
    case 2: reinterpret_cast<void (*)(void*, int, P, P)>(r.proc)(u, kind, p(0), p(1)); break;
    case 3: reinterpret_cast<void (*)(void*, int, P, P, P)>(r.proc)(u, kind, p(0), p(1), p(2)); break;
    case 4: reinterpret_cast<void (*)(void*, int, P, P, P, P)>(r.proc)(u, kind, p(0), p(1), p(2), p(3)); break;
    case 5:
        reinterpret_cast<void (*)(void*, int, P, P, P, P, P)>(r.proc)(u, kind, p(0), p(1), p(2), p(3), p(4));
        break;
    case 6:
        reinterpret_cast<void (*)(void*, int, P, P, P, P, P, P)>(r.proc)(u, kind, p(0), p(1), p(2), p(3), p(4),
                                                                          p(5));
        break;
    default: break;
    }
}

void deliverEvent(_APiMsg& m, int kind) {
    // A procedure may add or remove registrations while it runs: walk a copy
    // of the list as it stood when the event came.
    std::vector<Registration> regs;
    // The copy keeps the order of registration, and only entries of this kind are taken.
    for (const Registration& r : session().registrations)
        if (r.kind == kind) regs.push_back(r);
    for (const Registration& r : regs) {
        // Still registered? (an earlier procedure may have removed it)
        bool live = false;
        for (const Registration& now : session().registrations)
            live = live || (now.proc == r.proc && now.kind == kind && now.userData == r.userData);
        if (!live) continue;
        // Each registration filters its own copy of the parameters.
        Event e;
        // The message is the same for every registration, so one that does not fit its kind ends
        // the delivery instead of being tried again.
        if (!readEvent(m, kind, e)) return;
        // An emptied list skips this registration only; the next one reads the message afresh and
        // applies its own capabilities.
        if (!filter(e, r.capabilities)) continue;
        call(r, kind, e);
    }
}

// Reads the seven parameters of an action in their fixed order and calls the registrations that
// match its name. The map and submap must be readable too, though they are not handed to the
// procedures.
void deliverAction(_APiMsg& m) {
    const char* name = nullptr;
    const char* item = nullptr;
    QZwObjectIdList* selection = nullptr;
    int count = 0;
    char** words = nullptr;
    QZwMapInfo* map = nullptr;
    unsigned long submap = 0;
    // Stops at the first parameter that does not fit; the variables after it keep their null or
    // zero.
    bool ok = m.getFirstParameter(name) == 0 && m.getNextParameter(item) == 0 &&
              m.getNextParameter(selection) == 0 && m.getNextParameter(count) == 0 &&
              m.getNextParameter(words) == 0 && m.getNextParameter(map) == 0 && m.getNextParameter(submap) == 0;
    // The procedures get the number of words found before the closing null, not the count from the
    // message: "a", "b", null gives 2.
    int argc = 0;
    if (words)
        while (words[argc]) ++argc;
    if (ok && name) {
        // Walks a copy, since a procedure may change the list. An action registration added
        // meanwhile takes part from the next action on.
        std::vector<ActionRegistration> regs = session().actions;
        for (const ActionRegistration& a : regs)
            if (a.allActions || a.name == name) a.proc(a.userData, name, item, selection, argc, words);
    }
    // Reached whether or not the action was delivered, because a reading that failed late has
    // already produced some of these records.
    QZwDbFreeObjectIdList(selection);
    _BaseMsg::freeTextVector(words);
    QZwFreeMapInfo(map);
}

// There is one handler at most. An alert that comes without a handler, or with a parameter that
// does not fit, is dropped.
void deliverAlert(_APiMsg& m) {
    unsigned long number = 0;
    long sentAt = 0;
    const char* app = nullptr;
    const char* text = nullptr;
    Session& s = session();
    if (m.getFirstParameter(number) == 0 && m.getNextParameter(sentAt) == 0 && m.getNextParameter(app) == 0 &&
        m.getNextParameter(text) == 0 && s.alertProc)
        s.alertProc(s.alertData, number, sentAt, app, text);
}

void deliverHelp(_APiMsg& m) {
    unsigned long type = 0;
    long sentAt = 0;
    const char* app = nullptr;
    const char* path = nullptr;
    const char* topic = nullptr;
    Session& s = session();
    if (m.getFirstParameter(type) == 0 && m.getNextParameter(sentAt) == 0 && m.getNextParameter(app) == 0 &&
        m.getNextParameter(path) == 0 && m.getNextParameter(topic) == 0 && s.helpProc)
        s.helpProc(s.helpData, type, sentAt, app, path, topic);
}

}  // namespace

// True means that an event was taken off the queue, even if no procedure was called for it.
bool deliverOne() {
    Session& s = session();
    if (s.events.empty()) return false;
    // Taken out of the queue before any procedure runs: one that processes events itself then gets
    // the next event, not this one again. The local pointer keeps the message alive until the
    // delivery is over.
    std::unique_ptr<_APiMsg> m = std::move(s.events.front());
    s.events.pop_front();
    int kind = m->id();
    // These bounds are also those of kLayouts, which is indexed by kind without a further check.
    if (kind >= 1 && kind <= 40)
        deliverEvent(*m, kind);
    else if (kind == 10001)
        deliverAction(*m);
    else if (kind == 10002)
        deliverAlert(*m);
    else if (kind == 10003)
        deliverHelp(*m);
    // Other kinds are not ours to know: dropped.
    return true;
}

void clearRegistrations() {
    Session& s = session();
    // The capability copies are plain pointers that the vector does not release by itself. Action
    // registrations and the alert and help handlers are left as they are.
    for (Registration& r : s.registrations) QZwDbFreeFieldBindList(r.capabilities);
    s.registrations.clear();
}

}  // namespace qzwclient

using namespace qzwclient;

namespace {

// An answer of an int result after the error code: the result, or -1.
int intAnswer(_APiMsg& request) {
    std::unique_ptr<_APiMsg> a = transact(request);
    int result = -1;
    // A failed transact has set its own code, and next() sets the one for a bad reply. A result
    // can also come with an error code in _QZwError, so callers who need full success test both.
    if (!a || !next(*a, result)) return -1;
    return result;
}

}  // namespace

extern "C" int QZwAddCallback(int kind, const QZwFieldBindList* caps, QZwCallbackProc proc, void* userData) {
    if (kind < 1 || kind > 40 || !proc) {
        _QZwError = QZW_ERR_BAD_ARGUMENT;
        return -1;
    }
    // Copied before the request goes out, so that running out of memory cannot leave the map
    // program with a registration the client does not hold.
    QZwFieldBindList* copy = nullptr;
    if (caps && !(copy = QZwCopyFieldBindList(caps))) {
        _QZwError = QZW_ERR_NO_MEMORY;
        return -1;
    }
    _APiMsg m(6);
    if (!add(m, static_cast<unsigned long>(kind)) || intAnswer(m) < 0 || _QZwError != 0) {
        // Kept across the release so that the caller sees the code of the failed request.
        int err = _QZwError;
        QZwDbFreeFieldBindList(copy);
        _QZwError = err;
        return -1;
    }
    // The session owns the copy from here on. Equal registrations are not merged: adding the same
    // procedure twice gets it called twice.
    session().registrations.push_back(Registration{kind, copy, proc, userData});
    return 0;
}

// A null proc removes all registrations of the kind. userData is not compared, so a procedure
// registered with several values loses them all.
extern "C" int QZwRemoveCallback(int kind, QZwCallbackProc proc) {
    Session& s = session();
    int removed = 0;
    for (size_t i = 0; i < s.registrations.size();) {
        Registration& r = s.registrations[i];
        if (r.kind == kind && (!proc || r.proc == proc)) {
            // Each registration counted once with the map program.
            _APiMsg m(8);
            // The result of the post is not looked at: the local registration goes even when the
            // request cannot be sent.
            if (add(m, static_cast<unsigned long>(kind))) post(m);
            // r refers into the vector, so its capabilities have to be released before the erase.
            // After it the next entry has moved to index i, which therefore does not advance.
            QZwDbFreeFieldBindList(r.capabilities);
            s.registrations.erase(s.registrations.begin() + static_cast<long>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    if (!removed) {
        _QZwError = QZW_ERR_BAD_ARGUMENT;
        return -1;
    }
    // Clears a code that one of the posts may have left.
    _QZwError = 0;
    return 0;
}

// A null actionName registers for all actions.
extern "C" int QZwAddActionCallback(const char* actionName, QZwActionCallbackProc proc, void* userData) {
    if (!proc) {
        _QZwError = QZW_ERR_BAD_ARGUMENT;
        return -1;
    }
    _APiMsg m(10);
    if (!add(m, actionName)) return -1;
    int result = intAnswer(m);
    if (result < 0 || _QZwError != 0) return -1;
    Session& s = session();
    // One entry is kept for each name and one for all actions, so registering again replaces the
    // procedure and its data. A named entry and the one for all actions are separate, and an
    // action of that name calls both.
    for (ActionRegistration& a : s.actions)
        if (a.allActions == !actionName && (!actionName || a.name == actionName)) {
            a.proc = proc;
            a.userData = userData;
            return 0;
        }
    s.actions.push_back(ActionRegistration{!actionName, actionName ? actionName : "", proc, userData});
    return 0;
}

extern "C" int QZwRemoveActionCallback(const char* actionName) {
    Session& s = session();
    // The local entry goes first and stays gone whatever the answer is. The request is sent even
    // if nothing matched, and its answer is the result.
    for (size_t i = 0; i < s.actions.size();) {
        const ActionRegistration& a = s.actions[i];
        if (a.allActions == !actionName && (!actionName || a.name == actionName))
            s.actions.erase(s.actions.begin() + static_cast<long>(i));
        else
            ++i;
    }
    _APiMsg m(360);
    if (!add(m, actionName)) return -1;
    return intAnswer(m);
}

extern "C" int QZwRegisterAlertHandler(QZwAlertProc proc, void* userData) {
    _APiMsg m(595);
    int r = intAnswer(m);
    // The handler is stored only once the map program has agreed; otherwise an earlier handler
    // stays in place. Alerts that arrive during the wait are queued, so they find the new handler
    // when delivered.
    if (r == 0 && _QZwError == 0) {
        session().alertProc = proc;
        session().alertData = userData;
    }
    return r;
}

extern "C" int QZwUnregisterAlertHandler(void) {
    // Cleared before the request, so alerts still in the queue are dropped from now on even if the
    // request fails. alertData may stay, as it is used only together with a handler.
    session().alertProc = nullptr;
    _APiMsg m(600);
    return intAnswer(m);
}

extern "C" int QZwRegisterHelpHandler(QZwHelpProc proc, void* userData) {
    _APiMsg m(605);
    int r = intAnswer(m);
    // Same rule as for alerts: a refused registration leaves the earlier handler and its data
    // untouched.
    if (r == 0 && _QZwError == 0) {
        session().helpProc = proc;
        session().helpData = userData;
    }
    return r;
}

extern "C" int QZwUnregisterHelpHandler(void) {
    // Help requests already queued find no handler after this and are dropped by deliverHelp.
    session().helpProc = nullptr;
    _APiMsg m(610);
    return intAnswer(m);
}
