// A menu item record: its texts, the display form of its accelerator, and
// its working copy.
#include "registration/MenuItem.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "qztext.h"
#include "registration/Menu.h"

namespace {

// A working copy shares its record's texts until the save, so a text it
// replaces is not its own to free (assign frees the record's old one).
void replaceText(char*& field, const char* value, bool shared) {
    char* copy = _QZstrdup(value);
    if (!shared)
        free(field);
    field = copy;
}

void deleteFunctions(ItemFuncList* list) {
    if (list == nullptr)
        return;
    ItemFuncListIter it(list);
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        if (f->kind == funcAction && f->type == funcTypeCommand)
            free(f->value);
        delete f;
    }
    delete list;
}

// The longest character of the locale, read once.
int maxCharLength() {
    static int length = MB_CUR_MAX > 0 ? static_cast<int>(MB_CUR_MAX) : 1;
    return length;
}

// Bytes of the character at p (1 for a byte that starts no valid character).
size_t charLength(const char* p) {
    int n = mblen(p, static_cast<size_t>(maxCharLength()));
    return n > 0 ? static_cast<size_t>(n) : 1;
}

bool isBlank(const char* p) { return charLength(p) == 1 && isspace(static_cast<unsigned char>(*p)) != 0; }

}  // namespace

MenuItem::MenuItem()
    : functions_(new ItemFuncList),
      itemIdList_(new MenuItemIdList),
      widgets_(new ItemWidgetMap),
      maps_(new ItemMapTab) {}

MenuItem::MenuItem(const MenuItem& other, const char* id) : MenuItem() {
    itemId_ = _QZstrdup(id != nullptr ? id : other.itemId_);
    label_ = _QZstrdup(other.label_);
    mnemonic_ = _QZstrdup(other.mnemonic_);
    setAccelerator(_QZstrdup(other.accelerator_));
    precedence_ = other.precedence_;
    flags_ = other.flags_ & ~static_cast<unsigned int>(itemCollapsed);
}

MenuItem::~MenuItem() {
    delete functions_;
    // The records are the item's own; the tables go once no cursor is open.
    if (widgets_ != nullptr) {
        {
            ItemWidgetMapIter it(widgets_);
            for (ItemWidgetRecord* r = it(); r != nullptr; r = ++it)
                delete r;
        }
        delete widgets_;
    }
    if (maps_ != nullptr) {
        {
            ItemMapTabIter it(maps_);
            for (ItemMapRecord* r = it(); r != nullptr; r = ++it)
                delete r;
        }
        delete maps_;
    }
    delete itemIdList_;
}

void MenuItem::freeNames() {
    for (char** text : {&itemId_, &label_, &mnemonic_, &accelerator_, &acceleratorText_, &appName_, &menuName_}) {
        free(*text);
        *text = nullptr;
    }
}

void MenuItem::setItemId(const char* id) { replaceText(itemId_, id, pendingCopy_ != nullptr); }
void MenuItem::setLabel(const char* label) { replaceText(label_, label, pendingCopy_ != nullptr); }
void MenuItem::setMnemonic(const char* mnemonic) { replaceText(mnemonic_, mnemonic, pendingCopy_ != nullptr); }
void MenuItem::setAppName(const char* name) { replaceText(appName_, name, pendingCopy_ != nullptr); }
void MenuItem::setMenuName(const char* name) { replaceText(menuName_, name, pendingCopy_ != nullptr); }

void MenuItem::setAccelerator(char* accelerator) {
    accelerator_ = accelerator;
    char* text = makeAcceleratorText(accelerator);
    if (pendingCopy_ == nullptr)
        free(acceleratorText_);
    acceleratorText_ = text;
}

char* MenuItem::makeAcceleratorText(const char* accelerator) {
    if (accelerator == nullptr || *accelerator == '\0')
        return nullptr;
    // Every word before the key gains a "+", so a text without "<" (each of
    // its words then ends in "+") outgrows its own length.
    size_t length = strlen(accelerator);
    auto* out = static_cast<char*>(malloc(2 * length + 2));
    if (out == nullptr)
        return nullptr;
    char* o = out;
    const char* p = accelerator;
    auto copyChar = [&]() {
        size_t n = charLength(p);
        memcpy(o, p, n);
        o += n;
        p += n;
    };
    // The modifier words, each followed by "+".
    while (*p != '\0' && *p != '<') {
        while (*p != '\0' && isBlank(p))
            ++p;
        if (*p == '\0' || *p == '<')
            break;
        if (*p == '~') {
            copyChar();
            while (*p != '\0' && isBlank(p))
                ++p;
        }
        while (*p != '\0' && *p != '<' && !isBlank(p))
            copyChar();
        *o++ = '+';
    }
    // The event type in angle brackets.
    while (*p != '\0' && *p != '>')
        p += charLength(p);
    if (*p == '>')
        ++p;
    // The key.
    while (*p != '\0' && !isBlank(p))
        copyChar();
    *o = '\0';
    return out;
}

void MenuItem::backup() {
    if (pendingCopy_ != nullptr)
        return;
    MenuItemIdList* ids = MenuItemIdList::clone(itemIdList_);
    if (ids == nullptr)
        return;
    MenuItem* copy = new MenuItem;
    delete copy->itemIdList_;
    copy->itemIdList_ = ids;
    ItemFuncListIter it(functions_);
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        auto* entry = new ItemFunction(f->kind, f->type, f->value);
        bool ok = true;
        if (f->command() != nullptr)
            ok = (entry->value = _QZstrdup(f->command())) != nullptr;
        if (!ok || copy->functions_->add(entry) == 0) {
            if (ok && f->command() != nullptr)
                free(entry->value);
            delete entry;
            // Half a copy is no copy.
            deleteFunctions(copy->functions_);
            copy->functions_ = nullptr;
            delete copy;
            return;
        }
    }
    copy->itemId_ = itemId_;
    copy->label_ = label_;
    copy->chain = chain;
    copy->mnemonic_ = mnemonic_;
    copy->accelerator_ = accelerator_;
    copy->acceleratorText_ = acceleratorText_;
    copy->precedence_ = precedence_;
    copy->flags_ = flags_ & ~static_cast<unsigned int>(itemModified | itemFunctionsChanged);
    copy->appName_ = appName_;
    copy->menuName_ = menuName_;
    copy->permitted_ = permitted_;
    copy->pendingCopy_ = copy;
    pendingCopy_ = copy;
}

namespace {

void takeOverText(char*& mine, char* theirs) {
    if (mine == theirs)
        return;
    free(mine);
    mine = theirs;
}

}  // namespace

void MenuItem::assign(MenuItem* copy) {
    if (copy == nullptr || copy == this)
        return;
    takeOverText(itemId_, copy->itemId_);
    takeOverText(label_, copy->label_);
    takeOverText(mnemonic_, copy->mnemonic_);
    takeOverText(accelerator_, copy->accelerator_);
    // The display form follows the accelerator it was made from.
    takeOverText(acceleratorText_, copy->acceleratorText_);
    precedence_ = copy->precedence_;
    flags_ = copy->flags_;
    if (functions_ != copy->functions_) {
        deleteFunctions(functions_);
        functions_ = copy->functions_;
        copy->functions_ = nullptr;
    }
    if (itemIdList_ != copy->itemIdList_) {
        delete itemIdList_;
        itemIdList_ = copy->itemIdList_;
        copy->itemIdList_ = nullptr;
    }
}
