// 10, 1,000 and 100,000 om_put calls of one integer value each
// (OM_INSERT_AT_END) into a multi-valued attribute of one object, then one
// om_get of the whole object and om_delete of the copy and of the object.
//
// Anchor in the same run, taking turns with it in every round: the same
// values appended one by one to an array of descriptors kept with malloc and
// memcpy (grown by doubling, as any hand-written value list would), then
// copied out whole and freed: the work of the three calls with nothing of
// the library's around it.
//
// Goals: at most 5 times the anchor's time per value at each count, and the
// 100,000 puts within 120 times the time of the 1,000 (so that a put's cost
// does not grow with the values already there).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../figures.h"
#include "../reexec_isolated.h"
#include "xmp_tables.h"

namespace {

// A package of one class with a multi-valued integer attribute, registered
// before the measured workspace is made.
const OM_uint8 kPkgOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x0B, 0};
const OM_uint8 kClassOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x86, 0x8D, 0x1F, 0x0B, 0x01, 0};
constexpr OM_type kValues = 100;

const IMP_ATTRIBUTE kAttrs[] = {{kValues, OM_S_INTEGER | IMP_MULTIVALUE, "BENCH_VALUES", IMP_ATTR_LIMITS(),
                                 0xFFFFFFFFu, nullptr, nullptr, nullptr, nullptr, nullptr, OM_FALSE, 0xFF, 0}};
const IMP_CONCRETE_DATA kData = {1,       kAttrs,  0x575,   nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY kClass = {{10, const_cast<OM_uint8*>(kClassOid)},
                                        {6, const_cast<OM_uint8*>(IMP_D_OM_C_OBJECT)},
                                        "BENCH_C_VALUES",
                                        &kData};
const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&kClass};
const IMP_PACKAGE_ENTRY kPackage = {{nullptr, nullptr, nullptr}, IMP_PKG_VERSION, "BENCH",
                                    {9, const_cast<OM_uint8*>(kPkgOid)}, 1, 1, kClasses, 0, 0, nullptr, 0, 0,
                                    nullptr, 0, 0, nullptr, 0, 0, nullptr};

double nowNs() {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ours: n puts, a get, two deletes. False when a call fails or the copy
// does not hold the n values. *readNs, when given, gets the time of the get
// and the deletes alone.
bool libraryRun(OM_workspace ws, OM_uint32 n, double* readNs = nullptr) {
    OM_object_identifier cls{10, const_cast<OM_uint8*>(kClassOid)};
    OM_private_object obj = nullptr;
    if (om_create(cls, OM_FALSE, ws, &obj) != OM_SUCCESS) return false;
    OM_descriptor source[2] = {};
    source[0].type = kValues;
    source[0].syntax = OM_S_INTEGER;
    bool ok = true;
    for (OM_uint32 i = 0; i < n && ok; ++i) {
        source[0].value.integer = static_cast<OM_sint32>(i);
        ok = om_put(obj, OM_INSERT_AT_END, source, nullptr, 0, 0) == OM_SUCCESS;
    }
    OM_public_object copy = nullptr;
    OM_value_position total = 0;
    const double read0 = readNs ? nowNs() : 0;
    ok = ok && om_get(obj, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &copy, &total) == OM_SUCCESS;
    if (ok) {
        OM_uint32 values = 0;
        for (OM_descriptor* d = copy; d->type != OM_NO_MORE_TYPES; ++d)
            if (d->type == kValues && d->value.integer == static_cast<OM_sint32>(values)) ++values;
        ok = values == n;
    }
    if (copy) ok = om_delete(copy) == OM_SUCCESS && ok;
    ok = om_delete(obj) == OM_SUCCESS && ok;
    if (readNs) *readNs += nowNs() - read0;
    return ok;
}

// The anchor: the same descriptors appended to an array with malloc and
// memcpy, copied out whole, freed.
bool anchorRun(OM_uint32 n) {
    OM_descriptor* list = nullptr;
    OM_uint32 count = 0, room = 0;
    OM_descriptor d{};
    d.type = kValues;
    d.syntax = OM_S_INTEGER;
    for (OM_uint32 i = 0; i < n; ++i) {
        d.value.integer = static_cast<OM_sint32>(i);
        if (count == room) {
            room = room ? 2 * room : 4;
            auto* grown = static_cast<OM_descriptor*>(std::malloc(room * sizeof(OM_descriptor)));
            if (!grown) return false;
            if (count) std::memcpy(grown, list, count * sizeof(OM_descriptor));
            std::free(list);
            list = grown;
        }
        std::memcpy(&list[count++], &d, sizeof d);
    }
    auto* copy = static_cast<OM_descriptor*>(std::malloc((count + 1) * sizeof(OM_descriptor)));
    if (!copy) return false;
    if (count) std::memcpy(copy, list, count * sizeof(OM_descriptor));
    std::memset(&copy[count], 0, sizeof(OM_descriptor));
    OM_uint32 values = 0;
    for (OM_descriptor* p = copy; p->type != OM_NO_MORE_TYPES; ++p)
        if (p->value.integer == static_cast<OM_sint32>(values)) ++values;
    std::free(copy);
    std::free(list);
    return values == n;
}

struct Count {
    OM_uint32 n;
    int repeats;  // runs a measurement takes, so that the short ones are not below the clock's grain
    qzbench::Figure ours, anchor;  // nanoseconds a value
    qzbench::Figure oursWhole;     // nanoseconds of the whole run of n values
    qzbench::Figure oursRead;      // nanoseconds a value of the get and deletes alone
};

}  // namespace

