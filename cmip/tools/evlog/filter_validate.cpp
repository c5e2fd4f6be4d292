// The validation of an event filter: known event attributes with values of
// their kinds, and the frequency pair (window, then events per window) in
// an "and" filter.
#include <cstring>
#include <utility>

#include "qzeclient.h"
#include "qzevlog.h"

// Walks a filter tree and, item by item, matches the attribute against the ids below and hands its
// value to the check for that attribute. The first failure is reported through ems_error, and that
// call's result travels back up the recursion; 0 means accepted. The frequency pair spans two
// items, so validate_filter, validate_filter_item and the two frequency checks pass flags to each
// other in file-level variables. One validation must therefore finish before another starts. An
// "and" list may be reordered in place while it is checked.
const QZcOIdType SOURCE_OBJECT_CLASS_ATTRIBUTE_ID[6] = {1, 2, 124, 360501, 1, 139};
const QZcOIdType SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID[6] = {1, 2, 124, 360501, 1, 140};
const QZcOIdType SNMP_TRAP_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 3, 1};
const QZcOIdType SNMP_SPECIFIC_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 0};
const QZcOIdType EVENT_TYPE_ATTRIBUTE_ID[6] = {1, 2, 124, 360501, 1, 40};
const QZcOIdType EVENT_TIME_ATTRIBUTE_ID[6] = {1, 2, 124, 360501, 1, 41};
const QZcOIdType LOGGED_TIME_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 3};
const QZcOIdType EVENT_WINDOW_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 1};
const QZcOIdType EVENTS_PER_WINDOW_ATTRIBUTE_ID[11] = {1, 3, 6, 1, 4, 1, 59413, 2, 2, 6, 2};

namespace {

// window_seen records that a window item was checked, and window_pending demands EVENTS_PER_WINDOW
// as the next element. per_window_first records that the count came before its window, and
// expect_window then demands the window next. in_list is set when the walk of an and/or list
// starts and cleared when one ends.
bool window_seen = false, window_pending = false, per_window_first = false, expect_window = false, in_list = false;

// Leaves in_list alone: the list walk calls this right after setting in_list, and a completed pair
// calls it while more elements may follow.
void clearFrequency() { window_seen = window_pending = per_window_first = expect_window = false; }

struct Text {
    int number;
    const char* text;
};
// The numbers have gaps (614 and 619), so entries are found by number and not by index. Each
// number passed to report needs an entry here, or its message text is null.
const Text kTexts[] = {
    {601, "Invalid filter tag specified in event filter.  (QZe 602)"},
    {602, "Invalid filter tag specified in event filter.  (QZe 602)"},
    {603, "Invalid null filter item specified in event filter.  (QZe 603)"},
    {604, "Invalid event attribute specified for equality test.  (QZe 604)"},
    {605, "Invalid attribute id tag specified in event filter.  (QZe 605)"},
    {606, "Invalid attribute specified for greater than or equal to test.  (QZe 606)"},
    {607, "Invalid attribute specified for less than or equal to test.  (QZe 607)"},
    {608, "Invalid attribute specified for presence test.  (QZe 608)"},
    {609, "Invalid filter item tag specified in event filter.  (QZe 609)"},
    {610, "Specified filter item tag is not supported.  (QZe 610)"},
    {611, "Invalid object class tag specified in event filter item.  (QZe 611)"},
    {612, "Invalid object class length specified in event filter item.  (QZe 612)"},
    {613, "Invalid object instance tag specified in event filter item.  (QZe 613)"},
    {615, "Invalid event time tag specified in event filter item.  (QZe 615)"},
    {616, "Invalid event type tag specified in event filter item.  (QZe 616)"},
    {617, "Invalid event type length specified in event filter item.  (QZe 617)"},
    {618, "Invalid SNMP trap tag specified in event filter item.  (QZe 618)"},
    {620, "Invalid window size tag specified in frequency filter item. (QZe 620)"},
    {621, "Invalid window size value specified in frequency filter item. (QZe 621)"},
    {622, "Invalid events per window tag specified in frequency filter item. (QZe 622)"},
    {623, "Invalid events per window value specified in frequency filter item. (QZe 623)"},
    {624, "Frequency filter attribute (EVENT_WINDOW or EVENTS_PER_WINDOW)\nmust be part of an QZc_FILTER_AND filter. "
          "(QZe 624)"},
    {625, "EVENT_WINDOW attribute in frequency filter is not associated with\nan EVENTS_PER_WINDOW attribute. (QZe 625)"},
    {626, "EVENTS_PER_WINDOW attribute in frequency filter is not associated\nwith an EVENT_WINDOW attribute. (QZe 626)"},
};

// The list walk stops on a non-zero result, so it depends on ems_error returning non-zero here.
int report(int number) { return ems_error(ems_state, 1, number, EMS_KIND_NONE, 0, validate_message_text(number)); }

// N is deduced from the array, so the 6-arc and 11-arc ids share this test. The length must match
// exactly before the bytes are compared; a longer id that merely starts with the same arcs is a
// different attribute. A null or non-global id matches nothing.
template <size_t N>
bool is(const QZcAttributeId* id, const QZcOIdType (&arcs)[N]) {
    return id && id->t == QZC_GLOBAL_FORM && id->u.globalForm.length == N && id->u.globalForm.id &&
           std::memcmp(id->u.globalForm.id, arcs, sizeof arcs) == 0;
}

// A presence test holds the attribute id itself, while the other kinds reach it through their
// attribute. Null means no id could be taken, which is() treats as no match, so such an item
// cannot complete a frequency pair.
const QZcAttributeId* idOf(const QZcFilterItem* item) {
    if (!item) return nullptr;
    if (item->t == QZC_FI_PRESENT) return item->u.present;
    if (item->t == QZC_FI_SUBSTRINGS) return nullptr;
    return item->u.attribute ? &item->u.attribute->attributeId : nullptr;
}

// Accepts an object id or a number. An object id with length 0 gets the length error, a number is
// accepted whatever its value, and any other form gets the tag error.
int twoForm(const QZcValue* v, int tag, int length) {
    if (!v || v->t != QZC_VAL_OS) return report(tag);
    if (v->u.os.t == QZC_OS_OBJECT) return v->u.os.u.object.length ? 0 : report(length);
    if (v->u.os.t == QZC_OS_NUMBER) return 0;
    return report(tag);
}

}  // namespace

