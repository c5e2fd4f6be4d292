// The receiving primitives of every service, each with the keywords it
// delivers, as the bad-input tests and the fuzz target run them.
#pragma once

#include <functional>
#include <vector>

#include "qzcops.h"

namespace svctest {

// The receiving primitives with a vector asking for every keyword they
// deliver; the result and whether the vector came back all null.
struct Receiver {
  const char* name;
  std::vector<int> keywords;
  std::function<int(unsigned char*, QZcPDUCntl*, unsigned char*, int32_t, QZcOpParmsPair*)> call;
};

inline std::vector<Receiver> receivers() {
  static QZcObject* obj;
  static QZcCreateObject* made;
  static bool mode;
  static QZcModList* mods;
  static QZcActionType* at;
  static QZcEventType* et;
  return {
      {"get-request", {1, 24, 17, 5, 13},
       [](unsigned char* m, QZcPDUCntl* c, unsigned char* d, int32_t n, QZcOpParmsPair* v) {
         return QZcGetInd(m, c, d, n, &obj, v);
       }},
      {"set-request", {1, 24, 17, 13},
       [](unsigned char* m, QZcPDUCntl* c, unsigned char* d, int32_t n, QZcOpParmsPair* v) {
         return QZcSetInd(m, c, d, n, &obj, &mode, &mods, v);
       }},
      {"action-request", {1, 24, 17, 13, 2},
       [](unsigned char* m, QZcPDUCntl* c, unsigned char* d, int32_t n, QZcOpParmsPair* v) {
         return QZcActionInd(m, c, d, n, &obj, &mode, &at, v);
       }},
      {"create-request", {1, 6, 23},
       [](unsigned char* m, QZcPDUCntl* c, unsigned char* d, int32_t n, QZcOpParmsPair* v) {
         return QZcCreateInd(m, c, d, n, &made, v);
       }},
      {"delete-request", {1, 24, 17, 13},
       [](unsigned char* m, QZcPDUCntl* c, unsigned char* d, int32_t n, QZcOpParmsPair* v) {
         return QZcDeleteInd(m, c, d, n, &obj, v);
       }},
      {"event-report", {9, 11},
       [](unsigned char* m, QZcPDUCntl* c, unsigned char* d, int32_t n, QZcOpParmsPair* v) {
         return QZcEventInd(m, c, d, n, &obj, &mode, &et, v);
       }},
      {"get-result", {25, 26, 7, 6, 8}, QZcGetCnf},
      {"set-result", {25, 26, 7, 6, 8}, QZcSetCnf},
      {"action-result", {25, 26, 7, 3, 8, 4}, QZcActionCnf},
      {"create-result", {8, 26, 7, 6}, QZcCreateCnf},
      {"delete-result", {25, 26, 7, 8}, QZcDeleteCnf},
      {"event-result", {7, 26, 12, 10, 8}, QZcEventCnf},
  };
}

}  // namespace svctest
