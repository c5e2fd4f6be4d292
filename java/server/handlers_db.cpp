// Requests on the object database: field definitions, enumerations, field
// values, object lookups, and creating and deleting objects and fields.
#include <cstdlib>

#include "records.h"
#include "server.h"

namespace jqzw {

namespace {

// Answers 1 and the text, or a lone 0 when there is no string; an empty string still counts as
// present. It takes over s and releases it with free(), so a caller must pass a heap string and
// not touch it afterwards.
void presence(Request& r, char* s) {
    if (s) {
        r.sendInt(1);
        r.sendText(s);
        std::free(s);
    } else {
        r.sendInt(0);
    }
}

// A result that failed is first told in the log with the error's text.
void resultOrLog(Request& r, int rc, const char* what) {
    // Only -1 is logged. Every result, -1 included, goes to the client unchanged.
    if (rc == -1) qzdLog("%s failed with %s", what, QZwErrorMsg(QZwError()));
    r.sendInt(rc);
}

// For calls whose client wants the error code itself: 0 stays 0, and any other result becomes the
// negated library error, so error 5 is answered as -5.
void zeroOrMinusError(Request& r, int rc, const char* what) {
    if (rc == 0) {
        r.sendInt(0);
        return;
    }
    // Read once, so the log and the reply tell the same error.
    const int err = QZwError();
    qzdLog("%s failed with %s", what, QZwErrorMsg(err));
    r.sendInt(-err);
}

// Takes over the list and frees it once its reply is built. The reply text is appended to r.out as
// it stands, while a missing list is a lone 0.
void bindListOrZero(Request& r, QZwFieldBindList* l) {
    if (!l) {
        r.sendInt(0);
        return;
    }
    r.out += fieldBindListReply(l);
    QZwDbFreeFieldBindList(l);
}

// The object list reply; withErrorRule: an empty list while an error is
// pending answers minus that error first.
void objectListReply(Request& r, QZwObjectIdList* l, bool withErrorRule) {
    // The caller's query has already run as the argument l, so this is the error as that query
    // left it. It is read before anything else here can call the library.
    const int err = QZwError();
    if (!l) {
        r.sendInt(0);
        return;
    }
    // With the rule, an empty list and error 7 answer -7 and then 0; without it the same case
    // answers 1 and then 0. A list that has objects answers 1 whatever the error is.
    if (withErrorRule && l->count == 0 && err > 0)
        r.sendInt(-err);
    else
        r.sendInt(1);
    if (l->count < 1)
        r.sendInt(0);
    else
        r.out += objectIdListReply(l);
    // The list belongs to this function from the call on; callers free only the binding they
    // searched with.
    QZwDbFreeObjectIdList(l);
}

struct Two {
    int a, b;
};
// The numbers are taken one statement at a time because each dec() moves the Scan on: "12 7" gives
// a = 12 and b = 7.
Two twoInts(const std::string& args) {
    Scan s(args);
    Two t{};
    t.a = s.dec();
    t.b = s.dec();
    return t;
}

struct IntText {
    int a;
    std::string s;
};
// For requests of one id followed by free text, such as a field id and a name. The text comes
// last, so it needs no length or end mark of its own.
IntText intAndRest(const std::string& args) {
    Scan s(args);
    IntText it{};
    it.a = s.dec();
    s.blank();
    it.s = s.line();
    return it;
}

struct TwoText {
    int a, b;
    std::string s;
};
// As intAndRest, with two numbers ahead of the text: mostly an object id and a field id, but a
// type and flags when a field is created.
TwoText twoAndRest(const std::string& args) {
    Scan s(args);
    TwoText t{};
    t.a = s.dec();
    t.b = s.dec();
    s.blank();
    t.s = s.line();
    return t;
}

int firstInt(const std::string& args) {
    Scan s(args);
    return s.dec();
}

// Asks for one field's value on many objects in a single call. The text "|7|0|2|11|12" reads as
// field 7, an ignored 0, a count of 2 and the objects 11 and 12.
void fieldValuesByObjects(Request& r) {
    Tokens t(r.args);
    t.readString('|');   // the text begins with a bar
    const QZwFieldId fid = QZwFieldId(t.readInt('|'));
    t.readString('|');   // a number that is not used
    // The count comes from the client and sizes the allocation below, so it passes through
    // boundedCount with the tokens before it is used.
    const int n = boundedCount(t.readInt('|'), t);
    QZwObjectIdList ids{};
    ids.count = n;
    // A count of 0 allocates nothing and the query is still made with an empty list. If calloc
    // fails, the count is set to 0 so that the loop does not write through a null pointer.
    ids.object_ids = n ? static_cast<QZwObjectId*>(std::calloc(size_t(n), sizeof(QZwObjectId))) : nullptr;
    if (n && !ids.object_ids) ids.count = 0;
    for (int i = 0; i < ids.count; ++i) ids.object_ids[i] = QZwObjectId(t.readInt('|'));
    QZwObjectFieldList* l = QZwDbGetFieldValuesByObjects(&ids, fid);
    // The list itself is on the stack, so only its array is freed, and not with the library's list
    // function.
    std::free(ids.object_ids);
    // No list at all answers as an empty one.
    if (!l) {
        r.sendInt(0);
        return;
    }
    r.sendInt(l->count);
    for (int i = 0; i < l->count && l->objects; ++i) {
        const QZwObjectField& e = l->objects[i];
        // The sign tells the reader whether a value follows: object 11 with a value is sent as 11
        // and then the value, object 12 without one as -12 alone.
        r.sendInt(e.field_value ? long(e.object_id) : -long(e.object_id));
        if (e.field_value) r.out += fieldValueReply(e.field_value);
    }
    QZwDbFreeObjectFieldList(l);
}

// The number in the request is handed to the library as an unsigned mask. A long list leaves as
// several texts, one for each chunk, in the order fieldListChunks gives them.
void listFields(Request& r) {
    QZwFieldList* l = QZwDbListFields(unsigned(firstInt(r.args)));
    // No list at all answers as an empty one: the count alone.
    if (!l) {
        r.sendText("0");
        return;
    }
    for (const std::string& chunk : fieldListChunks(*l)) r.sendText(chunk);
    QZwDbFreeFieldList(l);
}

}  // namespace

// Fills the table from request code to handler. Entries that create, delete, set or unset
// something in the database carry true as their second member, and those that only look things up
// leave it out; a new request has to follow the same split. What the library returns or the
// readers build is freed in the handler or in the helper it is passed to.
void addDatabaseHandlers(std::map<int, HandlerEntry>& h) {
    h[2025] = {[](Request& r) {
        QZwFieldInfo* f = QZwDbGetFieldInfo(QZwFieldId(firstInt(r.args)));
        if (!f) return r.sendInt(0);
        r.sendInt(1);
        r.sendText(fieldInfoText(*f));
        QZwDbFreeFieldInfo(f);
    }};
    h[2030] = {listFields};
    // The whole argument text is the name, with no scanning, so blanks within it are kept.
    h[2035] = {[](Request& r) { r.sendInt(long(QZwDbFieldNameToFieldId(r.args.c_str()))); }};
    h[2040] = {[](Request& r) { presence(r, QZwDbFieldIdToFieldName(QZwFieldId(firstInt(r.args)))); }};
    h[2045] = {[](Request& r) {
        QZwEnumConstants* e = QZwDbGetEnumConstants(QZwFieldId(firstInt(r.args)));
        if (!e) return r.sendInt(0);
        r.sendInt(1);
        r.sendText(enumNamesText(*e));
        QZwDbFreeEnumConstants(e);
    }};
    h[2050] = {[](Request& r) {
        IntText a = intAndRest(r.args);
        r.sendInt(QZwDbGetEnumValue(QZwFieldId(a.a), a.s.c_str()));
    }};
    // The failure is logged before presence() is called, since presence() takes the string over
    // and says nothing about why it is missing.
    h[2055] = {[](Request& r) {
        Two a = twoInts(r.args);
        char* s = QZwDbGetEnumName(QZwFieldId(a.a), a.b);
        if (!s) qzdLog("get enum name failed with %s", QZwErrorMsg(QZwError()));
        presence(r, s);
    }};
    h[2060] = {[](Request& r) {
        Two a = twoInts(r.args);
        QZwFieldValue* v = QZwDbGetFieldValue(QZwObjectId(a.a), QZwFieldId(a.b));
        if (!v) return r.sendInt(0);
        r.sendInt(1);
        // The leading 1 tells the client that a value follows; the value's own reply is then
        // appended directly to the output.
        r.out += fieldValueReply(v);
        QZwDbFreeFieldValue(v);
    }};
    h[2070] = {[](Request& r) {
        Two a = twoInts(r.args);
        r.sendInt(QZwDbGetFieldIntegerValue(QZwObjectId(a.a), QZwFieldId(a.b)));
    }};
    h[2075] = {[](Request& r) {
        Two a = twoInts(r.args);
        r.sendInt(QZwDbGetFieldBooleanValue(QZwObjectId(a.a), QZwFieldId(a.b)));
    }};
    h[2080] = {[](Request& r) {
        Two a = twoInts(r.args);
        presence(r, QZwDbGetFieldStringValue(QZwObjectId(a.a), QZwFieldId(a.b)));
    }};
    h[2085] = {[](Request& r) {
        Two a = twoInts(r.args);
        r.sendInt(QZwDbGetFieldEnumByValue(QZwObjectId(a.a), QZwFieldId(a.b)));
    }};
    h[2090] = {[](Request& r) {
        Two a = twoInts(r.args);
        presence(r, QZwDbGetFieldEnumByName(QZwObjectId(a.a), QZwFieldId(a.b)));
    }};
    h[2095] = {[](Request& r) { bindListOrZero(r, QZwDbGetCapabilityFieldValues(QZwObjectId(firstInt(r.args)))); }};
    // The same handler serves both codes. The copy is made here, so 2095 must already be filled
    // in; before that, h[2095] would create and copy an empty entry.
    h[2100] = h[2095];
    h[2105] = {[](Request& r) { bindListOrZero(r, QZwDbGetFieldValues(QZwObjectId(firstInt(r.args)))); }};
    h[2110] = {[](Request& r) {
        IntText a = intAndRest(r.args);
        r.sendInt(long(QZwDbNameToObjectId(QZwFieldId(a.a), a.s.c_str())));
    }};
    // The binding is read from the request, used for the search and freed after the reply. An
    // empty result answers 1 and 0 even when an error is pending, unlike 2125.
    h[2120] = {[](Request& r) {
        Tokens t(r.args);
        QZwFieldBinding* b = readFieldBindingNew(t);
        objectListReply(r, QZwDbListObjectsByFieldValue(b), false);
        QZwDbFreeFieldBinding(b);
    }};
    // Searches by several bindings at once, and here an empty result with an error pending answers
    // minus that error, so the client can tell a failed search from one without matches.
    h[2125] = {[](Request& r) {
        Tokens t(r.args);
        QZwFieldBindList* l = readFieldBindList(t);
        objectListReply(r, QZwDbListObjectsByFieldValues(l), true);
        QZwDbFreeFieldBindList(l);
    }};
    h[2130] = {fieldValuesByObjects};
    h[2135] = {[](Request& r) { r.sendInt(QZwDbDeleteObject(QZwObjectId(firstInt(r.args)))); }, true};
    h[2150] = {[](Request& r) {
        Scan s(r.args);
        // Only one word is taken as the selection name, where 2195 uses the whole text. The
        // temporary string lives until the call has returned, so its c_str() stays valid for it.
        const QZwObjectId id = QZwDbSelectionNameToObjectId(s.word().c_str());
        r.sendInt(long(id));
    }};
    h[2155] = {[](Request& r) {
        char* s = QZwDbObjectIdToSelectionName(QZwObjectId(firstInt(r.args)));
        if (!s) qzdLog("QZwDbObjectIdToSelectionName() returned NULL %d", QZwError());
        presence(r, s);
    }};
    h[2160] = {[](Request& r) { r.sendInt(long(QZwDbHostnameToObjectId(r.args.c_str()))); }};
    h[2165] = {[](Request& r) { presence(r, QZwDbObjectIdToHostname(QZwObjectId(firstInt(r.args)))); }};
    // Tells only whether the search gave a list, not what is in it: a list with no objects also
    // answers 1.
    h[2190] = {[](Request& r) {
        Tokens t(r.args);
        QZwFieldBinding* b = readFieldBindingNew(t);
        QZwObjectIdList* l = QZwDbListObjectsByFieldValue(b);
        r.sendInt(l ? 1 : 0);
        QZwDbFreeObjectIdList(l);
        QZwDbFreeFieldBinding(b);
    }};
    h[2195] = {[](Request& r) { r.sendInt(long(QZwDbCreateObjectBySelectionName(r.args.c_str()))); }, true};
    h[2200] = {[](Request& r) { r.sendInt(long(QZwDbCreateObjectByHostname(r.args.c_str()))); }, true};
    // The field's type and flags come first and its name last, the reverse of the order in which
    // the library takes the name and the type.
    h[2205] = {[](Request& r) {
                   TwoText a = twoAndRest(r.args);
                   r.sendInt(long(QZwDbCreateField(a.s.c_str(), a.a, unsigned(a.b))));
               },
               true};
    h[2210] = {[](Request& r) { r.sendInt(QZwDbDeleteField(QZwFieldId(firstInt(r.args)))); }, true};
    // The text after the field id is split again by a second reader into the enum names. The
    // constants built from it are this handler's own and are freed once the library has answered.
    h[2215] = {[](Request& r) {
                   IntText a = intAndRest(r.args);
                   Tokens t(a.s);
                   QZwEnumConstants* e = readEnumNames(t);
                   r.sendInt(QZwDbSetEnumConstants(QZwFieldId(a.a), e));
                   QZwDbFreeEnumConstants(e);
               },
               true};
    // The same request form as 2215, but the names are added to the field's constants instead of
    // setting them.
    h[2220] = {[](Request& r) {
                   IntText a = intAndRest(r.args);
                   Tokens t(a.s);
                   QZwEnumConstants* e = readEnumNames(t);
                   r.sendInt(QZwDbAppendEnumConstants(QZwFieldId(a.a), e));
                   QZwDbFreeEnumConstants(e);
               },
               true};
    // The value is encoded in the text after the two ids, and readFieldValue builds it on the
    // heap, so it is freed here after the call.
    h[2225] = {[](Request& r) {
                   TwoText a = twoAndRest(r.args);
                   Tokens t(a.s);
                   QZwFieldValue* v = readFieldValue(t);
                   r.sendInt(QZwDbSetFieldValue(QZwObjectId(a.a), QZwFieldId(a.b), v));
                   QZwDbFreeFieldValue(v);
               },
               true};
    h[2230] = {[](Request& r) {
                   Scan s(r.args);
                   // Declarators in one declaration are evaluated from left to right, so the
                   // object, field and value are read in that order. Moved into the call's
                   // argument list, the three dec() calls would have no fixed order.
                   const int o = s.dec(), f = s.dec(), v = s.dec();
                   resultOrLog(r, QZwDbSetFieldIntegerValue(QZwObjectId(o), QZwFieldId(f), v),
                               "Set field integer value");
               },
               true};
    h[2235] = {[](Request& r) {
                   Scan s(r.args);
                   const int o = s.dec(), f = s.dec(), v = s.dec();
                   resultOrLog(r, QZwDbSetFieldBooleanValue(QZwObjectId(o), QZwFieldId(f), v),
                               "Set field boolean value");
               },
               true};
    h[2240] = {[](Request& r) {
                   TwoText a = twoAndRest(r.args);
                   resultOrLog(r, QZwDbSetFieldStringValue(QZwObjectId(a.a), QZwFieldId(a.b), a.s.c_str()),
                               "set field string value");
               },
               true};
    h[2245] = {[](Request& r) {
                   Scan s(r.args);
                   const int o = s.dec(), f = s.dec(), v = s.dec();
                   resultOrLog(r, QZwDbSetFieldEnumByValue(QZwObjectId(o), QZwFieldId(f), v),
                               "Set field enum by value");
               },
               true};
    h[2250] = {[](Request& r) {
                   TwoText a = twoAndRest(r.args);
                   resultOrLog(r, QZwDbSetFieldEnumByName(QZwObjectId(a.a), QZwFieldId(a.b), a.s.c_str()),
                               "Set field enum by name");
               },
               true};
    // A failure reaches the client as minus the library's error, not as the plain -1 of the field
    // setters above.
    h[2255] = {[](Request& r) {
                   IntText a = intAndRest(r.args);
                   zeroOrMinusError(r, QZwDbSetSelectionName(QZwObjectId(a.a), a.s.c_str()), "set selection name");
               },
               true};
    h[2260] = {[](Request& r) {
                   IntText a = intAndRest(r.args);
                   zeroOrMinusError(r, QZwDbSetHostname(QZwObjectId(a.a), a.s.c_str()), "set host name");
               },
               true};
    h[2265] = {[](Request& r) {
        IntText a = intAndRest(r.args);
        // The word null in the request stands for no proposed name and becomes a null pointer, so
        // a name spelled exactly like that cannot be proposed.
        presence(r, QZwDbGetUniqObjectName(QZwFieldId(a.a), a.s == "null" ? nullptr : a.s.c_str()));
    }};
    h[2270] = {[](Request& r) {
                   Two a = twoInts(r.args);
                   resultOrLog(r, QZwDbUnsetFieldValue(QZwObjectId(a.a), QZwFieldId(a.b)), "Unset field value");
               },
               true};
    // Unsets several fields of one object in a single call; the field ids follow the object id in
    // the text.
    h[2271] = {[](Request& r) {
                   IntText a = intAndRest(r.args);
                   Tokens t(a.s);
                   QZwFieldIdList* ids = readFieldIdList(t);
                   const int rc = QZwDbUnsetFieldValues(QZwObjectId(a.a), ids);
                   QZwDbFreeFieldIdList(ids);
                   // Success is 1 here, not 0, so zeroOrMinusError() does not fit. Any other
                   // result is logged and answered as minus the error, for example -4 for error 4.
                   if (rc == 1) return r.sendInt(1);
                   const int err = QZwError();
                   qzdLog("unset field values failed with %s", QZwErrorMsg(err));
                   r.sendInt(-err);
               },
               true};
}

}  // namespace jqzw