extern "C" const char* validate_message_text(int number) {
    for (const Text& t : kTexts)
        if (t.number == number) return t.text;
    return nullptr;
}

extern "C" int check_class_value(const QZcValue* v) { return twoForm(v, 611, 612); }
extern "C" int check_event_type_value(const QZcValue* v) { return twoForm(v, 616, 617); }

// Four forms name an instance: a string, a record value, an IP network address or an internet
// system id. Other values, null included, give 613.
extern "C" int check_instance_value(const QZcValue* v) {
    if (v && v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_STRING) return 0;
    if (v && v->t == QZC_VAL_REC) return 0;
    if (v && v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_ADDRESS && v->u.os.u.address.t == QZC_NETADDR_IP) return 0;
    if (v && v->t == QZC_VAL_SYSID && v->u.sysid.t == QZC_SYSID_INET) return 0;
    return report(613);
}

extern "C" int check_time_value(const QZcValue* v) {
    return v && v->t == QZC_VAL_UNIV && v->u.univ.t == QZC_UNIV_GENTIME ? 0 : report(615);
}

extern "C" int check_trap_value(const QZcValue* v) {
    return v && v->t == QZC_VAL_OS && v->u.os.t == QZC_OS_NUMBER ? 0 : report(618);
}

extern "C" int check_event_window(const QZcValue* v) {
    int r = 0;
    // The form is tested before the number is read, since u.number is meaningful only for
    // QZC_OS_NUMBER. A window of 0 gives 621 and a window of 1 passes.
    if (!v || v->t != QZC_VAL_OS || v->u.os.t != QZC_OS_NUMBER)
        r = report(620);
    else if (v->u.os.u.number <= 0)
        r = report(621);
    expect_window = false;
    // Tells the list walk, once this item returns, to demand EVENTS_PER_WINDOW as the next
    // element.
    window_seen = true;
    return r;
}

extern "C" int check_events_per_window(const QZcValue* v) {
    if (!in_list) {
        clearFrequency();
        return report(624);
    }
    // The count came before its window. Its value is not looked at yet: the list walk swaps the
    // two items and visits this one again, and that second visit checks the value.
    if (!window_pending) {
        per_window_first = true;
        return 0;
    }
    int r = 0;
    if (!v || v->t != QZC_VAL_OS || v->u.os.t != QZC_OS_NUMBER)
        r = report(622);
    else if (v->u.os.u.number <= 0)
        r = report(623);
    // The pair is complete, so the flags are reset and a further pair may follow in the same list.
    clearFrequency();
    return r;
}

