/*
 * Feeds one byte buffer, wrapped as a stream by fmemopen, to the definition parser or to the table
 * loader, and sends all listings and messages to a shared /dev/null stream. Empty input or a
 * failed open returns 1 at once; otherwise each function closes its stream and calls oc_free_all
 * after the last use of the records.
 */
#include "decode_one.h"

#include <cstdio>

#include "oc_listing.h"
#include "oc_parser.h"
#include "oc_table.h"

namespace {

FILE* nullSink() {
    static FILE* sink = fopen("/dev/null", "w");
    return sink;
}

}  // namespace

int mocutilParserOne(const uint8_t* data, size_t size) {
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in || size == 0) {
        if (in) fclose(in);
        return 1;
    }
    OcParser parser(in, nullSink());
    int complete = 0;
    try {
        char* pos = nullptr;
        while (parser.get_line(&pos) == 0) {
        }
        while (!parser.end_of_inputfile()) {
            oc_template* rec = oc_new<oc_template>();
            char* next = nullptr;
            if (parser.parse_object_class(pos, rec, &next) != 0) {
                oc_list_class(nullSink(), rec);
                parser.skip_definition(&pos);
                continue;
            }
            // A definition that runs into the end of the stream throws out of parse_object_class
            // and is not counted here.
            if (parser.check_required() > 0) ++complete;
            oc_list_class(nullSink(), rec);
            while (parser.get_line(&pos) == 0) {
            }
        }
    } catch (const OcEndOfInput&) {
    }
    fclose(in);
    oc_free_all();
    return complete > 0 ? 0 : 1;
}

int mocutilMibFileOne(const uint8_t* data, size_t size) {
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!in || size == 0) {
        if (in) fclose(in);
        return 1;
    }
    OcTable table;
    int r = table.load(in);
    fclose(in);
    table.write(nullSink());
    oc_list_all(nullSink(), table.head());
    oc_free_all();
    return r == 0 ? 0 : 1;
}
