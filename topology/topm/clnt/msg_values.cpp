// The values of the topology daemon's messages on the line: words, texts,
// counted bytes, records, record trees and lists. Every reader refuses a
// length it cannot trust before it allocates anything.
#include "topm_msg.h"

#include "topo_lists.h"
#include "topo_ndbm.h"

#include <stdlib.h>
#include <string.h>

#include <climits>

namespace {

int gMaxLength = -1;

bool lengthOk(int32_t length) { return length >= 0 && length <= topmMaxLength(); }

}  // namespace

// ---- byte ends ------------------------------------------------------------------------------------

int TopmLineOut::put(const void* bytes, int n) {
    if (!line || n < 0) return -1;
    if (n == 0) return 0;
    return line->send(n, bytes) < 0 ? -1 : 0;
}

int TopmLineOut::end() { return line && line->enddata() >= 0 ? 0 : -1; }

int TopmLineIn::get(void* bytes, int n) {
    if (!line || n < 0) return -1;
    if (n == 0) return 0;
    return line->receive(n, bytes) == n ? 0 : -1;
}

int TopmBufferOut::put(const void* b, int n) {
    if (n < 0) return -1;
    bytes.append(static_cast<const char*>(b), static_cast<size_t>(n));
    return 0;
}

int TopmBufferIn::get(void* b, int n) {
    if (n < 0) return -1;
    if (size - pos < static_cast<size_t>(n)) {
        exhausted = true;
        pos = size;
        return -1;
    }
    memcpy(b, data + pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    return 0;
}

// ---- limits ----------------------------------------------------------------------------------------

int topmMaxLength() {
    if (gMaxLength < 0) {
        gMaxLength = 1 << 20;
        if (const char* v = getenv("TOPM_MAX_LENGTH")) {
            char* end = nullptr;
            long n = strtol(v, &end, 10);
            if (end != v && *end == '\0' && n > 0 && n <= INT_MAX / 2) gMaxLength = static_cast<int>(n);
        }
    }
    return gMaxLength;
}

void topmSetMaxLength(int bytes) { gMaxLength = bytes; }

// ---- words, texts, bytes -------------------------------------------------------------------------------

int sendWord(TopmOut& out, int32_t w) { return out.put(&w, 4); }

int receiveWord(TopmIn& in, int32_t* w) { return in.get(w, 4); }

int sendString(TopmOut& out, const char* text) {
    if (!text) return sendWord(out, -1);
    size_t n = strlen(text);
    if (n > static_cast<size_t>(INT32_MAX)) return -1;
    if (sendWord(out, static_cast<int32_t>(n)) < 0) return -1;
    return out.put(text, static_cast<int>(n));
}

int receiveString(TopmIn& in, char** text) {
    *text = nullptr;
    int32_t n = 0;
    if (receiveWord(in, &n) < 0) return -1;
    if (n == -1) return 0;
    if (!lengthOk(n)) return -1;
    char* s = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (!s) return -1;
    if (in.get(s, n) < 0) {
        free(s);
        return -1;
    }
    s[n] = '\0';
    *text = s;
    return 0;
}

int sendCountedBytes(TopmOut& out, const Octet* bytes, int length) {
    if (length < 0 || length > TOPM_MAX_LLA || (length > 0 && !bytes)) return -1;
    if (sendWord(out, length) < 0) return -1;
    return out.put(bytes, length);
}

int receiveCountedBytes(TopmIn& in, Octet* buffer, int* length) {
    int32_t n = 0;
    if (receiveWord(in, &n) < 0) return -1;
    if (n < 0 || n > TOPM_MAX_LLA) return -1;
    if (in.get(buffer, n) < 0) return -1;
    *length = n;
    return 0;
}

int sendClientId(TopmOut& out, const uint32_t id[2]) {
    return sendWord(out, static_cast<int32_t>(id[0])) < 0 ? -1 : sendWord(out, static_cast<int32_t>(id[1]));
}

int receiveClientId(TopmIn& in, uint32_t id[2]) {
    int32_t a = 0, b = 0;
    if (receiveWord(in, &a) < 0 || receiveWord(in, &b) < 0) return -1;
    id[0] = static_cast<uint32_t>(a);
    id[1] = static_cast<uint32_t>(b);
    return 0;
}

// ---- records -------------------------------------------------------------------------------------------

int sendRecord(TopmOut& out, Obj record) {
    char* data = nullptr;
    int length = 0;
    if (!record || !encodeObject(record, &data, &length) || !data || length < 0) {
        free(data);
        return sendWord(out, -1) < 0 ? -1 : -2;
    }
    int r = sendWord(out, length) < 0 || out.put(data, length) < 0 ? -1 : 0;
    free(data);
    return r;
}

int receiveRecord(TopmIn& in, Obj* record) {
    *record = nullptr;
    int32_t n = 0;
    if (receiveWord(in, &n) < 0) return -1;
    if (n == -1) return -2;
    if (!lengthOk(n) || n == 0) return -1;
    char* data = static_cast<char*>(malloc(static_cast<size_t>(n)));
    if (!data) return -1;
    if (in.get(data, n) < 0) {
        free(data);
        return -1;
    }
    Obj r = static_cast<Obj>(decodeObject(data, n));
    free(data);
    if (!r) return -1;
    *record = r;
    return 0;
}

int sendRecordTree(TopmOut& out, Obj record, std::vector<IfInfo>* sent) {
    if (!record || record->obj_ttype != TOPO_NODE) return sendRecord(out, record);
    NodeInfo node = reinterpret_cast<NodeInfo>(record);
    counter_t count = node->node_ifcnt;
    IfInfo first = node->node_ifs;
    node->node_ifcnt = 0;
    node->node_ifs = nullptr;
    int r = sendRecord(out, record);
    node->node_ifcnt = count;
    node->node_ifs = first;
    if (r < 0) return r;
    for (IfInfo p = first; p; p = p->if_next) {
        if (sendWord(out, 1) < 0) return -1;
        int ri = sendRecord(out, reinterpret_cast<Obj>(p));
        if (ri == -1) return -1;
        if (ri == 0 && sent) sent->push_back(p);
    }
    return sendWord(out, 0);
}

int receiveRecordTree(TopmIn& in, Obj* record) {
    int r = receiveRecord(in, record);
    if (r < 0 || (*record)->obj_ttype != TOPO_NODE) return r;
    NodeInfo node = reinterpret_cast<NodeInfo>(*record);
    IfInfo last = node->node_ifs;
    while (last && last->if_next) last = last->if_next;
    for (;;) {
        int32_t w = 0;
        Obj ifrec = nullptr;
        int ri = 0;
        if (receiveWord(in, &w) < 0 || (w != 0 && w != 1)) goto fail;
        if (w == 0) return 0;
        ri = receiveRecord(in, &ifrec);
        if (ri == -2) continue;
        if (ri < 0) goto fail;
        if (ifrec->obj_ttype != TOPO_IF) {
            freeObject(ifrec);
            goto fail;
        }
        {
            IfInfo ifp = reinterpret_cast<IfInfo>(ifrec);
            ifp->if_node = node;
            ifp->if_next = nullptr;
            ifp->if_prev = last;
            if (last)
                last->if_next = ifp;
            else
                node->node_ifs = ifp;
            last = ifp;
            node->node_ifcnt++;
        }
    }
fail:
    freeNode(node);
    *record = nullptr;
    return -1;
}

// ---- lists -------------------------------------------------------------------------------------------------

int sendListEntry(TopmOut& out, Obj record) {
    if (!record) return sendWord(out, 0);
    if (sendWord(out, 1) < 0) return -1;
    return sendRecordTree(out, record) == -1 ? -1 : 0;
}

int receiveListEntry(TopmIn& in, Obj* record) {
    *record = nullptr;
    int32_t w = 0;
    if (receiveWord(in, &w) < 0) return -1;
    if (w == 0) return 0;
    if (w != 1) return -1;
    int r = receiveRecordTree(in, record);
    return r == -1 ? -1 : 1;
}

int sendRecordList(TopmOut& out, Wrapper list) {
    if (list)
        for (Wrapper w = list->next; w != list; w = w->next)
            if (sendListEntry(out, static_cast<Obj>(w->first)) < 0) return -1;
    return sendWord(out, 0);
}

namespace {
struct TableWalk {
    TopmOut* out;
    bool failed;
};
int sendTableEntry(Obj record, void* user) {
    auto* walk = static_cast<TableWalk*>(user);
    if (sendListEntry(*walk->out, record) < 0) {
        walk->failed = true;
        return 0;
    }
    return 1;
}
}  // namespace

int sendRecordTable(TopmOut& out, TopoObjList table) {
    TableWalk walk{&out, false};
    if (table) objListForEach(table, sendTableEntry, &walk);
    if (walk.failed) return -1;
    return sendWord(out, 0);
}

int receiveRecordList(TopmIn& in, Wrapper* list) {
    *list = nullptr;
    Wrapper l = wrapperListNew();
    if (!l) return -1;
    for (;;) {
        Obj rec = nullptr;
        int r = receiveListEntry(in, &rec);
        if (r < 0) {
            wrapperListFreeAll(l);
            return -1;
        }
        if (r == 0) break;
        if (!rec) continue;
        if (!wrapperListAdd(l, rec, nullptr)) {
            freeObject(rec);
            wrapperListFreeAll(l);
            return -1;
        }
    }
    *list = l;
    return 0;
}

// ---- the same on a line -------------------------------------------------------------------------------

#define TOPM_ON_LINE_OUT(call) \
    TopmLineOut out(line);     \
    return call
#define TOPM_ON_LINE_IN(call) \
    TopmLineIn in(line);      \
    return call

int sendString(_phoneline* line, const char* text) { TOPM_ON_LINE_OUT(sendString(out, text)); }
int receiveString(_phoneline* line, char** text) { TOPM_ON_LINE_IN(receiveString(in, text)); }
int sendCountedBytes(_phoneline* line, const Octet* bytes, int length) {
    TOPM_ON_LINE_OUT(sendCountedBytes(out, bytes, length));
}
int receiveCountedBytes(_phoneline* line, Octet* buffer, int* length) {
    TOPM_ON_LINE_IN(receiveCountedBytes(in, buffer, length));
}
int sendClientId(_phoneline* line, const uint32_t id[2]) { TOPM_ON_LINE_OUT(sendClientId(out, id)); }
int receiveClientId(_phoneline* line, uint32_t id[2]) { TOPM_ON_LINE_IN(receiveClientId(in, id)); }
int sendRecord(_phoneline* line, Obj record) { TOPM_ON_LINE_OUT(sendRecord(out, record)); }
int receiveRecord(_phoneline* line, Obj* record) { TOPM_ON_LINE_IN(receiveRecord(in, record)); }
int sendRecordTree(_phoneline* line, Obj record) { TOPM_ON_LINE_OUT(sendRecordTree(out, record)); }
int receiveRecordTree(_phoneline* line, Obj* record) { TOPM_ON_LINE_IN(receiveRecordTree(in, record)); }
int sendListEntry(_phoneline* line, Obj record) { TOPM_ON_LINE_OUT(sendListEntry(out, record)); }
int receiveListEntry(_phoneline* line, Obj* record) { TOPM_ON_LINE_IN(receiveListEntry(in, record)); }
int sendRecordList(_phoneline* line, Wrapper list) { TOPM_ON_LINE_OUT(sendRecordList(out, list)); }
int sendRecordTable(_phoneline* line, TopoObjList table) { TOPM_ON_LINE_OUT(sendRecordTable(out, table)); }
int receiveRecordList(_phoneline* line, Wrapper* list) { TOPM_ON_LINE_IN(receiveRecordList(in, list)); }

extern "C" int sendTopoObjListEntry(Obj record, void* line) {
    return sendListEntry(static_cast<_phoneline*>(line), record) < 0 ? 0 : 1;
}
