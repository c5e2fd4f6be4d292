// The bytes JQZwServer reads from and writes to Java clients: framing,
// replies, token readers and record texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framer.h"
#include "records.h"

namespace {

using namespace jqzw;

// The length word goes out in network byte order, and len is given apart from the text, so a case
// can announce more than it sends. framed("0 2", 12) announces twelve bytes and carries three,
// which leaves the request unfinished.
std::string framed(const std::string& text, uint32_t len) {
    uint32_t be = htonl(len);
    return std::string(reinterpret_cast<const char*>(&be), 4) + text;
}

// What a connection's reads make, one letter a unit: N name, R request,
// X refused; "" while nothing is whole.
std::string unitsOf(const std::vector<std::string>& reads, std::vector<std::string>* texts = nullptr) {
    // One framer serves all the reads, so bytes left over from one read can complete a unit in a
    // later one.
    InputFramer in;
    std::string got;
    for (const std::string& r : reads) {
        in.add(r.data(), r.size());
        for (;;) {
            // A read may hold several units, so next() is called until it reports None. Stopping
            // after one would credit the second unit to a later read.
            InputFramer::Unit u = in.next();
            if (u.kind == InputFramer::Kind::None) break;
            got += u.kind == InputFramer::Kind::Name ? 'N' : u.kind == InputFramer::Kind::Request ? 'R' : 'X';
            if (texts) texts->push_back(u.text);
            // A refusal ends the run before the dot is added and before further reads are handed
            // over, which is why refused cases end in X.
            if (u.kind == InputFramer::Kind::Refused) return got;
        }
        // The dot shows which read completed a unit: "NR." means that one read made both, "N.R."
        // that the request needed the second read.
        got += '.';
    }
    return got;
}

TEST(JqzwFraming, TheFirstUnitIsTheNameAndEveryLaterOneARequest) {
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        const char* units;   // after each read a dot
    };
    // 25000 bytes is the longest request accepted; the cases below test this length and the next
    // one up.
    const std::string big(25000, 'x');
    // Built from a count and a character, because a std::string made from the plain literal "\0"
    // would be empty. The explicit lengths in the table keep embedded NULs for the same reason.
    const std::string nul(1, '\0');
    // The length word is big-endian, so a prefix of it can already prove it too large. A first
    // byte of 1 means at least 16777216, a second byte of 1 at least 65536, and a third byte of
    // 0x62 at least 98 * 256 = 25088, all above 25000. In the case of a byte a read, the first NUL
    // is the empty name, and the next three with "\x04" make the length 4.
    const Case cases[] = {
        {"a name ended by its NUL, then a request", {std::string("mapapp\0", 7) + framed("0 1 ", 4)}, "NR."},
        {"a name sent without its NUL, then a request", {"mapapp", framed("0 1 ", 4)}, "N.R."},
        {"a name's NUL in the next read is a request's first byte", {"mapapp", std::string("\0", 1)}, "N.."},
        {"a name of 255 bytes without a NUL", {std::string(255, 'n') + framed("0 1 ", 4)}, "NR."},
        {"a lone NUL: the empty name, at once", {nul}, "N."},
        {"the name, then a request a byte a read", {nul, nul, nul, nul, std::string("\x04", 1), "0 1 "}, "N.....R."},
        {"a length word still coming", {nul, std::string("\0\0", 2)}, "N.."},
        {"half a request", {nul + framed("0 2", 12)}, "N."},
        {"the longest request", {nul + framed(big, 25000)}, "NR."},
        {"one byte too long", {nul + framed("", 25001)}, "NX"},
        {"an empty request", {nul + framed("", 0)}, "NX"},
        {"a length word of 16 MiB, refused at its first byte", {nul, std::string("\x01", 1)}, "N.X"},
        {"a length word of 64 KiB, refused at its second byte", {nul, nul, std::string("\x01", 1)}, "N..X"},
        {"a length word past the limit by its third byte", {nul, nul, nul, std::string("\x62", 1)}, "N...X"},
        {"nothing is taken after a refusal", {nul + framed("", 0), framed("0 1 ", 4)}, "NX"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.units, unitsOf(c.reads)) << c.what;

    std::vector<std::string> texts;
    // One read gives three units. The texts come without their framing: the name has lost its NUL
    // and the requests their length words.
    EXPECT_EQ("NRR.", unitsOf({std::string("mapapp\0", 7) + framed("0 1 ", 4) + framed("0 2 x", 5)}, &texts));
    EXPECT_EQ((std::vector<std::string>{"mapapp", "0 1 ", "0 2 x"}), texts);
    // unitsOf appends to the vector it is given, so the earlier texts have to go first.
    texts.clear();
    EXPECT_EQ("N.", unitsOf({nul}, &texts));
    // The empty name still counts as a unit and delivers an empty text, so the next bytes are read
    // as a length word and not as a name.
    EXPECT_EQ((std::vector<std::string>{""}), texts);
}

TEST(JqzwFraming, NamesThatMayBeLookedUp) {
    struct Case {
        const char* name;
        bool ok;
    };
    // An empty name, the two directory names "." and "..", and names with a slash are turned down.
    // "..." passes, so dots alone are not what decides.
    const Case cases[] = {{"Builder", true}, {"", false}, {".", false}, {"..", false},
                          {"../../etc/passwd", false}, {"a/b", false}, {"...", true}};
    for (const Case& c : cases) EXPECT_EQ(c.ok, plainAppName(c.name)) << c.name;
}

TEST(JqzwReplies, AreTenCharactersAndTexts) {
    // A number is set right-aligned in ten columns, with its sign next to the digits.
    EXPECT_EQ("         7", intReply(7));
    EXPECT_EQ("        -1", intReply(-1));
    // A text follows its own length, which is written in the same ten columns: "abc" gives nine
    // blanks, 3, then abc. An empty text is just the length 0.
    EXPECT_EQ("         3abc", textReply("abc"));
    EXPECT_EQ("         0", textReply(""));
}

TEST(JqzwTokens, ReadAsTheirSeparatorsSay) {
    struct Case {
        std::string token;
        int want;
    };
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // "12abc" gives 12 and "x" gives 0. Numbers too large for an int stop at its limits. The
    // lowest int is written as a subtraction because 2147483648 itself does not fit an int.
    const Case cases[] = {{"true", 1}, {"false", 0}, {"12abc", 12}, {"  -7", -7}, {"", 0}, {"x", 0},
                          {"99999999999999999999", 2147483647}, {"-99999999999999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(c.want, tokenNumber(c.token)) << c.token;
    // The same tokens as fields of one text, read where they stand.
    std::string fields;
    // Each token becomes a field closed by a bar, the empty one too. readInt must therefore move
    // past its whole field, including characters it did not use such as the abc of "12abc", or
    // each later value would be read from the wrong place.
    for (const Case& c : cases) fields += c.token + "|";
    fields += "true";
    Tokens each(fields);
    for (const Case& c : cases) EXPECT_EQ(c.want, each.readInt('|')) << c.token;
    EXPECT_EQ(1, each.readInt('|')) << "the last field, without its separator";
    EXPECT_TRUE(each.nothing());

    const std::string text = "1|two|3";
    Tokens t(text);
    // Numbers and strings are taken from one text by the same cursor, so the reads have to follow
    // the order of the fields.
    EXPECT_EQ(1, t.readInt('|'));
    EXPECT_EQ("two", t.readString('|'));
    EXPECT_EQ(3, t.readInt('|'));
    EXPECT_TRUE(t.nothing());
    EXPECT_EQ(0, t.readInt('|')) << "a read after the end gives 0";
    EXPECT_EQ("", t.readString('|'));
}

TEST(JqzwTokens, ScanUpToTakesAtLeastOneCharacter) {
    const std::string text = "map:12:body of it";
    Scan s(text);
    // upTo stops in front of the separator and leaves it there. The lit call that follows has to
    // take it, otherwise the next upTo would meet a stop at once and fail.
    EXPECT_EQ("map", s.upTo(':'));
    EXPECT_TRUE(s.lit(':'));
    EXPECT_EQ("12", s.upTo(':'));
    EXPECT_TRUE(s.lit(':'));
    EXPECT_EQ("body of it", s.line()) << "up to the end where no stop comes";
    EXPECT_TRUE(s.ok());
    // The failed match also clears ok(), so a caller can make several reads and check once at the
    // end.
    EXPECT_EQ("", s.line()) << "nothing left is no match";
    EXPECT_FALSE(s.ok());
    const std::string empty = ":x";
    Scan e(empty);
    EXPECT_EQ("", e.upTo(':'));
    EXPECT_FALSE(e.ok()) << "a stop at once is no match";
    EXPECT_EQ(0, e.dec()) << "once failed, the following give nothing";
}

TEST(JqzwTokens, RequestTextSplitsIntoCodeAndArguments) {
    struct Case {
        std::string text;
        int code;
        std::string args;
    };
    // The code is the second number of the text, and the arguments begin after the one blank
    // behind it. Blanks inside the arguments are kept, as in "a  b", and a newline ends them. Text
    // of another form gives code 0 and no arguments.
    const Case cases[] = {{"0 2035 ipHostname", 2035, "ipHostname"},
                          {"0 230 ", 230, ""},
                          {"0 1", 1, ""},
                          {"0 5555 7\nignored", 5555, "7"},
                          {"garbage", 0, ""},
                          {"0 2240 5 6 a  b", 2240, "5 6 a  b"}};
    for (const Case& c : cases) {
        RequestText r = splitRequest(c.text);
        EXPECT_EQ(c.code, r.code) << c.text;
        EXPECT_EQ(c.args, r.args) << c.text;
    }
}

TEST(JqzwRecords, MapInformationReadAndWritten) {
    // The word "null" stands for a missing record and is read as a null pointer, so callers have
    // to test the result before using it.
    EXPECT_EQ(nullptr, readMapInfo("null"));
    QZwMapInfo* m = readMapInfo("mymap 3 0 0 1");
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("mymap", m->map_name);
    EXPECT_EQ(3, m->permissions);
    EXPECT_EQ(1u, m->root_submap_id);
    EXPECT_EQ("mymap 3 0 0 1", mapInfoText(*m));
    // The record belongs to the caller, who gives it back with QZwFreeMapInfo.
    QZwFreeMapInfo(m);
    m = readMapInfo("my map 2 5 6 7");
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("my", m->map_name) << "a map name ends at its first blank";
    QZwFreeMapInfo(m);
}

TEST(JqzwRecords, PositionSharesXWithThePredecessor) {
    const std::string text = "1|5|6|7|8|9";
    Tokens t(text);
    QZwSymbolPosition p = readPosition(t);
    EXPECT_EQ(1, p.placement);
    // The tokens come as placement, predecessor, y, width, height and x. The predecessor 5 and the
    // x 9 share storage, so the later one wins.
    EXPECT_EQ(9, p.un.coords.x);
    EXPECT_EQ(6, p.un.coords.y);
    EXPECT_EQ(7, p.un.coords.width);
    EXPECT_EQ(8, p.un.coords.height);
    // Writing reads the shared storage twice, so 9 appears both in second place and in last place,
    // and the 5 of the input is gone.
    EXPECT_EQ("1|9|6|7|8|9", positionText(p));
}

TEST(JqzwRecords, FieldValuesRead) {
    {
        // Input and output order the fields differently. The text read is type, list flag, value;
        // the text written is list flag, type, modified flag, value, with a closing bar. So
        // "3|0|hello" comes back as "0|3|0|hello|".
        const std::string text = "3|0|hello";
        Tokens t(text);
        QZwFieldValue* v = readFieldValue(t);
        EXPECT_EQ(0, v->is_list);
        EXPECT_EQ(3, v->field_type);
        EXPECT_STREQ("hello", v->un.string_val);
        EXPECT_EQ("0|3|0|hello|", fieldValueText(v));
        QZwDbFreeFieldValue(v);
    }
    {
        // For a list, the count stands between the list flag and the values: type 0, list flag 1,
        // then three numbers.
        const std::string text = "0|1|3|4|5|6";
        Tokens t(text);
        QZwFieldValue* v = readFieldValue(t);
        EXPECT_EQ(1, v->is_list);
        EXPECT_EQ(0, v->field_type);
        // The count is asserted before list[2] is touched, so a short list fails the test and is
        // not read past its end.
        ASSERT_EQ(3, v->un.list_val->count);
        EXPECT_EQ(6, v->un.list_val->list[2].un.int_val);
        EXPECT_EQ("1|0|0|3|4|5|6|", fieldValueText(v)) << "an integer list ends in its last number and one bar";
        QZwDbFreeFieldValue(v);
    }
    {
        const std::string text = "3|1|2|a|b";
        Tokens t(text);
        QZwFieldValue* v = readFieldValue(t);
        EXPECT_EQ("1|3|0|2|a|b||", fieldValueText(v)) << "a string list ends in its last string and two bars";
        // The reply form sends flag, type, modified flag and count as ten-column numbers, then all
        // the strings as one text. Each string is closed by a bar, so "a|b|" is announced with
        // length 4.
        EXPECT_EQ(intReply(1) + intReply(3) + intReply(0) + intReply(2) + textReply("a|b|"), fieldValueReply(v));
        QZwDbFreeFieldValue(v);
    }
    // A null value is allowed and gives an empty text in both forms.
    EXPECT_EQ("", fieldValueText(nullptr));
    EXPECT_EQ("", fieldValueReply(nullptr));
}

TEST(JqzwRecords, ModifiedAndListFlagsOtherThanZeroOrOneAreZero) {
    QZwFieldValue v{};
    v.is_list = 0;
    v.field_type = qzwIntField;
    v.un.int_val = 4;
    v.modified = 7;
    // fieldValueText changes the value it is given: the 7 in modified is written out as 0 and also
    // stored back as 0.
    EXPECT_EQ("0|1|0|4|", fieldValueText(&v));
    EXPECT_EQ(0, v.modified) << "and kept so";
}

TEST(JqzwRecords, StatusListsReadInTheirOwnOrders) {
    // A count, then three tokens for each entry. An object status takes them as id, status and one
    // more; a symbol status as error, status and symbol id. The same 10 is therefore an object id
    // in one list and an error in the other.
    const std::string text = "2|10|1|0|11|2|0";
    {
        Tokens t(text);
        QZwObjectStatusList* l = readObjectStatusList(t);
        ASSERT_EQ(2, l->count);
        EXPECT_EQ(10u, l->objects[0].object_id);
        EXPECT_EQ(1, l->objects[0].status);
        EXPECT_EQ(11u, l->objects[1].object_id);
        EXPECT_EQ(2, l->objects[1].status);
        QZwFreeObjectStatusList(l);
    }
    {
        Tokens t(text);
        QZwSymbolStatusList* l = readSymbolStatusList(t);
        ASSERT_EQ(2, l->count);
        EXPECT_EQ(10, l->symbols[0].error);
        EXPECT_EQ(1, l->symbols[0].status);
        EXPECT_EQ(0u, l->symbols[0].symbol_id);
        EXPECT_EQ(11, l->symbols[1].error);
        QZwFreeSymbolStatusList(l);
    }
}

TEST(JqzwRecords, CountsNeverReachBeyondTheText) {
    struct Case {
        const char* what;
        std::string text;
        int most;
    };
    // The count comes from the client, so the reader limits it by what the text can hold. The
    // reader still returns a list for a negative count, and that list must be fit to free.
    const Case cases[] = {{"a huge id count", "2147483647|1|2", 4},
                          {"a negative count", "-5|1|2", 0},
                          {"a count the text holds", "3|1|2|3", 3}};
    for (const Case& c : cases) {
        Tokens t(c.text);
        QZwObjectIdList* l = readObjectIdList(t);
        ASSERT_NE(nullptr, l);
        EXPECT_LE(l->count, c.most) << c.what;
        QZwDbFreeObjectIdList(l);
    }
    // Both the outer count and the count of the list inside the first binding say 1000000 in a
    // text of 22 characters. The outer one may come out as 23 at most.
    const std::string nested = "1000000|1|0|1|1000000|";
    Tokens t(nested);
    QZwFieldBindList* b = readFieldBindList(t);
    ASSERT_NE(nullptr, b);
    EXPECT_LE(b->count, int(nested.size()) + 1);
    QZwDbFreeFieldBindList(b);
}

TEST(JqzwRecords, SymbolCreationKeepsWhatItsUnionsSay) {
    // Two records: an icon named by a binding, and a connection by id.
    const std::string text =
        "2|1|1|7|2|10|0|3|0|router-1|R1|1|1|Cisco:Router|1|1|5|6|7|8|9|0|0|0|0|0|a note|0|0|"
        "1|1|0|1|33|0|0|0|0|L|2|2|Conn:Generic|2|0|0|0|0|0|0|1|11|1|12|0||0|0";
    Tokens t(text);
    // Every record carries the tokens of both kinds of symbol, and the variety after the symbol
    // type decides which the union keeps. The icon has variety 1, six position tokens and four
    // zeros for the endpoints. The connection has variety 2, six zeros for the position, then
    // 1|11|1|12 for its endpoints.
    QZwSymbolCreateList* l = readSymbolCreateList(t);
    ASSERT_EQ(2, l->count);
    const QZwSymbolCreateInfo& icon = l->symbols[0];
    EXPECT_EQ(7u, icon.submap_un.parent_id) << "the union keeps the second of its two tokens";
    // The style is asserted first because obj_un holds a pointer only when the object is given by
    // name; for the connection the same union holds the id 33.
    ASSERT_EQ(QZwObjectByName, icon.object_name_style);
    EXPECT_STREQ("router-1", icon.obj_un.object_name->field_val->un.string_val);
    EXPECT_STREQ("Cisco:Router", icon.symbol_type);
    ASSERT_NE(nullptr, icon.sc_var_un.position);
    EXPECT_EQ(9, icon.sc_var_un.position->un.coords.x);
    EXPECT_STREQ("a note", icon.object_comments);
    const QZwSymbolCreateInfo& conn = l->symbols[1];
    EXPECT_EQ(33u, conn.obj_un.object_id);
    EXPECT_EQ(2, conn.symbol_variety);
    EXPECT_EQ(11u, conn.sc_var_un.endpoints.un_endpoint1.symbol_id);
    EXPECT_EQ(12u, conn.sc_var_un.endpoints.un_endpoint2.symbol_id);
    QZwFreeSymbolCreateList(l);
}

TEST(JqzwRecords, LongTextsAreKeptWhole) {
    const std::string label(400, 'L');
    // After the symbol type come variety 1 and eleven zeros: six for the position, four for the
    // endpoints and one in front of the comments. One zero too few would shift the comments into
    // another field.
    const std::string text = "1|1|1|1|1|5|0|0|0|0|" + label + "|1|1|" + std::string(300, 'T') + "|1|0|0|0|0|0|0|0|0|0|0|0|" +
                             std::string(200, 'C') + "|0|0";
    Tokens t(text);
    QZwSymbolCreateList* l = readSymbolCreateList(t);
    ASSERT_EQ(1, l->count);
    EXPECT_EQ(400u, std::strlen(l->symbols[0].label));
    EXPECT_EQ(300u, std::strlen(l->symbols[0].symbol_type));
    EXPECT_EQ(200u, std::strlen(l->symbols[0].object_comments));
    QZwFreeSymbolCreateList(l);
}

TEST(JqzwRecords, FieldListsComeInChunks) {
    std::vector<QZwFieldInfo> fields(40);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back(std::string(30, char('a' + i % 26)));
    // The names are pointed at only after all of them are in the vector, since a further push_back
    // could move the strings and leave the pointers dangling.
    for (int i = 0; i < 40; ++i) fields[i] = QZwFieldInfo{QZwFieldId(i + 1), &names[i][0], 3, 0};
    QZwFieldList l{40, fields.data()};
    std::vector<std::string> chunks = fieldListChunks(l);
    ASSERT_GT(chunks.size(), 1u);
    EXPECT_EQ(0u, chunks[0].find("40| 1| 3| 0| "));
    for (size_t i = 1; i < chunks.size(); ++i) EXPECT_EQ('|', chunks[i][0]) << "only the first has the count";
    // An entry here has at most 42 characters: twelve of numbers, bars and blanks, and thirty of
    // name. The margin of 60 lets a chunk run past 921 by one such entry, but not by two.
    for (const std::string& c : chunks) EXPECT_LT(c.size(), 921u + 60u);

    QZwFieldList one{2, fields.data()};
    chunks = fieldListChunks(one);
    ASSERT_EQ(1u, chunks.size());
    // A list that fits one chunk has no closing bar; bars stand only between fields.
    EXPECT_EQ("2| 1| 3| 0| " + names[0] + "| 2| 3| 0| " + names[1], chunks[0]);
}

// The status a symbol shows ends its text, after its applications however
// many, whatever its source: a client reading a list takes each symbol's
// applications by their count and then its status, and the next symbol
// begins after it.
TEST(JqzwRecords, SymbolTextsEndWithTheStatusTheSymbolShows) {
    char app1[] = "XX Map", app2[] = "JQZwServer";
    char* apps[] = {app1, app2};
    char label[] = "host07", type[] = "Computer:Workstation";
    struct Case {
        const char* what;
        int source, objectStatus, symbolStatus, appCount;
        std::string tail;
    };
    // Each tail reads as three zero fields, the application count, that many names, then the
    // status. The status expected is symbolStatus for each source: the compound case has object
    // status 0 and symbol status 3, and ends in 3.
    const Case cases[] = {
        {"its own source, no application", 3, 1, 4, 0, "|0|0|0|0|4"},
        {"its own source, two applications", 3, 1, 2, 2, "|0|0|0|2|XX Map|JQZwServer|2"},
        {"from its object", 1, 4, 4, 1, "|0|0|0|1|XX Map|4"},
        {"compound", 2, 0, 3, 0, "|0|0|0|0|3"},
    };
    for (const Case& c : cases) {
        QZwSymbolInfo s{};
        s.symbol_id = 12;
        s.submap_id = 4;
        s.object.object_id = 13;
        s.object.object_status = c.objectStatus;
        s.symbol_label = label;
        s.symbol_type = type;
        s.status_source = c.source;
        s.symbol_status = c.symbolStatus;
        s.apps.count = c.appCount;
        // The array holds two names in each case; apps.count alone says how many are written.
        s.apps.names = apps;
        const std::string text = symbolInfoText(s);
        EXPECT_EQ(0u, text.find("12|4|13|0|0|" + std::to_string(c.objectStatus) + "|0|0|host07|" +
                                std::to_string(c.source) + "|"))
            << c.what << ": " << text;
        // Without this check, a text shorter than the tail would make the unsigned subtraction
        // below wrap, and substr would throw.
        ASSERT_GE(text.size(), c.tail.size()) << c.what;
        EXPECT_EQ(c.tail, text.substr(text.size() - c.tail.size())) << c.what << ": " << text;
    }
    QZwSymbolInfo two[2] = {};
    // Symbol 20 gets status 2 and one application, symbol 21 status 4 and none, so the list shows
    // an entry with names followed by one without.
    for (int i = 0; i < 2; ++i) {
        two[i].symbol_id = QZwSymbolId(20 + i);
        two[i].status_source = 3;
        two[i].symbol_status = 2 + 2 * i;
        two[i].apps.count = 1 - i;
        two[i].apps.names = apps;
    }
    QZwSymbolList l{2, two};
    const std::string list = symbolListText(&l);
    EXPECT_EQ("2|", list.substr(0, 2));
    // The match covers the seam between two symbols: one application, its name, status 2, then the
    // id 21 of the next symbol.
    EXPECT_NE(std::string::npos, list.find("|1|XX Map|2|21|")) << list;
    EXPECT_EQ("|0|4|", list.substr(list.size() - 5)) << list;
}

TEST(JqzwRecords, ListTextsOfEventLines) {
    QZwObjectId ids[] = {4, 5};
    QZwObjectIdList l{2, ids};
    // The event form puts a comma after the count and after each id, the last one too. The reply
    // form below sends the count as a number of its own and only the ids as text.
    EXPECT_EQ("2,4,5,", objectIdListText(&l));
    EXPECT_EQ(intReply(2) + textReply("4,5,"), objectIdListReply(&l));
    QZwSubmapInfo s{};
    s.submap_id = 3;
    s.submap_policy = 1;
    QZwSubmapList sl{1, &s};
    // Only the id 3 and the policy 1 are set, so they can be picked out among the zeros and the
    // blank texts of a zeroed record.
    EXPECT_EQ("1, |  | 0| 0| 0| 3|  | 1| 0||", submapListText(&sl));
}

}  // namespace
