// The local registration file: one daemon described to the station. Record 1
// is "Name:Path[:Quality Of Service]", record 2 "Initial Startup Flag:F2:..:F7"
// (the process manager's fields), every later record one managed object
// "Object Class:Object Instance:Operation[:Stack[:Vector]]".
//
// The reader reports what it finds wrong through LRF_Message (qzsmsg.h) with
// the registration tool's message numbers; a fatal report ends the tool there,
// and where the sink does not end the process the calls answer a failure.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The physical line last read (first line 1) and its text, for messages.
extern int LRF_RecNum;
extern char LRF_RecNum_str[16];

// Buffer sizes of the three kinds of record: the longest line each takes is
// two less (its line end and a NUL).
constexpr int Rec1Buf = 1533;
constexpr int Rec2Buf = 3123;
constexpr int RecNBuf = 2482;

constexpr const char* Default_QOS = "QZs_CMOT_TCP";
constexpr const char* Default_ISFlag = "QZs_NO_START";
constexpr const char* Default_Stack = "QZs_ACMOT";

// Field numbers of the catalogue's field names.
enum LrfField {
    LRF_F_NAME = 1,
    LRF_F_PATH,
    LRF_F_QOS,
    LRF_F_EXTRA,
    LRF_F_ISFLAG,
    LRF_F_CLASS,
    LRF_F_INSTANCE,
    LRF_F_OPERATION,
    LRF_F_STACK,
    LRF_F_VECTOR
};

// The catalogue text of a field's name ("Name" .. "Vector").
const char* LRF_FieldName(int number);

// Forgets the line count, for a new file.
void LRF_Reset();

// The next significant record of f into *out, its line end, comment and
// trailing blanks removed: 1, or 0 at the end of the file. A line longer
// than size - 2 gives message 7 and is dropped; with fatal set that is the
// end (-1), otherwise reading goes on.
int LRF_ReadRecord(std::string* out, int size, FILE* f, bool fatal);

struct LrfRec1 {
    std::string name;  // canonical
    std::string path;
    std::string qos;
};
struct LrfRec2 {
    std::string flag;
    std::string f[6];  // F2 to F7
};
struct LrfObject {
    std::string objectClass;
    std::string instance;  // as read, escapes kept
    std::string ops;       // the 11-letter vector
    std::string stack;
    std::string password;  // canonical
    std::string qos;       // the entry's
};

// Fatal on failure (message 6 or 13): 0, or -1 when the sink returned.
int LRF_ParseRec1(const std::string& text, LrfRec1* out);
int LRF_ParseRec2(const std::string& text, LrfRec2* out);
// 0 when the record is usable; non-zero after its warning. osi: the tool runs
// with -O, which makes an empty stack an OSI one.
int LRF_ParseRecN(const std::string& text, const std::string& fileQos, bool osi, LrfObject* out);

// The vector of an operation field; false for an unknown keyword.
bool LRF_OpVector(const std::string& field, std::string* vec);
// The position (0 to 10) of an operation keyword, or -1.
int LRF_OpIndex(const std::string& keyword);

// The fields of a record: split at ':', a separator at the very end
// starting no further field.
std::vector<std::string> LRF_Fields(const std::string& record);
