/*
 * Builds a fixed set of named sample entries and turns an entry into lines of text for a
 * constructor to read. sampleEntries picks the table, notification, binding and the slot to leave
 * invalid, and sample fills the row by walking the table's mask. constructorInput walks the same
 * mask, so both rely on resolve to give a slot the same type; a change to one walk has to be made
 * in the other.
 */
#include "entrysamples.h"

#include <cstdio>

namespace gtmtest {

namespace {

// Settles the types that depend on the class in force. Class 5 makes CLASS_SEMANTIC_1 an OID
// string but CLASS_SEMANTIC_2 a number; class 4 makes both strings.
dataType resolve(dataType t, long cls) {
    if (t == CLASS_SEMANTIC_1) return (cls == 0 || cls == 2 || cls == 4 || cls == 5) ? OID_STRING : SHORT_FIXED_DATA;
    if (t == CLASS_SEMANTIC_2) return (cls == 4 || cls == 6) ? OID_STRING : SHORT_FIXED_DATA;
    return t;
}

bool isString(dataType t) { return t == OCTET_STRING || t == DISPLAY_STRING || t == OID_STRING; }

// An invalidSlot beyond the mask's count leaves no slot out.
std::unique_ptr<Entry> sample(int table, int notif, int binding, unsigned int invalidSlot) {
    auto e = std::make_unique<Entry>();
    e->setTableId(static_cast<tableIds>(table));
    e->setNotifId(static_cast<gtmNotification>(notif));
    e->setNameBinding(static_cast<nameBinding7603Type>(binding));
    e->setApplVarId(4000u + static_cast<unsigned int>(table));
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    getMask(static_cast<tableIds>(table), count, index, mask);
    rowType& row = e->getRow();
    attributeBitmap valid = 0;
    long cls = binding;
    for (unsigned int i = 0; i < count; ++i) {
        if (i < index) cls = binding;
        dataType t = resolve(mask[i], cls);
        bool on = i != invalidSlot;
        if (t == CLASS_TYPE) {
            row.slot[i].num = binding;
            cls = binding;
        } else if (isString(t)) {
            // An invalid string slot gets no string at all, while an invalid number keeps its
            // value and only lacks its valid bit.
            if (!on) continue;
            std::string text = t == OID_STRING ? "1.3.6.1.4.1." + std::to_string(table) + "." + std::to_string(i)
                                               : "t" + std::to_string(table) + " slot " + std::to_string(i);
            row.slot[i].str = new OctetString(text.data(), static_cast<unsigned int>(text.size()));
        } else {
            // The number tells its slot: slot 4 holds 104, so swapped slots show up.
            row.slot[i].num = 100 + static_cast<long>(i);
        }
        if (on) valid |= 1u << i;
    }
    e->setValidAttributes(valid);
    return e;
}

}  // namespace

std::vector<Sample> sampleEntries() {
    std::vector<Sample> out;
    auto add = [&](int table, int notif, int binding, unsigned int invalid) {
        out.push_back({"table" + std::to_string(table) + "_notif" + std::to_string(notif) + "_binding" +
                           std::to_string(binding),
                       sample(table, notif, binding, invalid)});
    };
    add(1, 1, 0, 99);
    for (int table : {2, 7, 8, 9, 10, 11, 12, 13, 14}) add(table, 1, 0, 2);
    for (int b : {2, 3}) add(3, 3, b, 4);
    for (int b : {2, 3}) add(4, 1, b, 5);
    for (int b = 4; b <= 7; ++b) add(5, b == 7 ? 4 : 1, b, 7);
    for (int b = 4; b <= 7; ++b) add(6, 2, b, 9);
    // Table 9 was already added with binding 0; binding 5 keeps the two sample names distinct.
    add(9, 1, 5, 3);  // a member arc whose second end is a vertex
    return out;
}

std::string constructorInput(Entry& e) {
    std::string in;
    char buf[64];
    int table = e.getTableId();
    snprintf(buf, sizeof buf, "%d %d %x %u\n", table, static_cast<int>(e.getNotifId()), e.getValidAttributes(),
             e.getApplVarId());
    in += buf;
    // Only tables 3 to 6 get a line for the binding, right after the header line.
    if (table >= 3 && table <= 6) in += std::to_string(e.getNameBinding()) + "\n";
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    if (getMask(static_cast<tableIds>(table), count, index, mask) != 0) return in;
    rowType& row = e.getRow();
    long cls = e.getNameBinding();
    for (unsigned int i = 0; i < count; ++i) {
        // While i is below index the entry's own binding is put back, so a class slot's number
        // takes effect only beyond the index slots.
        if (i < index) cls = e.getNameBinding();
        dataType t = resolve(mask[i], cls);
        bool on = (e.getValidAttributes() >> i) & 1u;
        if (t == CLASS_TYPE) {
            in += std::to_string(row.slot[i].num) + "\n";
            cls = row.slot[i].num;
        } else if (!on) {
            // Tested after the class slot, whose number is written even when invalid, and before
            // the string branch, since an invalid slot may have no string to read.
            continue;
        } else if (isString(t)) {
            in += std::string(row.slot[i].str->getStrPtr(), row.slot[i].str->getLen()) + "\n";
        } else {
            in += std::to_string(row.slot[i].num) + "\n";
        }
    }
    return in;
}

}  // namespace gtmtest
