// One row into varInfo, expInfo or colData per call.
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "snmpcolapi.h"

using zrdb::format;

namespace {

// The column items of one row and the row item around them.
class RowItems {
public:
    // Keeps the table pointer as given, so the name must outlive the object; the callers pass
    // literals.
    explicit RowItems(const char* table) : table_(table) {
        seq_init(&rows_);
        seq_init(&columns_);
    }
    // Frees the sequences only; the texts the columns point to belong to the caller. columns_ is
    // released here, not through the copy of it that insert puts into the row item.
    ~RowItems() {
        seq_free_buffer(&columns_);
        seq_free_buffer(&rows_);
    }
    // A copy would free the same buffers a second time.
    RowItems(const RowItems&) = delete;
    RowItems& operator=(const RowItems&) = delete;

    // Stores the pointer, not the characters: value must stay valid and unchanged until insert has
    // run.
    void text(const char* name, const char* value, int32_t kind = QDL_KIND_TEXT) {
        QDL_Column c{};
        c.name = name;
        c.kind = kind;
        c.value.text = value;
        seq_add(&columns_, &c, sizeof c);
    }
    void integer(const char* name, int32_t value) {
        QDL_Column c{};
        c.name = name;
        c.kind = QDL_KIND_INTEGER;
        c.value.integer = value;
        seq_add(&columns_, &c, sizeof c);
    }
    void real(const char* name, float value) {
        QDL_Column c{};
        c.name = name;
        c.kind = QDL_KIND_FLOAT;
        c.value.real = value;
        seq_add(&columns_, &c, sizeof c);
    }

    // QDL_insert_rows of the row at the operation's level, which it ends.
    int insert(zrDbHandle* h, const std::string& shown) {
        // Takes columns_ as it stands now, so every column has to be added before this call. It is
        // meant for one call per object, as it appends a row item each time but passes a row count
        // of 1.
        QDL_Row r{};
        r.table = table_;
        r.columns = columns_;
        r.ncolumns = seq_len(&columns_);
        seq_add(&rows_, &r, sizeof r);
        // Either way the level is over when insert returns: abandoned on failure, finished on
        // success. The trace line is written only after the store took the row.
        if (!zrdb::protectedCall(h, __LINE__, [&] { QDL_insert_rows(h->qdlInstance, h->qdlConnection, &rows_, 1); })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, shown, ZR_TRACE_INSERT);
        return zrdb::finishLevel(h);
    }

private:
    const char* table_;
    QDL_Sequence rows_, columns_;
};

// Returns 1 from the enclosing function when the handle isn't open, so it must come first there,
// with h in scope. It expands to several statements and declares traced, so it can't stand under
// an if without braces.
#define SQL_FRAME(name)                                    \
    zrdb::Traced traced(h, __LINE__, ZR_FILE, name);       \
    h->sqlCode = 0;                                        \
    if (zrdb::notOpen(h)) return 1

}  // namespace

void zrColCollectTimeText(const char* collectTime, char out[32]) {
    int first = 0, second = 0, year = 0, hours = 0, minutes = 0, seconds = 0;
    sscanf(collectTime ? collectTime : "", "%2d/%2d/%2d %2d:%2d:%2d", &first, &second, &year, &hours, &minutes,
           &seconds);
    year += year > 69 ? 1900 : 2000;
    // The remainders hold each number to its width, so the text fits well within the 32
    // characters.
    snprintf(out, 32, "%04d.%02d.%02d %02d:%02d:%02d", year % 10000, first % 100, second % 100, hours % 100,
             minutes % 100, seconds % 100);
}

int zrInsertVarInfoSQL(zrDbHandle* h, VarInfoRec rec) {
    SQL_FRAME("zrInsertVarInfoSQL");
    return zrdb::atLevel(h, "zrInsertVarInfoSQL", [&] {
        RowItems row("varInfo");
        row.text("varID", rec.varID);
        // An empty name is left out of the row, so the database gives the column its default;
        // empty units and type are sent as empty texts.
        if (rec.varName[0]) row.text("varName", rec.varName);
        row.text("varUnits", rec.varUnits);
        row.text("varType", rec.varType);
        std::string shown;
        // Formatting is skipped unless inserts are traced; insert then gets an empty text.
        if (zrdb::tracing(h, ZR_TRACE_INSERT))
            shown = format("QDL_insert_rows( varinfo varID=(%s), varName=(%s), varUnits=(%s), varType=(%s)", rec.varID,
                           rec.varName, rec.varUnits, rec.varType);
        return row.insert(h, shown);
    });
}

int zrInsertExpInfoSQL(zrDbHandle* h, ExpInfoRec rec) {
    SQL_FRAME("zrInsertExpInfoSQL");
    return zrdb::atLevel(h, "zrInsertExpInfoSQL", [&] {
        // All five columns are sent, the empty ones too.
        RowItems row("expInfo");
        row.text("expLabel", rec.expLabel);
        row.text("expression", rec.expression);
        row.text("expName", rec.expName);
        row.text("expDesc", rec.expDesc);
        row.text("expUnits", rec.expUnits);
        std::string shown;
        if (zrdb::tracing(h, ZR_TRACE_INSERT))
            shown = format(
                "QDL_insert_rows( expInfo expLabel=(%s), expression=(%s), expName=(%s), expDesc=(%s), expUnits=(%s)",
                rec.expLabel, rec.expression, rec.expName, rec.expDesc, rec.expUnits);
        return row.insert(h, shown);
    });
}

int zrInsertColDataSQL(zrDbHandle* h, ColDataRec rec) {
    SQL_FRAME("zrInsertColDataSQL");
    // Declared outside the lambda because the row keeps a pointer to it until the insert is done.
    char when[32];
    zrColCollectTimeText(rec.collectTime, when);
    return zrdb::atLevel(h, "zrInsertColDataSQL", [&] {
        RowItems row("colData");
        // varID, expName and stringValue are left out when empty, so a value of an expression
        // carries no empty varID.
        if (rec.varID[0]) row.text("varID", rec.varID);
        if (rec.expName[0]) row.text("expName", rec.expName);
        row.text("collectTime", when, QDL_KIND_DATETIME);
        row.integer("startTicks", rec.startTicks);
        row.integer("stopTicks", rec.stopTicks);
        row.text("hostName", rec.hostName);
        row.text("ipAddr", rec.ipAddr);
        row.text("instance", rec.instance);
        if (rec.stringValue[0]) row.text("stringValue", rec.stringValue);
        // Narrowed to single precision: 16777217 is stored as 16777216. The trace line below
        // prints the double, and collectTime as the caller gave it, not as converted.
        row.real("floatValue", float(rec.floatValue));
        std::string shown;
        if (zrdb::tracing(h, ZR_TRACE_INSERT))
            shown = format("QDL_insert_rows( colData varID=(%s), expName=(%s), collectTime=(%s), startTicks=(%d), "
                           "stopTicks=(%d), hostName=(%s), ipAddr=(%s), instance=(%s), stringValue=(%s), "
                           "floatValue=(%f)",
                           rec.varID, rec.expName, rec.collectTime, rec.startTicks, rec.stopTicks, rec.hostName,
                           rec.ipAddr, rec.instance, rec.stringValue, rec.floatValue);
        return row.insert(h, shown);
    });
}
