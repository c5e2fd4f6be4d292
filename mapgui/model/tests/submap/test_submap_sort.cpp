// The sort keys of a row submap over the real object database's fields: five
// symbols whose objects have, lack or contradict the fields each order reads,
// laid out in key order with ties kept in the order of the placed list.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "SubmapModel.h"
#include "layout/RowSubmap.h"

using namespace submaptest;

namespace {

// Field values of the fixture objects; the test owns every block.
class Values {
public:
    // The value points into a copy held by this object, so it stays valid for as long as the
    // Values object does, whatever happens to the string passed in.
    QZwFieldValue* text(const char* s) {
        QZwFieldValue* v = value(qzwStringField);
        v->un.string_val = keep(s);
        return v;
    }
    // Used here for enumeration fields, where the number counts names from 0: with the names Zebra
    // and Acme, 1 reads back as Acme, 0 as Zebra, and 7 names nothing.
    QZwFieldValue* number(int n, int type) {
        QZwFieldValue* v = value(type);
        v->un.int_val = n;
        return v;
    }
    // Builds one list-valued field: the list flag is set and the union holds a list header instead
    // of a string. The header and its entries live in two containers, tied together by the raw
    // pointer set at the end.
    QZwFieldValue* texts(std::initializer_list<const char*> items) {
        QZwFieldValue* v = value(qzwStringField);
        v->is_list = 1;
        lists.emplace_back();
        QZwListFieldValue* l = &lists.back();
        entries.emplace_back();
        for (const char* s : items) {
            QZwListFieldEntry e{};
            e.un.string_val = keep(s);
            entries.back().push_back(e);
        }
        l->count = static_cast<int>(items.size());
        // The data pointer is taken after the loop because push_back can move the vector's buffer.
        // An empty list gets count 0 and a null pointer.
        l->list = entries.back().empty() ? nullptr : entries.back().data();
        v->un.list_val = l;
        return v;
    }
    // Ties field ids to values as an object's field list. The values are made by the calls in the
    // argument list and so exist before the body runs. As with the entries above, the address of
    // the bindings is taken once the vector has its final size.
    QZwFieldBindList* bind(std::initializer_list<std::pair<QZwFieldId, QZwFieldValue*>> fields) {
        bindings.emplace_back();
        for (const auto& f : fields) bindings.back().push_back(QZwFieldBinding{f.first, f.second});
        bindLists.emplace_back();
        bindLists.back().count = static_cast<int>(fields.size());
        bindLists.back().fields = bindings.back().data();
        return &bindLists.back();
    }

private:
    // A new element is value-initialized, so the list flag starts at 0 and texts() has to set it
    // itself.
    QZwFieldValue* value(int type) {
        values.emplace_back();
        values.back().field_type = type;
        return &values.back();
    }
    // A short string may keep its characters inside the std::string object, so the returned
    // pointer holds only while that object stays where it is. Appending to a deque leaves the
    // existing elements in place, where a growing vector would move them.
    char* keep(const char* s) {
        texts_.emplace_back(s);
        return &texts_.back()[0];
    }
    // These are deques because raw pointers run between their elements: bind lists point to
    // bindings, bindings to values, values to texts or list headers, and headers to entries.
    // Adding at the end of a deque keeps those addresses valid.
    std::deque<QZwFieldValue> values;
    std::deque<QZwListFieldValue> lists;
    std::deque<std::vector<QZwListFieldEntry>> entries;
    std::deque<std::vector<QZwFieldBinding>> bindings;
    std::deque<QZwFieldBindList> bindLists;
    std::deque<std::string> texts_;
};

class SubmapSort : public SubmapTest {};

TEST_F(SubmapSort, EveryOrderSortsByItsKeyAndKeepsTiesInPlace) {
    QZwFieldId ip = QZwDbCreateField("IP Address", qzwStringField, 0);
    QZwFieldId mask = QZwDbCreateField("IP Subnet Mask", qzwStringField, 0);
    QZwFieldId vendor = QZwDbCreateField("vendor", qzwEnumField, 0);
    QZwFieldId location = QZwDbCreateField("SNMP sysLocation", qzwStringField, 0);
    QZwFieldId phys = QZwDbCreateField("SNMP ifPhysAddr", qzwStringField, 0);
    QZwFieldId interfaces = QZwDbCreateField("TopM Interface List", qzwStringField, QZW_LIST_FIELD);
    for (QZwFieldId f : {ip, mask, vendor, location, phys, interfaces}) ASSERT_NE(f, 0u);
    ASSERT_TRUE(qztest::nameEnumValues(vendor, {"Zebra", "Acme"}));

    Values v;
    std::map<const MapObject*, QZwFieldBindList*> fields;
    std::map<const MapObject*, std::string> names;
    // The handlers capture the two maps by reference, so objects entered further down are found
    // too. An object without an entry gives a null field list.
    qzfake::onCall<QZwFieldBindList*, bool>("MapObject::fieldValues", [&](const void* o, bool) {
        auto it = fields.find(static_cast<const MapObject*>(o));
        return it != fields.end() ? it->second : nullptr;
    });
    // The returned pointer belongs to the string in the map node. Adding other names does not move
    // it, but assigning a new name to the same object could.
    qzfake::onCall<const char*, bool>("MapObject::selectionName", [&](const void* o, bool) {
        return names[static_cast<const MapObject*>(o)].c_str();
    });

    Submap* s = m.submap("rows", nullptr, layoutRow);
    // The sort key and the row layout are reached through the row class, so the cast also checks
    // that layoutRow produced such a submap.
    auto* row = dynamic_cast<BaseRowSubmap*>(s);
    ASSERT_NE(row, nullptr);
    struct Symbol {
        const char* label;
        const char* name;  // null: no object
        unsigned status;
        const char* type;
        QZwFieldBindList* values;
    } symbols[] = {
        {"delta", "Zed", statusCritical, "Net:Router",
         v.bind({{ip, v.text("10.1.2.3")}, {mask, v.text("255.255.255.128")}, {vendor, v.number(1, qzwEnumField)},
                 {location, v.text("b-lab")}, {phys, v.text("8.0.20.1.2.3")}})},
        {"Alpha", "alpha", statusUnknown, "Computer:Workstation",
         v.bind({{ip, v.text("9.200.1.1")}, {mask, v.text("255.0.0.0")}})},
        // The interface list wins over the address field.
        {"charlie", "Mid", statusNormal, "Net:Bridge",
         v.bind({{ip, v.text("1.1.1.1")},
                 {interfaces, v.texts({"le0 up  10.1.10.3 255.255.255.0 0.0.c.1.2.3", "le1 up 9.9.9.9"})},
                 {vendor, v.number(0, qzwEnumField)}, {location, v.text("")}})},
        // An empty interface list gives the empty key; a vendor past the
        // enumeration counts as none.
        {"bravo", "Mid", statusMarginal, "Net:Bridge",
         v.bind({{interfaces, v.texts({})}, {vendor, v.number(7, qzwEnumField)}, {location, v.text("a-lab")}})},
        {"echo", nullptr, statusNormal, nullptr, nullptr},
    };
    m.window(s);
    std::vector<IconSymbol*> placed;
    QZwObjectId id = 100;
    for (const Symbol& y : symbols) {
        MapObject* o = nullptr;
        if (y.name != nullptr) {
            o = m.object(++id);
            names[o] = y.name;
            fields[o] = y.values;
        }
        IconSymbol* icon = m.icon(s, o, y.status, true, 0, 0);
        // Record strings are released with free, so the replacements come from strdup and not from
        // new or a literal.
        free(icon->record_->label);
        icon->record_->label = strdup(y.label);
        icon->record_->symbolType = y.type != nullptr ? strdup(y.type) : nullptr;
        // The position in this vector, plus 1, is the number that the laidOut lists use.
        placed.push_back(icon);
    }

    struct Case {
        int order;
        std::vector<std::string> keys;  // of the symbols in placed order
        std::vector<int> laidOut;       // 1-based, in layout order
    } cases[] = {
        {sortByLabel, {"delta", "Alpha", "charlie", "bravo", "echo"}, {2, 4, 3, 1, 5}},
        {sortByName, {"Zed", "alpha", "Mid", "Mid", ""}, {5, 3, 4, 1, 2}},
        {sortByAddress, {"010.001.002.003", "009.200.001.001", "010.001.010.003", "", "000"}, {4, 5, 2, 1, 3}},
        // By the texts, not by severity.
        {sortByStatus, {"Critical", "Unknown", "Normal", "Marginal", "Normal"}, {1, 4, 3, 5, 2}},
        {sortByType, {"Net:Router", "Computer:Workstation", "Net:Bridge", "Net:Bridge", ""}, {5, 2, 3, 4, 1}},
        {sortByMask, {"255.255.255.128", "255.000.000.000", "255.255.255.000", "", "000"}, {4, 5, 2, 3, 1}},
        // A missing vendor or location is one blank, before every name.
        {sortByVendor, {"Acme", " ", "Zebra", " ", " "}, {2, 4, 5, 1, 3}},
        {sortByLocation, {"b-lab", " ", " ", "a-lab", " "}, {2, 3, 5, 4, 1}},
        {sortByPhysAddress, {"008.000.020.001.002.003", "000", "000.000.00c.001.002.003", "", "000"}, {4, 2, 5, 3, 1}},
        // An order no menu offers reads the labels.
        {42, {"delta", "Alpha", "charlie", "bravo", "echo"}, {2, 4, 3, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // In this row submap's record the field carries the sort order, which both sortKey and the
        // layout go by.
        s->record_->busLastX = c.order;
        std::vector<std::string> keys;
        for (IconSymbol* y : placed) {
            // The key comes back as an allocated string that the caller frees, even when it is
            // empty.
            char* key = row->sortKey(y);
            ASSERT_NE(key, nullptr);
            keys.push_back(key);
            free(key);
        }
        EXPECT_EQ(keys, c.keys);
        // The layout places them in key order, row after row.
        size_t before = qzfake::callsTo("IconSymbol::markRowPlaced").size();
        row->doRowLayout();
        std::vector<qzfake::Call> calls = qzfake::callsTo("IconSymbol::markRowPlaced");
        std::vector<int> laidOut;
        // The call log keeps growing over the cases, so reading starts at the count taken before
        // this layout. The receiver of each call is matched against the placed icons to get its
        // number.
        for (size_t i = before; i < calls.size(); ++i)
            for (size_t k = 0; k < placed.size(); ++k)
                if (calls[i].self == static_cast<const void*>(placed[k])) laidOut.push_back(static_cast<int>(k) + 1);
        // Names compare by character code, so Zed comes before alpha. The two icons named Mid tie
        // and stay in placed order, 3 before 4, after echo's empty name: 5, 3, 4, 1, 2.
        EXPECT_EQ(laidOut, c.laidOut);
        // The layout writes the fallback back: after order 42 the record holds sortByLabel. The
        // valid orders stay as they were set.
        EXPECT_EQ(s->record_->busLastX, c.order == 42 ? sortByLabel : c.order);
    }
}

}  // namespace
