// The octets as a script: every reader in turn on the operations they hold,
// each into a buffer of exactly its room, and the records printed, until
// the script ends or fails.
#include "stream_one.h"

#include <cstdio>
#include <vector>

#include "qzefake.h"

int qzeStreamOne(const uint8_t* data, size_t size) {
    if (size == 0) return 1;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    FILE* out = std::fopen("/dev/null", "w");
    if (!in || !out) {
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        return 1;
    }
    FakeBindStreams(in, out);
    int failures = 0;
    for (int i = 0; i < 64; i++) {
        std::vector<unsigned char> buf(4096 + 8 * static_cast<size_t>(i));
        std::vector<QZcOpParmsPair> vv;
        for (int kw : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 22, 23, 24, 25, 26}) vv.push_back({kw, nullptr});
        vv.push_back({0, nullptr});
        QZcObject* o = nullptr;
        QZcCreateObject* co = nullptr;
        bool confirmed = false;
        QZcModList* mods = nullptr;
        QZcActionType* at = nullptr;
        QZcEventType* et = nullptr;
        int room = static_cast<int>(buf.size());
        int r;
        switch (i % 5) {
            case 0: r = FakeGetInd(nullptr, nullptr, buf.data(), room, &o, vv.data()); break;
            case 1: r = FakeSetInd(nullptr, nullptr, buf.data(), room, &o, &confirmed, &mods, vv.data()); break;
            case 2: r = FakeActionInd(nullptr, nullptr, buf.data(), room, &o, &confirmed, &at, vv.data()); break;
            case 3: r = FakeEventInd(nullptr, nullptr, buf.data(), room, &o, &confirmed, &et, vv.data()); break;
            default: r = FakeCreateInd(nullptr, nullptr, buf.data(), room, &co, vv.data()); break;
        }
        if (r == -1) break;
        if (r == -5) {
            // The stream is back at the operation's start: skip a code.
            if (FakeReadShort() == -1) break;
            failures++;
            continue;
        }
        if (o) PrintObject(o);
        if (co) PrintCreateObject(co);
        PrintParmList(vv.data());
    }
    FakeBindStreams(stdin, stdout);
    std::fclose(in);
    std::fclose(out);
    return failures;
}
