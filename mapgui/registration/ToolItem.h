// A tool of the tool palette as an application registers it, or as the
// palette shows it (merged from the items of one label): its icon, label,
// selection mechanisms and actions; and the tool containers.
#pragma once

#include "qzlist.h"
#include "qzutil.h"
#include "registration/MenuItem.h"

class App;
class ApplTool;

// Tool marks: the selection mechanisms and the pending update's marks.
enum ToolItemFlag {
    toolSingleClick = 0x1,
    toolDoubleClick = 0x2,
    toolDragDrop = 0x4,
    toolAdded = 0x8,    // added during the running update
    toolRemoved = 0x10, // removed during the running update
};

// Icon kinds of a registration.
enum { toolIconSolid = 0, toolIconGif = 1, toolIconBitmap = 2 };

class ToolItem {
public:
    // No texts, precedence -1, drag and drop on, an empty function list; the
    // icon and label colours are the display shell's defaults when it exists.
    ToolItem();
    // A copy of the other's id (or of `id` when given), label, colours, icon
    // file, drag bitmap, marks, icon kind and precedence; an empty function
    // list; the owner is not copied.
    ToolItem(const ToolItem& other, const char* id);
    ToolItem(const ToolItem&) = delete;
    ToolItem& operator=(const ToolItem&) = delete;
    // Deletes the function list and frees the texts (freeNames).
    ~ToolItem();
    // A colour that is the display shell's default is shared, never freed.
    void freeNames();

    // The text setters store a copy.
    const char* itemId() const { return itemId_; }
    void setItemId(const char* id);
    const char* label() const { return label_; }
    void setLabel(const char* label);
    int precedence() const { return precedence_; }
    void setPrecedence(int precedence) { precedence_ = precedence; }
    const char* appName() const { return appName_; }
    void setAppName(const char* name);
    int iconKind() const { return iconKind_; }
    void setIconKind(int kind) { iconKind_ = kind; }
    const char* iconFile() const { return iconFile_; }
    void setIconFile(const char* file);
    const char* iconColor() const { return iconColor_; }
    void setIconColor(const char* color);
    const char* labelColor() const { return labelColor_; }
    void setLabelColor(const char* color);
    const char* dragBitmap() const { return dragBitmap_; }
    void setDragBitmap(const char* name);
    ItemFuncList* functions() const { return functions_; }

    unsigned int flags() const { return flags_; }
    void setFlags(unsigned int flags) { flags_ = flags; }
    void setSingleClick() { flags_ |= toolSingleClick; }
    void clearSingleClick() { flags_ &= ~toolSingleClick; }
    bool isSingleClick() const { return (flags_ & toolSingleClick) != 0; }
    void setDoubleClick() { flags_ |= toolDoubleClick; }
    void clearDoubleClick() { flags_ &= ~toolDoubleClick; }
    bool isDoubleClick() const { return (flags_ & toolDoubleClick) != 0; }
    void setDragDrop() { flags_ |= toolDragDrop; }
    void clearDragDrop() { flags_ &= ~toolDragDrop; }
    bool acceptsDragDrop() const { return (flags_ & toolDragDrop) != 0; }
    void markAdded() { flags_ |= toolAdded; }
    void clearAdded() { flags_ &= ~toolAdded; }
    bool isAdded() const { return (flags_ & toolAdded) != 0; }
    void markRemoved() { flags_ |= toolRemoved; }
    void clearRemoved() { flags_ &= ~toolRemoved; }
    bool isRemoved() const { return (flags_ & toolRemoved) != 0; }

    // A palette tool: its button (null without a palette) and whether the
    // user may run it.
    ApplTool* tool() const { return tool_; }
    void setTool(ApplTool* button) { tool_ = button; }
    int isPermitted() const { return permitted_; }
    void setPermitted(int permitted) { permitted_ = permitted; }

    unsigned int flags_ = 0;  // first member: the mechanisms and marks
    int precedence_ = precedenceUnset;
    int iconKind_ = toolIconSolid;
    char* iconColor_ = nullptr;
    char* iconFile_ = nullptr;
    char* labelColor_ = nullptr;
    char* dragBitmap_ = nullptr;
    char* itemId_ = nullptr;
    char* label_ = nullptr;
    ItemFuncList* functions_ = nullptr;  // actions only (2, 1)
    char* appName_ = nullptr;
    ApplTool* tool_ = nullptr;
    int permitted_ = 0;

private:
    // The colour texts are the display shell's own while these are set.
    bool iconColorShared_ = false;
    bool labelColorShared_ = false;
};

class ToolItemListIter;

