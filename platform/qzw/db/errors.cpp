// The error variable of the object database and the map API, and its texts.
#include "internal.h"

// Holds the result code of the latest call in one variable for the whole process and turns codes
// into English texts. The database calls clear it on entry through Call and set it through fail,
// so a caller has to read it before making the next call. The two functions here only read:
// QZwError returns the variable, and QZwErrorMsg looks up whatever code it is given, which need
// not be the current one.
int _QZwError = 0;

namespace {

// One row of the table. A code should appear once, since the search stops at the first match; a
// text may serve several codes, as "Invalid symbol type" does for 121, 122 and 145, so callers
// must tell errors apart by code.
struct Text {
    int code;
    const char* text;
};

// Database codes first, then the map API's, which share the variable.
const Text kTexts[] = {
    {QZW_ERR_NONE, "Success"},
    {1, "No application"},
    {2, "Already in a map session"},
    {QZW_ERR_NO_MEMORY, "Out of memory or invalid element"},
    {11, "Unknown menu function"},
    {15, "Not a registered application of the map program"},
    {17, "Registration updates are not locked by this application"},
    {QZW_ERR_NOT_INITIALIZED, "Object database not initialized"},
    {QZW_ERR_UNREACHABLE, "Object database unreachable"},
    {30, "No such action"},
    {31, "Action already exists"},
    {32, "Action does not apply"},
    {34, "Invalid selection rule"},
    {35, "Invalid minimum selection count"},
    {36, "Invalid maximum selection count"},
    {40, "No such menu item"},
    {42, "No menu item information"},
    {44, "Precedence outside 0 to 100"},
    {47, "Menu item is still in a menu"},
    {48, "Menu item still has functions"},
    {50, "No such menu"},
    {51, "Menu or menu item already exists"},
    {52, "Menu items still cascade to the menu"},
    {53, "Menu still has items"},
    {55, "Registration information missing"},
    {56, "Name already in use"},
    {57, "Registration file outside the registration directory"},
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
    {85, "Submap parent object not found"},
    {110, "Submap window is not shown"},
    {111, "Submap window cannot be closed"},
    {112, "Submap is not open"},
    {142, "Invalid symbol variety"},
    {146, "Invalid submap name style"},
    {147, "Invalid object name style"},
    {148, "Invalid symbol behavior"},
    {181, "Connection endpoint not found"},
    {187, "Invalid connection endpoint name style"},
    {240, "No map session"},
    {241, "No answer from the map program in time"},
    {242, "Connection to the map program lost"},
    {243, "Answer of the map program not understood"},
    {244, "Invalid map session location"},
    {245, "Map program cannot be reached"},
};

}  // namespace

// Starts no Call, unlike the database functions: that would clear the variable before it could be
// returned.
extern "C" int QZwError(void) { return _QZwError; }

// The result is a string constant, never null, and the caller must not free it. Asking for a text
// leaves the error variable as it was.
extern "C" const char* QZwErrorMsg(int code) {
    // The rows are not in numeric order (208 comes before 85), so the table is searched from the
    // front and a binary search would miss entries.
    for (const Text& t : kTexts)
        if (t.code == code) return t.text;
    // Reached for a code without a row, so a new error code needs its own line in the table.
    return "Unknown error";
}
