// The table of the words a registration names after "f.": the two reference
// forms and the map program's built-in functions, each with its availability
// columns, handler and argument or sub-menu creator. Constant data.
#include "RowHandlers.h"
#include "registration/MapCommands.h"
#include "registration/MenuFunctions.h"
#include "registration/SubMenus.h"

FunctionKeyword Functions[functionRows] = {
    {"action", 1, 0x001, 0, 0, nullptr, 0, nullptr},
    {"menu", 2, 0x001, 0, 0, nullptr, 0, nullptr},
    {"nothing", 4, 0x18c, 0, 0, nullptr, 0, nullptr},
    {"new_map", 4, 0x18c, 0, 0, dialogRow, 2, nullptr},
    {"config_map", 4, 0x10c, 0, 0, dialogRow, 3, nullptr},
    {"avail_maps", 4, 0x18c, 0, 0, dialogRow, 4, nullptr},
    {"save_map", 4, 0x10c, 0, 0, dialogRow, 5, nullptr},
    {"map_desc", 4, 0x10c, 0, 0, dialogRow, 6, nullptr},
    {"create_snap", 4, 0x104, 0, 0, dialogRow, 7, nullptr},
    {"avail_snaps", 4, 0x10c, 0, 0, dialogRow, 8, nullptr},
    {"snap_desc", 4, 0x02c, 0, 0, dialogRow, 9, nullptr},
    {"add_obj", 4, 0x000, 0, 0, dialogRow, 10, nullptr},
    {"add_obj_desc", 4, 0x00c, 0, 0, dialogRow, 11, nullptr},
    {"set_attr", 4, 0x00c, 0, 0, dialogRow, 12, nullptr},
    {"set_selname", 4, 0x000, 1, 0, dialogRow, 13, nullptr},
    {"set_exec_app", 4, 0x00c, 0, 0, dialogRow, 15, nullptr},
    {"target_obj", 4, 0x00c, 0, 0, dialogRow, 16, nullptr},
    {"add_conn", 4, 0x000, 0, 0, dialogRow, 17, nullptr},
    {"change_icon", 4, 0x000, 0, 0, dialogRow, 19, nullptr},
    {"change_conn", 4, 0x000, 0, 0, dialogRow, 20, nullptr},
    {"sym_desc", 4, 0x00c, 0, 0, dialogRow, 21, nullptr},
    {"obj_desc", 4, 0x108, 1, 0, dialogRow, 22, nullptr},
    {"new_submap", 4, 0x100, 0, 0, dialogRow, 25, nullptr},
    {"list_submaps", 4, 0x10c, 0, 0, dialogRow, 26, nullptr},
    {"list_hidden", 4, 0x00c, 0, 0, dialogRow, 52, nullptr},
    {"sh_submap", 4, 0x100, 0, 0, dialogRow, 51, nullptr},
    {"submap_desc", 4, 0x00c, 0, 0, dialogRow, 27, nullptr},
    {"sel_objs", 4, 0x10c, 0, 0, dialogRow, 28, nullptr},
    {"locate_name", 4, 0x10c, 0, 0, dialogRow, 29, nullptr},
    {"locate_type", 4, 0x10c, 0, 0, dialogRow, 30, nullptr},
    {"locate_comment", 4, 0x10c, 0, 0, dialogRow, 31, nullptr},
    {"locate_status", 4, 0x10c, 0, 0, dialogRow, 32, nullptr},
    {"locate_attr", 4, 0x10c, 0, 0, dialogRow, 33, nullptr},
    {"locate_label", 4, 0x10c, 0, 0, dialogRow, 34, nullptr},
    {"set_access", 4, 0x00c, 0, 0, dialogRow, 36, nullptr},
    {"config_users", 4, 0x00c, 0, 0, dialogRow, 37, nullptr},
    {"disp_legend", 4, 0x18c, 0, 0, dialogRow, 40, nullptr},
    {"on_version", 4, 0x18c, 0, 0, dialogRow, 43, nullptr},
    {"app_index", 4, 0x18c, 0, 0, dialogRow, 49, nullptr},
    {"redolayout", 4, 0x00c, 0, 0, DoMenuFunction, 16, nullptr},
    {"close_snapshot", 4, 0x02c, 0, 0, DoMenuFunction, 2, nullptr},
    {"refresh_map", 4, 0x048, 0, 0, DoMenuFunction, 1, nullptr},
    {"select_highlighted", 4, 0x20c, 0, 0, DoMenuFunction, 13, nullptr},
    {"clear_highlights", 4, 0x20c, 0, 0, DoMenuFunction, 14, nullptr},
    {"submap_layout", 4, 0x002, 0, 0, nullptr, 0, CreateSubmapLayoutMenu},
    {"map_layout", 4, 0x002, 0, 0, nullptr, 0, CreateMapLayoutMenu},
    {"submap_label", 4, 0x002, 0, 0, nullptr, 0, CreateSubmapLabelMenu},
    {"map_label", 4, 0x002, 0, 0, nullptr, 0, CreateMapLabelMenu},
    {"manage_objects", 4, 0x000, 1, 0, DoMenuFunction, 19, nullptr},
    {"unmanage_objects", 4, 0x000, 1, 0, DoMenuFunction, 20, nullptr},
    {"acknowledge", 4, 0x008, 1, 0, DoMenuFunction, 21, nullptr},
    {"unacknowledge", 4, 0x008, 1, 0, DoMenuFunction, 22, nullptr},
    {"open_symbol", 4, 0x008, 1, 1, openSymbolRow, 0, nullptr},
    {"star_center", 4, 0x000, 1, 1, starCenterRow, 0, nullptr},
    {"change_symbol", 4, 0x000, 1, 1, changeSymbolRow, 0, nullptr},
    {"desc_symbol", 4, 0x00c, 1, 1, describeSymbolRow, 0, nullptr},
    {"delete_symbol", 4, 0x000, 1, 1, deletePopupSymbolRow, 0, nullptr},
    {"hide_symbol", 4, 0x000, 1, 1, hidePopupSymbolRow, 0, nullptr},
    {"desc_object", 4, 0x108, 1, 1, describeObjectRow, 0, nullptr},
    {"exit", 4, 0x18c, 0, 0, exitRow, 0, nullptr},
    {"delete_obj", 4, 0x000, 1, 0, DoMenuFunction, 9, nullptr},
    {"delete_obj_smap", 4, 0x000, 1, 0, DoMenuFunction, 8, nullptr},
    {"hide_obj", 4, 0x000, 1, 0, DoMenuFunction, 11, nullptr},
    {"hide_obj_smap", 4, 0x000, 1, 0, DoMenuFunction, 10, nullptr},
    {"delete_smap", 4, 0x000, 0, 0, DoMenuFunction, 12, nullptr},
    {"cut_obj_smap", 4, 0x000, 1, 0, DoMenuFunction, 3, nullptr},
    {"cut_obj", 4, 0x000, 1, 0, DoMenuFunction, 4, nullptr},
    {"copy_obj_smap", 4, 0x000, 1, 0, DoMenuFunction, 5, nullptr},
    {"copy_obj", 4, 0x000, 1, 0, DoMenuFunction, 6, nullptr},
    {"paste", 4, 0x400, 0, 0, DoMenuFunction, 7, nullptr},
    {"submap_user_plane", 4, 0x002, 0, 0, nullptr, 0, CreateSubmapUserPlaneMenu},
    {"map_user_plane", 4, 0x002, 0, 0, nullptr, 0, CreateMapUserPlaneMenu},
    {"unhide", 4, 0x000, 0, 0, DoMenuFunction, 17, nullptr},
    {"unhide_all", 4, 0x000, 0, 0, DoMenuFunction, 18, nullptr},
    {"task_index", 4, 0x18c, 0, 0, TaskIndex, 0, nullptr},
    {"product_help", 4, 0x18c, 0, 0, ProductHelp, 0, nullptr},
    {"function_index", 4, 0x18c, 0, 0, FunctionIndex, 0, nullptr},
    {"glossary", 4, 0x18c, 0, 0, Glossary, 0, nullptr},
    {"on_help", 4, 0x18c, 0, 0, HelpOnHelp, 0, nullptr},
    {"on_keys", 4, 0x18c, 0, 0, HelpOnKeys, 0, nullptr},
    {"obj_attributes", 4, 0x908, 1, 1, objectAttributesRow, 0, nullptr},
    {"sort_submap", 4, 0x002, 0, 0, nullptr, 0, CreateSortSubmapMenu},
    {"sort_label", 4, 0x000, 0, 0, DoMenuFunction, 32, nullptr},
    {"sort_name", 4, 0x000, 0, 0, DoMenuFunction, 33, nullptr},
    {"sort_address", 4, 0x000, 0, 0, DoMenuFunction, 34, nullptr},
    {"sort_status", 4, 0x000, 0, 0, DoMenuFunction, 35, nullptr},
    {"sort_type", 4, 0x000, 0, 0, DoMenuFunction, 36, nullptr},
    {"sort_none", 4, 0x000, 0, 0, DoMenuFunction, 37, nullptr},
    {"sort_mask", 4, 0x000, 0, 0, DoMenuFunction, 38, nullptr},
    {"sort_vendor", 4, 0x000, 0, 0, DoMenuFunction, 39, nullptr},
    {"sort_location", 4, 0x000, 0, 0, DoMenuFunction, 40, nullptr},
    {"sort_macaddr", 4, 0x000, 0, 0, DoMenuFunction, 41, nullptr},
    {"filter_submap", 4, 0x002, 0, 0, nullptr, 0, CreateFilterSubmapMenu},
    {"show_marginal", 4, 0x000, 0, 0, DoMenuFunction, 23, nullptr},
    {"show_critical", 4, 0x000, 0, 0, DoMenuFunction, 24, nullptr},
    {"show_normal", 4, 0x000, 0, 0, DoMenuFunction, 25, nullptr},
    {"show_unknown", 4, 0x000, 0, 0, DoMenuFunction, 26, nullptr},
    {"show_unmanaged", 4, 0x000, 0, 0, DoMenuFunction, 27, nullptr},
    {"show_acknowledge", 4, 0x000, 0, 0, DoMenuFunction, 28, nullptr},
    {"show_user1", 4, 0x000, 0, 0, DoMenuFunction, 29, nullptr},
    {"show_user2", 4, 0x000, 0, 0, DoMenuFunction, 30, nullptr},
    {"show_unreachable", 4, 0x000, 0, 0, DoMenuFunction, 31, nullptr},
};

int NumFunctions = functionRows;

namespace {

// The names are ASCII; the locale's case rules (a Turkish dotless i) must not
// decide whether a word names a row.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(const char* row, const char* word) {
    for (; *row != '\0' && *word != '\0'; ++row, ++word)
        if (asciiLower(*row) != asciiLower(*word))
            return false;
    return *row == *word;
}

}  // namespace

FunctionKeyword* findFunction(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < NumFunctions; ++i)
        if (sameWord(Functions[i].name, name))
            return &Functions[i];
    return nullptr;
}
