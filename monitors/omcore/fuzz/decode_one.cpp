#include "decode_one.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "om_config.h"
#include "om_record.h"
#include "om_session.h"
#include "om_stream.h"
#include "om_text.h"

int omRecordsOne(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t chunk = 1 + data[0] % RecordStream::kReadSize;
    size_t at = 1;
    OmTrace trace("OMfuzz", "");
    RecordStream stream(
        [&](char* buf, int max) {
            size_t n = std::min({chunk, static_cast<size_t>(max), size - at});
            memcpy(buf, data + at, n);
            at += n;
            return static_cast<int>(n);
        },
        trace);
    int records = 0;
    while (stream.getnextrec() > 0) {
        if (stream.recline.size() > RecordStream::kMaxRecord) abort();
        ParsedRecord rec;
        int rc = procrec(stream.recline, rec, trace, true, nullptr);
        if (rc >= 0 && rc != 999) {
            if (rc >= ParsedRecord::kMaxParms) abort();
            for (int i = 0; i <= rec.pi; ++i) {
                if (rec.inparm[i].size() > ParsedRecord::kMaxParm) abort();
                unescparm(rec.inparm[i]);
            }
        }
        ++records;
    }
    return records;
}

int omConfigOne(const uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f && size == 0) return 0;
    if (!f) return -1;
    FeederConfig cfg;
    OmTrace trace("OMfuzz", "");
    trace.setErrorStream(nullptr);
    FeederConfigFile file(cfg, trace);
    file.myfilename = "fuzzcfg";
    file.adopt(f);
    int rc = file.getsource();
    file.closeconfig();
    FILE* g = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (g) {
        file.adopt(g);
        file.getsourcex();
        file.closeconfig();
    }
    return rc == 1 ? 0 : 1;
}

int omLoadFileOne(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) return -1;
    OmTrace trace("OMfuzz", "");
    OmLoadFile file(trace);
    file.adopt(f);
    std::string line;
    int records = 0;
    while (file.getloadrec(&line) > 0) {
        if (line.size() > RecordStream::kMaxRecord || line.empty() || line[0] == '#') abort();
        ParsedRecord rec;
        std::string id;
        if (procrec(line, rec, trace, true, [&] { omSequenceOf(line, &id); }) >= 0) ++records;
        if (id.size() > 30) abort();
    }
    return records;
}
