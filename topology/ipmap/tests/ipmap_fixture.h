// The object database with the base fields and the XX Map fields, as the
// install step loads them, and the "xxmap" log records read back from a log
// port of the trace and log facility.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fields.h"
#include "ntl_fixture.h"
#include "qztest.h"
#include "qztl.h"
#include "vadodebug.h"

namespace ipmaptest {

inline void loadStationFields() {
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                              std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
                                              std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
}

// Binds the library's log component (50) to a port that keeps every class.
inline void listenToLog() {
    ASSERT_GE(ntltest::facilityWithPort(true, QZTL_QZEXTERNAL, 0xFFFFFFFFu), 0);
    err_num st = 0;
    tl_bind_type bf{};
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = 1;
    set_of_32 all = 0xFFFFFFFFu;
    ASSERT_EQ(0, ntl_bind(0, 50, bf, &st));
    ASSERT_EQ(0, ntl_control(50, nullptr, enable, nullptr, ctl, -1, &st));
    ASSERT_EQ(0, ntl_control(50, nullptr, set_class, &all, ctl, -1, &st));
}

// The formatted lines logged since the last call.
inline std::string takeLog() {
    std::string out;
    for (const std::string& rec : ntltest::drain(QZTL_QZEXTERNAL, true)) {
        std::string data = ntltest::dataOf(rec);
        char text[QZTL_RECORD_SIZE];
        if (QZuTLFormat(data.data(), data.size(), nullptr, text, sizeof text) >= 0) out += std::string(text) + "\n";
    }
    return out;
}

// The opened database, the field layer's statics and a listening log.
class Db : public ::testing::Test {
protected:
    void SetUp() override {
        loadStationFields();
        ASSERT_EQ(0, QZwDbInit());
        listenToLog();
        _isGTM = 0;
        Fields::initStatics();
        takeLog();
    }
    void TearDown() override {
        for (QZwObjectId id : made_) Fields::uncache(id);
        _isGTM = 0;
    }
    QZwObjectId object(const std::string& name) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
        EXPECT_NE(0u, id) << name;
        made_.push_back(id);
        return id;
    }
    static QZwFieldId field(const char* name) { return QZwDbFieldNameToFieldId(name); }
    // A list field's elements as text ("" when it has no value).
    static std::string listOf(QZwObjectId obj, const char* name) {
        QZwFieldValue* v = QZwDbGetFieldValue(obj, field(name));
        std::string out;
        if (v != nullptr && v->is_list)
            for (int i = 0; i < v->un.list_val->count; ++i) {
                if (i) out += ",";
                const QZwListFieldEntry& e = v->un.list_val->list[i];
                out += v->field_type == qzwStringField ? std::string(e.un.string_val ? e.un.string_val : "")
                                                       : std::to_string(e.un.int_val);
            }
        QZwDbFreeFieldValue(v);
        return out;
    }
    std::vector<QZwObjectId> made_;
};

}  // namespace ipmaptest
