// The pieces of the registration writer, each writing to an open file.
#pragma once

#include <stdio.h>

class ActionList;
class Menu;
class MenuItem;
class MenuItemList;
class App;
class ToolItem;
class ToolItemList;

// The text with a backslash before every double quote and backslash, in one
// buffer that the next call overwrites; at most 8192 bytes, cut at a whole
// character (also at the first invalid one).
const char* escapeRegString(const char* text);
void writeMenus(FILE* file, MenuItemList* items);
void writeMenuBar(FILE* file, MenuItem* entry);
void writeMenu(FILE* file, Menu* menu);
void writeCascadeMenus(FILE* file, MenuItem* item);
void writeMenuItems(FILE* file, MenuItemList* items);
void writeObjectMenuItem(FILE* file, MenuItem* item);
void writeActions(FILE* file, ActionList* actions);
void writeTools(FILE* file, ToolItemList* tools);
void writeTool(FILE* file, ToolItem* tool);
void writeEnrollments(FILE* file, App* app);
