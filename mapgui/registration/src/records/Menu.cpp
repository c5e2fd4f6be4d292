// A registered or merged menu and its working copy.
#include "registration/Menu.h"

#include <cstdlib>

#include "qztext.h"

Menu::Menu() : items_(new MenuItemList), parentItems_(new MenuItemList), itemIdList_(new MenuItemIdList) {}

// Delegating to the default constructor gives the new menu its own empty lists; the other's
// entries are not copied.
Menu::Menu(const Menu& other) : Menu() {
    name_ = _QZstrdup(other.name_);
    flags_ = other.flags_;
}

// Frees the lists only. The texts may be shared with a record or working copy, so freeNames
// releases them in a separate call.
Menu::~Menu() {
    delete items_;
    delete parentItems_;
    delete itemIdList_;
}

void Menu::freeNames() {
    free(name_);
    name_ = nullptr;
    free(appName_);
    appName_ = nullptr;
}

// A working copy shares its record's texts until the save, so a text it
// replaces is not its own to free.
void Menu::setName(const char* name) {
    char* copy = _QZstrdup(name);
    if (pendingCopy_ == nullptr)
        free(name_);
    name_ = copy;
}

void Menu::setAppName(const char* name) {
    char* copy = _QZstrdup(name);
    if (pendingCopy_ == nullptr)
        free(appName_);
    appName_ = copy;
}

void Menu::backup() {
    if (pendingCopy_ != nullptr)
        return;
    MenuItemList* items = MenuItemList::clone(items_);
    MenuItemIdList* ids = MenuItemIdList::clone(itemIdList_);
    // Both clones exist before anything is stored, so a failure leaves pendingCopy_ null and a
    // later backup can try again.
    if (items == nullptr || ids == nullptr) {
        delete items;
        delete ids;
        return;
    }
    Menu* copy = new Menu;
    delete copy->items_;
    delete copy->itemIdList_;
    copy->name_ = name_;
    copy->appName_ = appName_;
    copy->flags_ = flags_ & ~(menuModified | menuObjMenuChanged);
    copy->items_ = items;
    copy->itemIdList_ = ids;
    // Pointing at itself marks the copy as one, so its setters too leave a replaced text unfreed.
    copy->pendingCopy_ = copy;
    pendingCopy_ = copy;
}

namespace {

template <class T>
void takeOver(T*& mine, T*& theirs) {
    if (mine == theirs)
        return;
    delete mine;
    mine = theirs;
    // Cleared so that deleting the copy later does not delete the list that now belongs to the
    // record.
    theirs = nullptr;
}

}  // namespace

void Menu::assign(Menu* copy) {
    if (copy == nullptr || copy == this)
        return;
    // Equal pointers mean the copy still shares the record's name; freeing it then would leave
    // name_ dangling.
    if (name_ != copy->name_) {
        free(name_);
        name_ = copy->name_;
    }
    flags_ = copy->flags_;
    takeOver(itemIdList_, copy->itemIdList_);
    takeOver(items_, copy->items_);
    takeOver(parentItems_, copy->parentItems_);
}