int main(int argc, char** argv) {
    // The workspace reads the station's XMP configuration and loads its
    // packages from /usr/QZ: the machine's own installation, if any, is not
    // what this build measures.
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    // The package is registered once, before the workspace that is measured.
    OM_workspace first = mp_initialize();
    OM_object_identifier pkg{9, const_cast<OM_uint8*>(kPkgOid)};
    if (!first || !_mp_package_feature_add(&pkg, "BENCH", &kPackage)) {
        std::fprintf(stderr, "the benchmark's package cannot be registered\n");
        return 1;
    }
    mp_shutdown(first);
    OM_workspace ws = mp_initialize();
    if (!ws || !libraryRun(ws, 10) || !anchorRun(10)) {
        std::fprintf(stderr, "a first run of the calls fails\n");
        return 1;
    }

    std::vector<Count> counts = {{10, 2000, {}, {}, {}, {}}, {1000, 20, {}, {}, {}, {}}, {100000, 1, {}, {}, {}, {}}};
    if (qzbench::quick())
        for (Count& c : counts) c.repeats = 1;
    bool failed = false;
    std::vector<std::function<void()>> turns;
    for (Count& c : counts) {
        turns.push_back([&c, &failed, ws] {
            double t0 = nowNs();
            for (int r = 0; r < c.repeats; ++r) failed = !libraryRun(ws, c.n) || failed;
            double whole = (nowNs() - t0) / c.repeats;
            c.oursWhole.add(whole);
            c.ours.add(whole / c.n);
        });
        // A turn of its own, so that its clock readings stay out of the
        // figures above.
        turns.push_back([&c, &failed, ws] {
            double read = 0;
            for (int r = 0; r < c.repeats; ++r) failed = !libraryRun(ws, c.n, &read) || failed;
            c.oursRead.add(read / c.repeats / c.n);
        });
        turns.push_back([&c, &failed] {
            double t0 = nowNs();
            for (int r = 0; r < c.repeats; ++r) failed = !anchorRun(c.n) || failed;
            c.anchor.add((nowNs() - t0) / c.repeats / c.n);
        });
    }
    qzbench::inTurns(7, turns);
    mp_shutdown(ws);
    if (failed) {
        std::fprintf(stderr, "a call failed while timed\n");
        return 1;
    }

    std::printf("nanoseconds a value (puts, get and deletes), medians of rounds taken in turns:\n");
    for (const Count& c : counts)
        std::printf("  %7u values: ours %s (get and deletes %s), malloc+memcpy %s\n", c.n,
                    c.ours.text("%.1f", " ns").c_str(), c.oursRead.text("%.1f", " ns").c_str(),
                    c.anchor.text("%.1f", " ns").c_str());
    std::printf("\n");
    for (const Count& c : counts) {
        std::string what = std::to_string(c.n) + " om_put then om_get and om_delete, time a value, ours / malloc+memcpy";
        qzbench::Figure ratio = c.ours.over(c.anchor);
        qzbench::goalLine({what.c_str(), " ns", "%.1f", true, 5.0}, c.anchor, c.ours, ratio);
        qzbench::warnIfUntrusted(what.c_str(), ratio);
    }
    // What the get and the deletes alone cost, whatever a put costs: the
    // least that the goal above can come to with this library's storage of
    // values (a node each).
    for (const Count& c : counts) {
        std::string what = std::to_string(c.n) + " om_get and om_delete alone, time a value, against malloc+memcpy's " +
                           "whole run";
        qzbench::figureLine(what.c_str(), " ns", "%.1f", c.anchor, c.oursRead, c.oursRead.over(c.anchor));
    }
    const qzbench::Figure &w1k = counts[1].oursWhole, &w100k = counts[2].oursWhole;
    const char* scaling = "100,000 om_put then om_get and om_delete, whole time, over 1,000 of them";
    qzbench::goalLine({scaling, " ns", "%.0f", true, 120.0}, w1k, w100k, w100k.over(w1k));
    qzbench::warnIfUntrusted(scaling, w100k.over(w1k));
    return 0;
}
