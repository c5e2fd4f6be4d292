// Records with every field set, and dumps of records as text, for the map
// database's tests: two records are equal when their dumps are.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>

#include "layout/MapDbRecords.h"

namespace mapdbtest {

// A null pointer prints bare and a text prints in quotes, so null, "" and the text "null" give
// three different dumps.
inline std::string str(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

// A text of n characters, different per seed.
inline std::string longText(size_t n, char seed) {
    std::string s;
    // The seed only counts modulo 26: 'c' is 99, 99 % 26 is 21, so the text starts "vwx". Seeds 0
    // and 26 give the same letters, and callers that count seeds up must vary the length too.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (seed + i) % 26);
    return s;
}

inline std::string dump(const ExecInfo& e) {
    std::ostringstream o;
    o << "exec{" << str(e.application) << "," << str(e.action) << "," << e.targetPolicy << ",[";
    // The count alone bounds the loop, so targets may be null when numTargets is 0.
    for (unsigned i = 0; i < e.numTargets; ++i) o << e.targets[i] << ",";
    o << "]}";
    return o.str();
}

// Leaves out accessLevel, db and the loaded symbols, objects and submaps: two records that differ
// only there dump alike.
inline std::string dump(const mapinfo& r) {
    std::ostringstream o;
    // std::hex stays set on the stream, so std::dec must follow the state or each later number
    // would print in hex too.
    o << "map{" << str(r.name) << "," << str(r.snapshotDir) << ",state=" << std::hex << r.state << std::dec << ","
      << str(r.snapshotName) << "," << str(r.comments) << "," << r.creationTime << "," << r.lastClosedTime << ","
      << r.rootSubmapId << "," << r.homeSubmapId << "," << r.compoundScheme << "," << r.marginalThreshold << ","
      << r.criticalThreshold << "," << r.lastSymbolId << "," << r.lastSubmapId << ",apps=[";
    // The list's order is part of the dump: the same applications linked in another order make the
    // records unequal.
    for (const MapAppInfo* a = r.appList; a; a = a->next) o << str(a->appName) << ":" << a->appObjectId << ",";
    o << "]," << r.mapdbTimeStamp << "," << r.reserved << "}";
    return o.str();
}

inline std::string dump(const objinfo& r) {
    std::ostringstream o;
    o << "obj{" << r.objectId << ",state=" << std::hex << r.state << std::dec << "," << str(r.comments) << ","
      << r.status << "," << r.compoundStatus << "," << r.reserved1 << "," << r.reserved2 << "}";
    return o.str();
}

inline std::string dump(const submapinfo& r) {
    std::ostringstream o;
    // The zoom factor prints with the stream's default six significant digits, so values that
    // differ only beyond those dump alike.
    o << "submap{" << r.submapId << ",state=" << std::hex << r.state << std::dec << "," << str(r.name) << ","
      << str(r.comments) << "," << str(r.backgroundFile) << "," << str(r.creatingApp) << "," << r.parentObjectId
      << "," << r.parentSubmapId << "," << r.policy << "," << r.type << "," << r.layoutStyle << "," << r.width << ","
      << r.height << "," << r.zoomFactor << "," << r.baseZoomWidth << "," << r.baseZoomHeight << ","
      << r.windowWidth << "," << r.windowHeight << "," << r.windowX << "," << r.windowY << "," << r.busUpperX << ","
      << r.busUpperY << "," << r.busRowWidth << "," << r.busRowHeight << "," << r.busNumRows << "," << r.busLastX
      << "," << r.circleRadius << "," << r.circleCenterX << "," << r.circleCenterY << "," << r.reserved1 << ","
      << r.reserved2 << "}";
    return o.str();
}

inline std::string dump(const syminfo& r) {
    std::ostringstream o;
    o << "sym{" << r.symbolId << ",state=" << std::hex << r.state << std::dec << "," << str(r.label) << ","
      << r.objectId << "," << r.submapId << "," << r.variety << "," << str(r.symbolType) << "," << r.plane << ","
      << r.status << "," << r.statusSource << "," << r.placementType << "," << r.x << "," << r.y << ","
      << r.predecessorId << "," << r.end1Id << "," << r.end2Id << ",apps=[";
    // A null slot within numAppNames prints as null rather than being skipped, so its position
    // still counts.
    for (unsigned i = 0; i < r.numAppNames; ++i) o << str(r.appNames[i]) << ",";
    o << "]," << r.behavior << "," << dump(r.exec) << "," << r.reserved1 << "," << r.reserved2 << "}";
    return o.str();
}

// Lists are compared as the dumps of their records in order.
template <class R>
std::string dumpList(const R* list) {
    std::string s;
    // An empty list gives an empty string. Records that are the same but linked in another order
    // give different strings.
    for (; list; list = list->next) s += dump(*list) + "\n";
    return s;
}

// Every field set, strings at their longest, 100 applications.
inline mapinfo* fullMapInfo(const char* name) {
    std::string comments = longText(recordStringMax, 'c');
    std::string snap = longText(recordStringMax, 's');
    mapinfo* r = newMapInfo(name, "current", snap.c_str(), comments.c_str(), 4242);
    r->state = 0x60000 | 0x2;  // LayoutOn, ShowUserPlane; not a snapshot
    r->creationTime = 1700000000;
    r->lastClosedTime = 1700000500;
    r->rootSubmapId = 1;
    // Above the signed 32-bit range, as is lastSymbolId below: a detour through a signed int would
    // show up as a negative number in a wider field.
    r->homeSubmapId = 0xfffffffeu;
    r->compoundScheme = 3;
    r->marginalThreshold = 25;
    r->criticalThreshold = -75;
    r->lastSymbolId = 0x80000001u;
    r->lastSubmapId = 77;
    // Names 1 to 99 are 10 to 59 letters long. Entries 50 apart share a length but not a first
    // letter: 1 starts with 'b', 51 with 'z' (51 % 26 is 25). The four bytes of the first id all
    // differ, so a wrong byte order shows.
    for (int i = 0; i < 100; ++i)
        addMapAppInfo(r, longText(i == 0 ? size_t(recordStringMax) : size_t(10 + i % 50), static_cast<char>(i)).c_str(),
                      0x01020304u + static_cast<unsigned>(i));
    r->reserved = -1;
    return r;
}

inline objinfo* fullObjInfo(QZwObjectId id) {
    objinfo* r = newObjInfo(id, longText(recordStringMax, 'o').c_str());
    // Both halves of the word are set, so dumpStored has something to drop: 0xabcd1234 becomes
    // 0xabcd0000.
    r->state = 0xabcd0000u | 0x1234;
    r->status = 4;
    r->compoundStatus = 9;
    r->reserved1 = 11;
    r->reserved2 = -12;
    return r;
}

inline submapinfo* fullSubmapInfo(unsigned int id) {
    // The parent submap is id + 1, which differs from the record's own id and wraps to 0 for the
    // largest unsigned id.
    submapinfo* r = newSubmapInfo(id, longText(recordStringMax, 'n').c_str(), longText(recordStringMax, 'a').c_str(),
                                  0xdeadbeefu, id + 1, 2, 3, 7);
    r->state = 0x1f0000u | 0xff;
    // newSubmapInfo takes neither comments nor background file, so both are set here. They need
    // heap copies because the string longText returns is gone at the end of the statement.
    r->comments = strdup(longText(recordStringMax, 'k').c_str());
    r->backgroundFile = strdup(longText(recordStringMax, 'b').c_str());
    // From here on the numbers differ from one another, so two fields swapped in storing or
    // reading change the dump.
    r->width = 1000;
    r->height = 800;
    r->zoomFactor = 1.5f;
    r->baseZoomWidth = 640;
    r->baseZoomHeight = 480;
    r->windowWidth = 500;
    r->windowHeight = 400;
    r->windowX = -20;
    r->windowY = 30;
    r->busUpperX = 1;
    r->busUpperY = 2;
    r->busRowWidth = 3;
    r->busRowHeight = 4;
    r->busNumRows = 5;
    r->busLastX = 6;
    r->circleRadius = 7;
    r->circleCenterX = 8;
    r->circleCenterY = 9;
    r->reserved1 = 10;
    r->reserved2 = 11;
    return r;
}

// 100 application names, 1024 targets.
inline syminfo* fullSymInfo(unsigned int id) {
    ExecInfo exec;
    std::string app = longText(recordStringMax, 'x');
    std::string action = longText(recordStringMax, 'y');
    // exec only points into this function's locals. The record returned is usable only if
    // newIconSymInfo gives it copies of the strings and targets.
    exec.application = &app[0];
    exec.action = &action[0];
    exec.targetPolicy = 2;
    QZwObjectId targets[targetListMax];
    // Both 16-bit halves of an id hold i, as in 0x10001 for 1 and 0x50005 for 5, so losing either
    // half changes the dump.
    for (unsigned i = 0; i < targetListMax; ++i) targets[i] = 0x10000u * i + i;
    exec.targets = targets;
    exec.numTargets = targetListMax;
    syminfo* r = newIconSymInfo(id, longText(recordStringMax, 'l').c_str(), 0x0a0b0c0du, 5, 6, 3, 2,
                                longText(recordStringMax, 't').c_str(), 2, &exec, -100, 200, 2);
    r->state = 0xf0f0000u | 0x800;
    r->predecessorId = 9;
    r->end1Id = 10;
    r->end2Id = 11;
    r->numAppNames = appNameListMax;
    // The array needs as many slots as numAppNames says, since dump reads that many. calloc leaves
    // them null until the loop fills them.
    r->appNames = static_cast<char**>(calloc(appNameListMax, sizeof(char*)));
    for (unsigned i = 0; i < appNameListMax; ++i)
        r->appNames[i] = strdup(longText(i == 0 ? size_t(recordStringMax) : size_t(1 + i), static_cast<char>(i)).c_str());
    r->reserved1 = 12;
    r->reserved2 = 13;
    return r;
}

// The state word as a record reads back: run-time marks gone.
template <class R>
std::string dumpStored(const R& r) {
    R copy = r;
    // Clears the low 16 bits of the copy only, so 0x60002 dumps as 0x60000 while the caller's
    // record keeps its word.
    copy.state &= 0xffff0000u;
    std::string s = dump(copy);
    return s;
}

}  // namespace mapdbtest
