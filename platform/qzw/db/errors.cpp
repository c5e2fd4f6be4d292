// The error variable of the object database and the map API, and its texts.
#include "internal.h"

int _QZwError = 0;

namespace {

struct Text {
    int code;
    const char* text;
};

// Database codes first, then the map API's, which share the variable.
const Text kTexts[] = {
    {QZW_ERR_NONE, "Success"},
    {1, "No application"},
    {QZW_ERR_NO_MEMORY, "Out of memory or invalid element"},
    {QZW_ERR_NOT_INITIALIZED, "Object database not initialized"},
    {QZW_ERR_UNREACHABLE, "Object database unreachable"},
    {QZW_ERR_NO_SUCH_FIELD, "No such field"},
    {QZW_ERR_NAME_IN_USE, "Name already in use by another object"},
    {QZW_ERR_FIELD_EXISTS, "Field already exists with another type or flags"},
    {QZW_ERR_TOO_LONG, "Value too long"},
    {QZW_ERR_BAD_ARGUMENT, "Invalid argument"},
    {QZW_ERR_WRONG_TYPE, "Value does not match the field type"},
    {QZW_ERR_NO_VALUE, "Field has no value for this object"},
    {QZW_ERR_NO_SUCH_ENUM, "No such enumeration value"},
    {QZW_ERR_NO_SUCH_SNAPSHOT, "No such object database snapshot"},
    {QZW_ERR_SNAPSHOT_EXISTS, "Object database snapshot already exists"},
    {QZW_ERR_READ_ONLY, "Object database snapshot is read-only"},
    {QZW_ERR_STORAGE, "Object database storage failure"},
    {QZW_ERR_NO_SUCH_OBJECT, "No such object"},
    {82, "Object not on the map"},
    {83, "Invalid status"},
    {84, "Object is unmanaged"},
    {87, "Object is acknowledged"},
    {91, "Map not open"},
    {92, "Map is read-only"},
    {101, "Object already has a child submap"},
    {102, "No such submap"},
    {103, "Invalid submap policy"},
    {104, "Layout style not allowed"},
    {105, "Invalid plane mask"},
    {106, "Invalid position"},
    {107, "Invalid creation flags"},
    {108, "Submap permission denied"},
    {121, "Invalid symbol type"},
    {122, "Invalid symbol type"},
    {141, "No such symbol"},
    {143, "Invalid symbol status"},
    {144, "Invalid status source"},
    {145, "Invalid symbol type"},
    {149, "Status source does not allow this"},
    {182, "Connection has no endpoints"},
    {183, "Connection endpoints are the same symbol"},
    {184, "Connection endpoints are on different submaps"},
    {185, "Connection endpoint is not an icon"},
    {186, "Connection endpoint on a submap without a backbone"},
    {188, "Connection inside a meta-connection submap"},
    {208, "No window of the map is open"},
};

}  // namespace

extern "C" int QZwError(void) { return _QZwError; }

extern "C" const char* QZwErrorMsg(int code) {
    for (const Text& t : kTexts)
        if (t.code == code) return t.text;
    return "Unknown error";
}
