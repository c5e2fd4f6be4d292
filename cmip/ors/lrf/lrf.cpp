/*
 * Reads line-based records of ':'-separated fields and checks them into structures, filling in
 * defaults for empty fields. LRF_ReadRecord delivers one cleaned line at a time, and
 * LRF_ParseRec1, LRF_ParseRec2 and LRF_ParseRecN each take the text of one record form. Errors go
 * out through LRF_Message with the number of the line read last, which is process-wide state, so a
 * record has to be parsed before the next one is read, and LRF_Reset starts the count again for
 * another file.
 */
#include "lrf.h"

#include "lrf_text.h"
#include "qzcat.h"
#include "qzsmsg.h"

QZ_DECLARE_MSG_CATALOG(_qzsMsg);

int LRF_RecNum = 0;
// The same number as text, because the messages take strings; whoever changes LRF_RecNum must
// rewrite this too.
char LRF_RecNum_str[16] = "0";

namespace {

// Fallback texts for the message catalog, in the order of the field numbers, which start at 1.
const char* const kFieldNames[10] = {"Name",  "Path", "Quality Of Service", "Extra", "Initial Startup Flag",
                                     "Object Class", "Object Instance", "Operation", "Stack", "Vector"};

// A keyword's position here is its position in the eleven-letter operation vector, so the order
// must not change.
const char* const kOps[11] = {"QZs_GETR", "QZs_SETC", "QZs_SETU", "QZs_ACTC", "QZs_ACTU", "QZs_CREA",
                              "QZs_DELE", "QZs_GETN", "QZs_EVTC", "QZs_EVTU", "QZs_CANR"};

// Every operation but the two event reports.
const char* const kAllOps = "YYYYYYYYNNY";

const size_t kNameMax = 500;
const size_t kPasswordMax = 256;
const size_t kClassMax = 50;

void syntax(int field, int status) { LRF_Message(6, status, {LRF_RecNum_str, LRF_FieldName(field)}); }
void invalid(int field, int status) { LRF_Message(13, status, {LRF_RecNum_str, LRF_FieldName(field)}); }

bool oneOf(const std::string& v, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (v == a) return true;
    return false;
}

// Keeps empty pieces: "a::b" gives three, and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(sep, start);
        if (p == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    return out;
}

// A field left off the end reads as an empty one, so both get the same default or the same
// refusal.
std::string field(const std::vector<std::string>& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// The vector field's password: false for a malformed pair.
bool vectorPassword(const std::string& text, std::string* password) {
    password->clear();
    if (text.empty()) return true;
    bool seen = false;
    for (const std::string& pair : split(text, '/')) {
        size_t eq = pair.find('=');
        // Both sides of the '=' must be there. A trailing '/' makes an empty last pair and so
        // fails the whole field. Only the first '=' divides, so the value may hold others.
        if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size()) return false;
        // Pairs with another keyword are passed over, but they must still be well formed.
        if (pair.compare(0, eq, "QZs_Pwd") != 0) continue;
        if (seen || !LRF_Canonical(pair.substr(eq + 1), kPasswordMax, password)) return false;
        seen = true;
    }
    return true;
}

}  // namespace

const char* LRF_FieldName(int number) {
    if (number < 1 || number > 10) return "";
    return _qzsMsg(5, number, kFieldNames[number - 1]);
}

void LRF_Reset() {
    LRF_RecNum = 0;
    std::snprintf(LRF_RecNum_str, sizeof LRF_RecNum_str, "%d", LRF_RecNum);
}

std::vector<std::string> LRF_Fields(const std::string& record) {
    if (record.empty()) return {};
    std::vector<std::string> f = split(record, ':');
    // Only one empty field is dropped: "a:b:" gives two fields, "a:b::" gives three with the last
    // one empty.
    if (f.back().empty()) f.pop_back();  // a separator at the very end
    return f;
}

int LRF_ReadRecord(std::string* out, int size, FILE* f, bool fatal) {
    // Two places of size are held back, so a size of 80 takes lines of up to 78 characters.
    const size_t limit = size > 2 ? static_cast<size_t>(size - 2) : 0;
    for (;;) {
        std::string line;
        bool newline = false, tooLong = false;
        int c;
        // The line is kept only up to its limit, so a file of one endless
        // line costs no more than a line that fits.
        while ((c = std::getc(f)) != EOF) {
            if (c == '\n') {
                newline = true;
                break;
            }
            if (line.size() < limit) line += static_cast<char>(c);
            else tooLong = true;
        }
        // Ends only when nothing was read; a last line without its line end is still handled
        // below.
        if (c == EOF && line.empty() && !tooLong) return 0;
        // Skipped, blank and comment lines count too, so the number in a message is the line's
        // number in the file.
        LRF_RecNum++;
        std::snprintf(LRF_RecNum_str, sizeof LRF_RecNum_str, "%d", LRF_RecNum);
        if (tooLong) {
            LRF_Message(7, fatal ? 1 : 0, {LRF_RecNum_str});
            if (fatal) return -1;
            // A line that is too long is dropped whole, never handed on cut short.
            continue;
        }
        if (line.size() + (newline ? 1 : 0) < 2 || line[0] == '#') continue;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        *out = line;
        // A line with only spaces before its '#' arrives here as an empty record, not as a skipped
        // line.
        return 1;
    }
}

