// A tool palette item record.
#include "registration/ToolItem.h"

#include <cstdlib>
#include <initializer_list>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "qztext.h"

namespace {

// The display shell's resources, when it exists.
EuiResources* shellResources() { return _displayShellPtr != nullptr ? _displayShellPtr->resources : nullptr; }

// The copy is made before the old text is freed, so value may point into the field it replaces.
void replaceText(char*& field, const char* value) {
    char* copy = _QZstrdup(value);
    free(field);
    field = copy;
}

}  // namespace

ToolItem::ToolItem() : functions_(new ItemFuncList) {
    // The colours are borrowed from the shell's resources, and the shared flags keep this item
    // from freeing them. Without a display shell the members keep their initial values.
    if (EuiResources* r = shellResources()) {
        iconColor_ = r->applShellIconColor;
        labelColor_ = r->applShellLabelColor;
        iconColorShared_ = labelColorShared_ = true;
    }
    setDragDrop();
}

ToolItem::ToolItem(const ToolItem& other, const char* id) : functions_(new ItemFuncList) {
    itemId_ = _QZstrdup(id != nullptr ? id : other.itemId_);
    label_ = _QZstrdup(other.label_);
    iconColorShared_ = other.iconColorShared_;
    // A shared colour is passed on as the same pointer, an owned one is duplicated; otherwise two
    // items would free one text. The flag is copied first because this choice reads it.
    iconColor_ = iconColorShared_ ? other.iconColor_ : _QZstrdup(other.iconColor_);
    labelColorShared_ = other.labelColorShared_;
    labelColor_ = labelColorShared_ ? other.labelColor_ : _QZstrdup(other.labelColor_);
    iconFile_ = _QZstrdup(other.iconFile_);
    dragBitmap_ = _QZstrdup(other.dragBitmap_);
    flags_ = other.flags_;
    iconKind_ = other.iconKind_;
    precedence_ = other.precedence_;
}

ToolItem::~ToolItem() {
    delete functions_;
    freeNames();
}

void ToolItem::freeNames() {
    if (!iconColorShared_)
        free(iconColor_);
    if (!labelColorShared_)
        free(labelColor_);
    iconColor_ = labelColor_ = nullptr;
    // With pointers and flags both reset, a second call frees only nulls. The destructor may
    // therefore follow an explicit freeNames.
    iconColorShared_ = labelColorShared_ = false;
    for (char** text : {&iconFile_, &dragBitmap_, &itemId_, &label_, &appName_}) {
        free(*text);
        *text = nullptr;
    }
}

void ToolItem::setItemId(const char* id) { replaceText(itemId_, id); }
void ToolItem::setLabel(const char* label) { replaceText(label_, label); }
void ToolItem::setAppName(const char* name) { replaceText(appName_, name); }
void ToolItem::setIconFile(const char* file) { replaceText(iconFile_, file); }
void ToolItem::setDragBitmap(const char* name) { replaceText(dragBitmap_, name); }

void ToolItem::setIconColor(const char* color) {
    char* copy = _QZstrdup(color);
    // A shared colour belongs to the shell's resources, so it is dropped without being freed.
    if (!iconColorShared_)
        free(iconColor_);
    iconColor_ = copy;
    // From here on the item owns its copy, and the next setIconColor or freeNames frees it.
    iconColorShared_ = false;
}

void ToolItem::setLabelColor(const char* color) {
    char* copy = _QZstrdup(color);
    if (!labelColorShared_)
        free(labelColor_);
    labelColor_ = copy;
    labelColorShared_ = false;
}
