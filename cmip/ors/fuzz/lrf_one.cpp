/*
 * Runs the readers of two registration files on the input and aborts when a result breaks a rule.
 * lrfOne reads from memory: two leading records, then object records until the reader stops.
 * sufOne needs a real file, since the start-up file's routines work on the path in SUF_filename,
 * and it also deletes and appends a line.
 */
#include "lrf_one.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lrf.h"
#include "lrf_text.h"
#include "qzsmsg.h"
#include "suf.h"

namespace {

void quiet() {
    static bool set = false;
    if (!set) LRF_SetMessageSink([](int, int, const std::string&) {});
    set = true;
}

}  // namespace

int lrfOne(const uint8_t* data, size_t size) {
    quiet();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The stream reads from bytes, which must outlive it. If no stream can be made, as may happen
    // for an empty input, the run ends here.
    FILE* f = fmemopen(size ? &bytes[0] : nullptr, size, "r");
    if (!f) return 0;
    LRF_Reset();
    std::string r;
    LrfRec1 r1;
    // Order matters in the test below: the second record is read only once the first has parsed,
    // and r is reused for both.
    LrfRec2 r2;
    if (LRF_ReadRecord(&r, Rec1Buf, f, true) == 1 && LRF_ParseRec1(r, &r1) == 0 &&
        LRF_ReadRecord(&r, Rec2Buf, f, true) == 1 && LRF_ParseRec2(r, &r2) == 0) {
        while (LRF_ReadRecord(&r, RecNBuf, f, false) == 1) {
            LrfObject o;
            // A record that does not parse is passed over and reading goes on. An odd input size
            // passes true for the third argument.
            if (LRF_ParseRecN(r, r1.qos, (size & 1) != 0, &o) != 0) continue;
            if (o.ops.size() != 11 || o.instance.empty()) std::abort();
            std::string mid, out;
            // The host is expanded first and the address in its result. An expansion may fail, but
            // one that succeeds must fit the limit.
            if (LRF_ExpandHost(o.instance, "gamma.example", &mid) && LRF_ExpandAddr(mid, "10.0.0.1", &out) &&
                out.size() > kLrfInstanceMax)
                std::abort();
        }
    }
    std::fclose(f);
    return 0;
}

int sufOne(const uint8_t* data, size_t size) {
    // The process id keeps runs side by side from sharing a file.
    static std::string path = "/tmp/suf_one." + std::to_string(getpid());
    FILE* w = std::fopen(path.c_str(), "w");
    if (!w) return 0;
    std::fwrite(data, 1, size, w);
    std::fclose(w);
    SUF_Close();
    SUF_filename = path;
    SufLine l;
    int n = 0;
    // The count bounds the reading should the end never be reported.
    while (SUF_Next(&l) == 0 && n++ < 100000) {
        if (l.name.find(':') != std::string::npos) std::abort();
    }
    // A registration changed on top of whatever the file holds stays readable.
    if (SUF_Delete(l.name) == 0 && size < 4096) {
        SufLine a;
        a.name = "fuzz";
        a.path = "/p";
        a.flag = "QZs_NO_START";
        if (SUF_Append(a) != 0) std::abort();
        // Without going back to the start, the search would begin wherever the file was last left.
        SUF_Rewind();
        bool found = false;
        while (SUF_Next(&l) == 0) found = found || l.name == "fuzz";
        if (!found) std::abort();
    }
    SUF_Close();
    unlink(path.c_str());
    return 0;
}