// Returns 0, or -1 after a message; *out is written only once every field has passed.
int LRF_ParseRec1(const std::string& text, LrfRec1* out) {
    std::vector<std::string> f = LRF_Fields(text);
    if (f.size() > 3) return syntax(LRF_F_EXTRA, 1), -1;
    std::string name = field(f, 0);
    if (name.empty() || name.size() > kNameMax) return syntax(LRF_F_NAME, 1), -1;
    if (field(f, 1).empty()) return syntax(LRF_F_PATH, 1), -1;
    std::string qos = field(f, 2);
    if (qos.empty()) qos = Default_QOS;
    else if (!oneOf(qos, {"QZs_CMOT_TCP", "QZs_CMOT_UDP", "QZs_SNMP_UDP", "QZs_CMIP_EXP"}))
        return invalid(LRF_F_QOS, 1), -1;
    std::string canonical;
    if (!LRF_Canonical(name, kNameMax, &canonical)) return syntax(LRF_F_NAME, 1), -1;
    out->name = canonical;
    // Indexing is allowed here because the path was found non-empty above, so f has at least two
    // elements.
    out->path = f[1];
    out->qos = qos;
    return 0;
}

int LRF_ParseRec2(const std::string& text, LrfRec2* out) {
    std::vector<std::string> f = LRF_Fields(text);
    if (f.size() > 7) return syntax(LRF_F_EXTRA, 1), -1;
    std::string flag = field(f, 0);
    if (flag.empty()) flag = Default_ISFlag;
    else if (!oneOf(flag, {"QZs_YES_START", "QZs_NO_START", "QZs_NO_STOP"})) return invalid(LRF_F_ISFLAG, 1), -1;
    out->flag = flag;
    // The six fields after the flag are taken over unchecked; missing ones become empty.
    for (size_t k = 0; k < 6; k++) out->f[k] = field(f, k + 1);
    return 0;
}

int LRF_OpIndex(const std::string& keyword) {
    for (int i = 0; i < 11; i++)
        if (keyword == kOps[i]) return i;
    return -1;
}

// On an unknown keyword the result is false and *vec stays as it was. "QZs_GETR/QZs_DELE" gives
// "YNNNNNYNNNN", and an empty field gives eleven N.
bool LRF_OpVector(const std::string& fieldText, std::string* vec) {
    std::string v(11, 'N');
    if (!fieldText.empty()) {
        for (const std::string& item : split(fieldText, '/')) {
            if (item.empty()) continue;
            if (item == "*") {
                // Replaces what earlier items set, event reports included, and ends the loop, so
                // items after the '*' are not even checked.
                v = kAllOps;
                break;
            }
            int i = LRF_OpIndex(item);
            if (i < 0) return false;
            v[static_cast<size_t>(i)] = 'Y';
        }
    }
    *vec = v;
    return true;
}

// A bad record gives 1 and a message of status 0, where the first two record forms use -1 and
// status 1. The object is built in a local, so *out is untouched on failure.
int LRF_ParseRecN(const std::string& text, const std::string& fileQos, bool osi, LrfObject* out) {
    std::vector<std::string> f = LRF_Fields(text);
    if (f.size() > 5) return syntax(LRF_F_EXTRA, 0), 1;
    LrfObject o;
    o.objectClass = field(f, 0);
    if (o.objectClass.empty() || o.objectClass.size() > kClassMax) return syntax(LRF_F_CLASS, 0), 1;
    o.instance = field(f, 1);
    if (o.instance.empty() || o.instance.size() > kLrfInstanceMax) return syntax(LRF_F_INSTANCE, 0), 1;
    if (!LRF_OpVector(field(f, 2), &o.ops)) return syntax(LRF_F_OPERATION, 0), 1;
    std::string stack = field(f, 3);
    // An empty stack field follows osi; a named stack wins over it.
    if (stack == "QZs_ACMIP" || (stack.empty() && osi)) {
        o.stack = "QZs_ACMIP";
        o.qos = "QZs_CMIP_EXP";
    } else if (stack == "QZs_ACMOT" || stack.empty()) {
        o.stack = Default_Stack;
        // Only this branch uses the file's quality of service; the others fix their own to suit
        // the stack.
        o.qos = fileQos;
    } else if (stack == "QZs_ASNMP") {
        o.stack = "QZs_ASNMP";
        o.qos = "QZs_SNMP_UDP";
    } else if (stack == "QZs_ACMOT_TCP") {
        o.stack = "QZs_ACMOT";
        o.qos = "QZs_CMOT_TCP";
    } else if (stack == "QZs_ACMOT_UDP") {
        o.stack = "QZs_ACMOT";
        o.qos = "QZs_CMOT_UDP";
    } else {
        return invalid(LRF_F_STACK, 0), 1;
    }
    if (!vectorPassword(field(f, 4), &o.password)) return syntax(LRF_F_VECTOR, 0), 1;
    *out = o;
    return 0;
}