// An application's tools in registration order; a tool is held once.
class ToolItemList : public _List {
public:
    ToolItemList() {}
    ~ToolItemList() override {}
    // 1 appended, 0 already in the list, -1 out of memory.
    int add(ToolItem* tool) {
        if (_List::isIn(tool))
            return 0;
        return _List::insert(tool) == 0 ? 1 : -1;
    }
    void remove(ToolItem* tool) { _List::remove(tool); }
    QZwBoolean isIn(ToolItem* tool) const { return _List::isIn(tool); }
    // The first tool whose id equals `id`, or null.
    inline ToolItem* find(const char* id);
    // The tools just ahead of and just behind `tool` (null at either end);
    // both null when it is not in the list.
    inline void neighbours(ToolItem* tool, ToolItem** before, ToolItem** after);
    // A new list holding the same tools (empty for a null list); null when
    // memory runs out.
    static inline ToolItemList* clone(ToolItemList* list);
};

class ToolItemListIter : public _ListIter {
public:
    explicit ToolItemListIter(_List* l) : _ListIter(l) {}
    explicit ToolItemListIter(_List& l) : _ListIter(l) {}
    ToolItem* operator()() { return static_cast<ToolItem*>(_ListIter::operator()()); }
    ToolItem* operator++() { return static_cast<ToolItem*>(_ListIter::operator++()); }
    ToolItem* operator++(int) { return static_cast<ToolItem*>(_ListIter::operator++(0)); }
};

inline ToolItem* ToolItemList::find(const char* id) {
    ToolItemListIter it(this);
    for (ToolItem* t = it++; t != nullptr; t = it++)
        if (strcmp_new(t->itemId(), id) == 0)
            return t;
    return nullptr;
}

inline void ToolItemList::neighbours(ToolItem* tool, ToolItem** before, ToolItem** after) {
    *before = nullptr;
    *after = nullptr;
    ToolItem* previous = nullptr;
    ToolItemListIter it(this);
    for (ToolItem* t = it++; t != nullptr; t = it++) {
        if (t == tool) {
            *before = previous;
            *after = it();
            return;
        }
        previous = t;
    }
}

inline ToolItemList* ToolItemList::clone(ToolItemList* list) {
    ToolItemList* copy = new (std::nothrow) ToolItemList;
    if (copy == nullptr || list == nullptr)
        return copy;
    ToolItemListIter it(list);
    for (ToolItem* t = it++; t != nullptr; t = it++)
        copy->add(t);
    return copy;
}

// Tools in descending precedence, equal ones in their order of addition.
// Never compares equal: searched and emptied by identity.
class ToolItemPrecList : public _OrderList {
public:
    ToolItemPrecList() {}
    ~ToolItemPrecList() override {}
    int keyCmp(const void* stored, const void* added) override {
        return effectivePrecedence(static_cast<const ToolItem*>(added)->precedence()) >
                       effectivePrecedence(static_cast<const ToolItem*>(stored)->precedence())
                   ? 1
                   : -1;
    }
    int add(ToolItem* tool) { return _OrderList::insert(tool, tool); }
    void remove(ToolItem* tool) { _List::remove(tool); }
    ToolItem* first() const { return count > 0 ? static_cast<ToolItem*>(head.forw->data) : nullptr; }
    // The first tool whose id equals `id`, or null.
    ToolItem* find(const char* id) {
        ToolItemListIter it(this);
        for (ToolItem* t = it++; t != nullptr; t = it++)
            if (strcmp_new(t->itemId(), id) == 0)
                return t;
        return nullptr;
    }
};

// A registered tool and the application that registered it, while the
// palette is built in precedence order.
struct ToolAuxEntry {
    ToolItem* tool = nullptr;  // first member: the order compares its precedence
    App* app = nullptr;
};

class ToolAuxPrecList : public _OrderList {
public:
    ToolAuxPrecList() {}
    ~ToolAuxPrecList() override {}
    int keyCmp(const void* stored, const void* added) override {
        return effectivePrecedence(static_cast<const ToolAuxEntry*>(added)->tool->precedence()) >
                       effectivePrecedence(static_cast<const ToolAuxEntry*>(stored)->tool->precedence())
                   ? 1
                   : -1;
    }
    int add(ToolAuxEntry* entry) { return _OrderList::insert(entry, entry); }
    void remove(ToolAuxEntry* entry) { _List::remove(entry); }
};

class ToolAuxPrecListIter : public _ListIter {
public:
    explicit ToolAuxPrecListIter(ToolAuxPrecList* l) : _ListIter(l) {}
    ToolAuxEntry* operator()() { return static_cast<ToolAuxEntry*>(_ListIter::operator()()); }
    ToolAuxEntry* operator++() { return static_cast<ToolAuxEntry*>(_ListIter::operator++()); }
    ToolAuxEntry* operator++(int) { return static_cast<ToolAuxEntry*>(_ListIter::operator++(0)); }
};
