// A reader of trapd's stream that comes back: it names the last number it
// took (RESUME) and reads trapd's answer and the traps that follow.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "qzsnmp_trapresume.h"
#include "trapd_fixture.h"

struct ResumeAnswer {
    bool came = false;
    uint64_t next = 0, missed = 0;
};

inline void sendResume(StreamReader& r, uint64_t last) {
    const std::string rec = QZtrapResumeRequest(last);
    ASSERT_EQ(ssize_t(rec.size()), write(r.fd(), rec.data(), rec.size()));
}

// trapd's answer, when it is the next record.
inline ResumeAnswer readResumeAnswer(StreamReader& r) {
    ResumeAnswer a;
    StreamRecord rec;
    if (!r.next(&rec) || rec.header.status != QZ_TRAPSTREAM_RESUMED ||
        rec.message.size() != size_t(QZ_TRAPSTREAM_RESUMED_LEN))
        return a;
    a.came = true;
    QZtrapResumedFields(reinterpret_cast<const uint8_t*>(rec.message.data()), &a.next, &a.missed);
    return a;
}

// The specific numbers of the next count trap records; -1 for anything else.
inline std::vector<int> readTraps(StreamReader& r, size_t count) {
    std::vector<int> got;
    StreamRecord rec;
    while (got.size() < count && r.next(&rec))
        got.push_back(rec.header.status == QZ_TRAPSTREAM_TRAP ? specificOf(rec) : -1);
    return got;
}