extern "C" int validate_filter_item(QZcFilterItem* item) {
    const QZcAttributeId* id = idOf(item);
    // These two tests run before the null check and the switch, so a broken pair is reported as
    // 625 or 626 even when the item itself is null or of an unsupported kind.
    if (window_pending && !is(id, EVENTS_PER_WINDOW_ATTRIBUTE_ID)) {
        clearFrequency();
        return report(625);
    }
    if (expect_window && !is(id, EVENT_WINDOW_ATTRIBUTE_ID)) {
        clearFrequency();
        return report(626);
    }
    if (!item) return report(603);
    switch (item->t) {
        case QZC_FI_EQUALITY: {
            if (!item->u.attribute) return report(603);
            if (id->t != QZC_GLOBAL_FORM) return report(605);
            // id is not null here, because idOf returned the address inside the attribute just
            // tested.
            const QZcValue* v = &item->u.attribute->attributeValue;
            if (is(id, SOURCE_OBJECT_CLASS_ATTRIBUTE_ID)) return check_class_value(v);
            if (is(id, SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID)) return check_instance_value(v);
            if (is(id, SNMP_TRAP_ATTRIBUTE_ID) || is(id, SNMP_SPECIFIC_ATTRIBUTE_ID)) return check_trap_value(v);
            if (is(id, EVENT_TYPE_ATTRIBUTE_ID)) return check_event_type_value(v);
            if (is(id, EVENT_TIME_ATTRIBUTE_ID) || is(id, LOGGED_TIME_ATTRIBUTE_ID)) return check_time_value(v);
            if (is(id, EVENT_WINDOW_ATTRIBUTE_ID)) return check_event_window(v);
            if (is(id, EVENTS_PER_WINDOW_ATTRIBUTE_ID)) return check_events_per_window(v);
            return report(604);
        }
        case QZC_FI_GREATER_OR_EQUAL:
        case QZC_FI_LESS_OR_EQUAL: {
            if (!item->u.attribute) return report(603);
            if (id->t != QZC_GLOBAL_FORM) return 0;
            const QZcValue* v = &item->u.attribute->attributeValue;
            if (is(id, EVENT_TIME_ATTRIBUTE_ID) || is(id, LOGGED_TIME_ATTRIBUTE_ID)) return check_time_value(v);
            // The count may be given as an ordering test as well as an equality, while the window
            // is accepted only as an equality; an ordering test on the window falls through to 606
            // or 607.
            if (is(id, EVENTS_PER_WINDOW_ATTRIBUTE_ID)) return check_events_per_window(v);
            return report(item->t == QZC_FI_GREATER_OR_EQUAL ? 606 : 607);
        }
        case QZC_FI_PRESENT:
            if (!id) return report(603);
            if (id->t != QZC_GLOBAL_FORM) return report(605);
            // Logged time and the two frequency attributes are not in this list, so a presence
            // test on them gives 608.
            if (is(id, SOURCE_OBJECT_CLASS_ATTRIBUTE_ID) || is(id, SOURCE_OBJECT_INSTANCE_ATTRIBUTE_ID) ||
                is(id, SNMP_TRAP_ATTRIBUTE_ID) || is(id, SNMP_SPECIFIC_ATTRIBUTE_ID) ||
                is(id, EVENT_TYPE_ATTRIBUTE_ID) || is(id, EVENT_TIME_ATTRIBUTE_ID))
                return 0;
            return report(608);
        case QZC_FI_SUBSTRINGS:
        case QZC_FI_SUBSET_OF:
        case QZC_FI_SUPERSET_OF:
        case QZC_FI_NON_NULL_INTERSECTION:
            return report(609);
        default:
            return report(item->t < 0 ? 609 : 610);
    }
}

extern "C" int validate_filter(QZcFilter* filter) {
    // A null filter counts as "not an item", so it fails when the other half of a pair is due;
    // otherwise it is accepted as an empty filter.
    bool notItem = !filter || filter->t != QZC_FILTER_ITEM;
    if (window_pending && notItem) {
        clearFrequency();
        return report(625);
    }
    if (expect_window && notItem) {
        clearFrequency();
        return report(626);
    }
    if (!filter) return 0;
    int result = 0;
    switch (filter->t) {
        case QZC_FILTER_ITEM: result = validate_filter_item(&filter->u.item); break;
        case QZC_FILTER_NOT: result = validate_filter(filter->u.Not); break;
        case QZC_FILTER_AND:
        case QZC_FILTER_OR: {
            int n = filter->u.andor.n;
            // The count is checked before it is used as an index into andor.v. A count of 0
            // passes, and the loop below does not run.
            if (n < 0 || n > QZC_FILTER_ANDOR_MAX) return report(601);
            in_list = true;
            clearFrequency();
            for (int i = 0; i < n;) {
                int r = validate_filter(filter->u.andor.v[i]);
                if (r != 0) {
                    in_list = false;
                    clearFrequency();
                    return r;
                }
                // The check of a single item does not know the list kind, so a frequency attribute
                // in an "or" list is caught here, after the item has returned.
                if ((window_seen || per_window_first) && filter->t != QZC_FILTER_AND) {
                    in_list = false;
                    clearFrequency();
                    return report(624);
                }
                // Has to be set after the call above, because validate_filter clears
                // window_pending before it returns success. Only the next element therefore sees
                // the demand.
                if (window_seen) window_pending = true;
                if (per_window_first) {
                    if (i == n - 1) {
                        in_list = false;
                        clearFrequency();
                        return report(626);
                    }
                    // Puts the window in front and visits index i again. With {count 5, window 60}
                    // the first pass swaps to {window 60, count 5}, the second checks 60, and the
                    // next index checks 5. If the element moved forward is not a window,
                    // expect_window makes it fail with 626, so the same index cannot repeat
                    // forever. The caller's filter keeps the new order.
                    std::swap(filter->u.andor.v[i], filter->u.andor.v[i + 1]);
                    per_window_first = false;
                    expect_window = true;
                    continue;
                }
                ++i;
            }
            in_list = false;
            break;
        }
        default: return report(602);
    }
    // A demand covers one element only; the enclosing list sets it again if the pair is still
    // open.
    expect_window = false;
    window_pending = false;
    return result;
}
