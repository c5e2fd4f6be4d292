// The access layer's status texts, from "zrfilterapi.cat".
#include "qzcat.h"
#include "zrfilterapi.h"

// Maps a numeric status to readable text: the function scans a static table from the top and hands
// the matching row's message number and English text to _zrfilterapiMsg. A status without a row
// gets the text for an unknown error.
QZ_DEFINE_MSG_CATALOG(_zrfilterapiMsg, "zrfilterapi.cat", Program)

const char* zrFilterStatusText(int status) {
    struct Text {
        int status;
        int number;
        const char* text;
    };
    // The message number is separate from the status: status 20 carries number 10, and 26 carries
    // 17, since the fallback below uses 16. A new row needs a number no other row has.
    static const Text kTexts[] = {
        {0, 1, "Filter file access request completed successfully."},
        {1, 2, "The requested filter file was not found."},
        {2, 3, "Error occurred while attempting to access the filter file."},
        {3, 4, "Memory access error."},
        {4, 5, "The specified filter was not found in the filter file."},
        {5, 6, "Insufficient space for requested filter."},
        {6, 7, "The filtername already exists in the filter file."},
        {7, 8, "The filter file is empty."},
        {8, 9, "The filter file is not in the required format."},
        {20, 10, "Error occurred while attempting to resolve a hostname."},
        {21, 11, "Error occurred while attempting to resolve a reference to another filter."},
        {22, 12, "Filter reference format error."},
        {23, 13, "Time format error."},
        {24, 14, "Filter exceeds filter buffer size.  You may delete some objects and try again."},
        {25, 15, "No file name was specified."},
        {26, 17, "The filter's name, description or content holds text of the filter file's format and cannot be "
                 "stored."},
    };
    for (const Text& t : kTexts)
        if (t.status == status) return _zrfilterapiMsg(1, t.number, t.text);
    // Reached for statuses between the ranges, such as 9 or 19, and for negative ones.
    return _zrfilterapiMsg(1, 16, "Unknown Filter API error.");
}
