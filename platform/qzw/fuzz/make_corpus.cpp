// Writes the seed corpus of the decoder: one file per message shape, each the
// wire bytes of a sound message; with a second directory also the seeds of
// the client's event delivery (every event kind, the action message, alerts
// and help requests). Run again when the wire form changes:
//   qzw_make_corpus platform/qzw/fuzz/corpus platform/qzw/fuzz/client_corpus
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/apirecord_fixtures.h"
#include "qzwmsgchannel.h"

namespace {

// Encodes the message and writes the bytes as one file, replacing a file of the same name. The
// directory has to exist already, since fopen creates only the file; a path that cannot be opened
// is passed over and the run goes on.
void save(const std::string& dir, const char* name, _BaseMsg& m) {
    std::vector<char> w;
    m.encodeWire(w);
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(w.data(), 1, w.size(), f);
    fclose(f);
}

// The parameters of each event kind, by letter: m map, b bindings, o object,
// O objects, s symbol, S symbols, u submap, U submaps, v verify list, i id
// list, n int, l long.
const char* const kKinds[41] = {"",    "n",   "m",    "mb",   "ml",   "mb",     "mb",     "mob", "mob",
                                "mubb", "msbb", "muoobb", "msoobb", "mv", "mS", "mO", "mU", "mS",
                                "mO",  "mU",  "ms",   "mO",   "mO",   "mS",     "mS",     "mS",  "mO",
                                "mO",  "mO",  "msu",  "mu",   "mu",   "musss",  "mO",     "mO",  "mo",
                                "mmi", "mi",  "mu",   "msn",  "mu"};

// Builds one set of records on the stack and reuses it for every message. The map and the bindings
// stay the caller's: several records here point at the same bindings and none of them frees them.
void clientSeeds(const std::string& dir, QZwMapInfo* map, QZwFieldBindList* binds) {
    char label[] = "router", type[] = "Network:IP Network", app[] = "IP Map";
    // One object with bindings and one with a null pointer, so a list of both carries each form.
    QZwObjectInfo objs[2] = {{42, 3, 2, 5, 6, 1, binds}, {43, 0, 0, 1, 1, 0, nullptr}};
    QZwObjectList objects{2, objs};
    // Zeroed first, so members not set below, such as the second symbol's label and type, go out
    // as null or 0.
    QZwSymbolInfo syms[2] = {};
    syms[0].symbol_id = 7;
    // A struct copy: the symbol's object shares the bindings pointer with objs[0].
    syms[0].object = objs[0];
    syms[0].symbol_label = label;
    syms[0].symbol_type = type;
    syms[0].symbol_variety = 1;
    syms[1].symbol_id = 8;
    syms[1].object = objs[1];
    syms[1].symbol_variety = 2;
    QZwSymbolList symbols{2, syms};
    QZwSubmapInfo subs[1] = {{1, label, 1, app, 0, 42, 2, 1, nullptr}};
    QZwSubmapList submaps{1, subs};
    QZwSymbolVerify sv[] = {{7, 1, 42, 0}};
    QZwSymbolVerifyList verify{1, sv};
    QZwObjectId ids[] = {42, 43};
    QZwObjectIdList idList{2, ids};
    // Kind 0 has an empty entry and is skipped; 40 is the last index of the 41-entry table. A new
    // kind needs the table and this bound changed together.
    for (int kind = 1; kind <= 40; ++kind) {
        _QZwMsg m(kind);
        // The letters give the parameters in wire order. Kind 9, "mubb", adds the map, the submap
        // and then the bindings twice. A letter without a case would add nothing, leaving the
        // message one parameter short.
        for (const char* p = kKinds[kind]; *p; ++p) switch (*p) {
            case 'm': m.setParameter(map); break;
            case 'b': m.setParameter(binds); break;
            case 'o': m.setParameter(&objs[0]); break;
            case 'O': m.setParameter(&objects); break;
            case 's': m.setParameter(&syms[0]); break;
            case 'S': m.setParameter(&symbols); break;
            case 'u': m.setParameter(&subs[0]); break;
            case 'U': m.setParameter(&submaps); break;
            case 'v': m.setParameter(&verify); break;
            case 'i': m.setParameter(&idList); break;
            case 'n': m.setParameter(1); break;
            // The L suffix selects the long overload; a bare small number, as for 'n', would be
            // sent as an int.
            case 'l': m.setParameter(1700000000L); break;
            }
        save(dir, ("event_" + std::to_string(kind)).c_str(), m);
    }
    {
        // A text vector has no count, so the null entry is what ends it.
        const char* words[] = {"-v", "x", nullptr};
        _QZwMsg m(10001);
        m.setParameter("Ping");
        m.setParameter("item");
        m.setParameter(&idList);
        m.setParameter(2);
        m.setParameter(words);
        m.setParameter(map);
        m.setParameter(3UL);
        save(dir, "action", m);
    }
    {
        _QZwMsg m(10002);
        m.setParameter(12UL);
        m.setParameter(99L);
        m.setParameter(app);
        m.setParameter("disk full");
        save(dir, "alert", m);
    }
    {
        _QZwMsg m(10003);
        m.setParameter(2UL);
        m.setParameter(99L);
        m.setParameter(app);
        m.setParameter("/usr/QZ/help/C/ipmap");
        m.setParameter("topic");
        save(dir, "help", m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The second directory is optional; without it only the decoder's seeds are written.
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s DIR [CLIENT_DIR]\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    // Includes an id with all 32 bits set, to carry the top of the range.
    QZwObjectId ids[] = {1, 2, 0xffffffffu, 7};
    QZwObjectIdList list{4, ids};
    char name1[] = "routers", desc1[] = "all routers", rule1[] = "isRouter";
    // The second definition has no description, so a null text also occurs inside a record.
    zrCollectionDefn defns[] = {{name1, desc1, rule1}, {name1, nullptr, rule1}};
    zrCollectionList coll{2, defns};
    zrCollectionChangeList change{name1, &list};
    // The null sits in the middle on purpose of the count: nameList says 3, so desc1 after it
    // still belongs to the list. In a text vector the same null would be the end.
    char* names[] = {name1, nullptr, desc1};
    zrCollectionNameList nameList{3, names};
    // Starts with a zero byte, so the token has to be carried by its length; handled as a C string
    // it would be empty.
    unsigned char token[] = {0, 1, 2, 3, 0xff, 's', 'e', 'c'};
    char pidText[] = "4242";

    { _APiMsg m(2400); m.setParameter(0); save(dir, "open", m); }
    { _APiMsg m(0); save(dir, "empty", m); }
    { _QZwMsg m(25); m.setParameter(7u); m.setParameter(-5L); m.setParameter(9UL); save(dir, "event_scalars", m); }
    {
        _APiMsg m(2402);
        m.setParameter("name");
        // Null and the empty text on the next line are separate cases. The cast is needed to
        // choose the text overload, as a bare nullptr would fit several pointer types.
        m.setParameter(static_cast<const char*>(nullptr));
        m.setParameter("");
        m.setParameter(1);
        save(dir, "texts", m);
    }
    {
        // The empty text in the middle is an entry; only the null ends the vector, which therefore
        // has three.
        const char* v[] = {"a", "", "ccc", nullptr};
        _APiMsg m(1);
        m.setParameter(v);
        m.setParameter(static_cast<const char* const*>(nullptr));
        save(dir, "text_vectors", m);
    }
    {
        ZRSNetMsg t{};
        t.type = token_kind;
        t.sec_data.token.token_length = sizeof token;
        t.sec_data.token.token_value = token;
        _APiMsg m(2307);
        m.setParameter(t);
        save(dir, "netmsg_token", m);
        ZRSNetMsg k{};
        k.type = message_kind;
        // Only the first three of the eight token bytes, 0, 1 and 2, are sent here, while the
        // message length of 5 counts the digits "4242" and their terminating zero.
        k.sec_data.message.token_length = 3;
        k.sec_data.message.token_value = token;
        k.sec_data.message.message_length = sizeof pidText;
        k.sec_data.message.message_value = pidText;
        _APiMsg m2(2310);
        m2.setParameter(k);
        save(dir, "netmsg_message", m2);
    }
    {
        _APiMsg m(2405);
        m.setParameter(0);
        m.setParameter(&list);
        m.setParameter(static_cast<const QZwObjectIdList*>(nullptr));
        save(dir, "id_lists", m);
    }
    {
        _APiMsg m(2407);
        m.setParameter(0);
        m.setParameter(&coll);
        // The definition without a description again, this time as a parameter of its own instead
        // of a list element.
        m.setParameter(&defns[1]);
        save(dir, "collections", m);
    }
    {
        _APiMsg m(2416);
        m.setParameter(0);
        m.setParameter(16);
        m.setParameter(&change);
        m.setParameter(&nameList);
        save(dir, "change_and_names", m);
    }

    // Map API records, one message per family, in the shapes requests,
    // replies and events carry them.
    using namespace qzwapitest;
    char mapName[] = "Default", label[] = "router", type[] = "Network:IP Network";
    char ping[] = "Ping", cmd[] = "ping $QZwSelection1", rule[] = "isNode && !isBridge";
    QZwMapInfo map{mapName, 2, 1700000000L, -1L, 1};
    // Placement 1 goes with coordinates, the union's first member. The other position, with
    // placement 2, sets pred_symbol in the same union instead.
    QZwSymbolPosition coords{1, {{10, -20, 30, 40}}};
    QZwSymbolPosition after{};
    after.placement = 2;
    after.un.pred_symbol = 77;
    // Owned by main and lent to the records below and to clientSeeds, so it is released only at
    // the very end.
    QZwFieldBindList* binds = richBindings();
    {
        _APiMsg m(70);
        QZwFieldValue name{0, qzwStringField, {0}, 0};
        // Set by assignment because the braces above can only fill the union's first member.
        name.un.string_val = label;
        QZwFieldBinding nameBinding{2, &name};
        // Three symbols for the different arms of the record: one placed by ids with a position,
        // one named by parent and by object name without a position, and one connection with two
        // endpoints.
        QZwSymbolCreateInfo s[3] = {};
        s[0].submap_name_style = QZwSubmapById;
        s[0].submap_un.submap_id = 1;
        s[0].object_name_style = QZwObjectById;
        s[0].obj_un.object_id = 42;
        s[0].label = label;
        s[0].status = 5;
        s[0].status_source = 1;
        s[0].symbol_type = type;
        s[0].symbol_variety = 1;
        s[0].sc_var_un.position = &coords;
        // Copied first and changed after, so whatever is not overwritten, such as the label and
        // status, stays equal to the first symbol's.
        s[1] = s[0];
        s[1].submap_name_style = QZwSubmapByParent;
        s[1].object_name_style = QZwObjectByName;
        s[1].obj_un.object_name = &nameBinding;
        s[1].sc_var_un.position = nullptr;
        s[2] = s[0];
        // Variety 2 uses the endpoints where variety 1 uses the position, so the copied position
        // pointer must not be read any more. One end is given by index and the other by id, to
        // cover both styles.
        s[2].symbol_variety = 2;
        s[2].symbol_type = nullptr;
        s[2].sc_var_un.endpoints.endpoint1_name_style = QZwEndpointByIndex;
        s[2].sc_var_un.endpoints.un_endpoint1.symbol_index = 0;
        s[2].sc_var_un.endpoints.endpoint2_name_style = QZwEndpointById;
        s[2].sc_var_un.endpoints.un_endpoint2.symbol_id = 9;
        QZwSymbolCreateList create{3, s};
        m.setParameter(&map);
        m.setParameter(&create);
        save(dir, "api_create_symbols", m);
        QZwErrorInfo errs[] = {{0, 101}, {108, 0}, {0, 103}};
        QZwErrorList answer{-1, 3, errs};
        _APiMsg r(70);
        r.setParameter(0);
        r.setParameter(&answer);
        save(dir, "api_error_list", r);
    }
    {
        char* desc[] = {label, type, nullptr};
        // A vector with nothing but its terminator: empty, yet not null. The action record below
        // passes null in its own vector's place, so both forms are written.
        char* none[] = {nullptr};
        QZwAppRegInfo app{mapName, nullptr, cmd, QZwProcessShared | QZwProcessRestart, desc, none, label, nullptr, binds};
        QZwActionRegInfo act{rule, 1, -1, cmd, QZwProcessShared, nullptr, label, nullptr};
        QZwMenuItemRegInfo item{label, ping, nullptr, 60};
        QZwToolPalRegInfo tool{-1, ping, QZwToolIconBitmap, nullptr, label, nullptr, type, QZwToolDragDrop, ping};
        _APiMsg m(1090);
        m.setParameter(0);
        m.setParameter(&app);
        m.setParameter(&act);
        m.setParameter(&item);
        m.setParameter(&tool);
        save(dir, "api_registration", m);
    }
    {
        QZwObjectInfo objs[2] = {{42, 3, 2, 5, 6, 1, binds}, {43, 0, 0, 1, 1, 0, nullptr}};
        QZwObjectList ol{2, objs};
        QZwObjectStatus st[] = {{42, 4, 0}, {0, 9, 0}};
        QZwObjectStatusList sl{2, st};
        _QZwMsg m(18);
        m.setParameter(&map);
        m.setParameter(&objs[0]);
        m.setParameter(&ol);
        m.setParameter(&sl);
        m.setParameter(binds);
        save(dir, "api_objects", m);
    }
    {
        char* apps[] = {ping, label};
        QZwSymbolInfo sym[2] = {};
        sym[0].symbol_id = 7;
        sym[0].submap_id = 1;
        sym[0].object = {42, 0, 1, 5, 5, 0, binds};
        sym[0].symbol_label = label;
        sym[0].symbol_status = 5;
        sym[0].status_source = 1;
        sym[0].symbol_type = type;
        sym[0].symbol_variety = 1;
        sym[0].var_un.position = after;
        sym[0].behavior = 1;
        sym[0].apps = {2, apps};
        // The copy keeps the id, texts and apps of the first symbol. The next lines drop the
        // bindings and switch to variety 2, whose var_un holds conninfo instead of a position; the
        // two have to change together.
        sym[1] = sym[0];
        sym[1].object.field_values = nullptr;
        sym[1].symbol_variety = 2;
        sym[1].var_un.conninfo = {7, 8, 1};
        QZwSymbolList list{2, sym};
        QZwSymbolId ids[] = {7, 8, 0xffffffffu};
        QZwSymbolIdList idl{3, ids};
        QZwSymbolStatus ss[] = {{7, 3, 0}};
        QZwSymbolStatusList ssl{1, ss};
        QZwSymbolVerify sv[] = {{7, 1, 42, 1}, {8, 1, 43, 0}};
        QZwSymbolVerifyList svl{2, sv};
        char* types[] = {type, label};
        QZwSymbolTypeList tl{2, types};
        _APiMsg m(310);
        m.setParameter(0);
        m.setParameter(&sym[0]);
        m.setParameter(&list);
        m.setParameter(&idl);
        m.setParameter(&coords);
        m.setParameter(&ssl);
        m.setParameter(&svl);
        m.setParameter(&tl);
        save(dir, "api_symbols", m);
    }
    {
        // The first submap leaves two texts null and the second fills them, so both forms occur in
        // the one list.
        QZwSubmapInfo sub[2] = {{1, mapName, 1, nullptr, 0, 0, 2, 1, nullptr}, {2, label, 2, ping, 3, 42, 7, 0, type}};
        QZwSubmapList sl{2, sub};
        QZwSubmapCreateInfo sc[] = {{42, 2, 0, label, 7, 1, 0, 0}, {0, 1, 5, nullptr, 0, 0, 0, 0}};
        QZwSubmapCreateList scl{2, sc};
        _APiMsg m(66);
        m.setParameter(&map);
        m.setParameter(&sub[1]);
        m.setParameter(&sl);
        m.setParameter(&scl);
        m.setParameter(static_cast<const QZwSubmapList*>(nullptr));
        save(dir, "api_submaps", m);
    }
    // Has to come before the release below, as the client seeds encode the same bindings.
    if (argc == 3) clientSeeds(argv[2], &map, binds);
    QZwDbFreeFieldBindList(binds);
    return 0;
}
