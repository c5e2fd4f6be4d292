// The application record: its registration fields, its menus, items, tools
// and actions, and its working copy during a registration update.
#include "registration/App.h"

#include <cstdlib>
#include <new>

#include "NameFieldRules.h"
#include "appmgr/Command.h"
#include "qztext.h"
#include "qzwdb.h"
#include "registration/Enrollment.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

namespace {

void freeLines(char** lines) {
    if (lines == nullptr)
        return;
    for (char** l = lines; *l != nullptr; ++l)
        free(*l);
    free(lines);
}

// A working copy shares its record's texts until the save, so a text it
// replaces is not its own to free (the record's assign frees the old one).
void replaceText(char*& field, const char* value, bool shared) {
    char* copy = _QZstrdup(value);
    if (!shared)
        free(field);
    field = copy;
}

void replaceLines(char**& field, char** lines, bool shared) {
    if (!shared && field != lines)
        freeLines(field);
    field = lines;
}

template <class T>
void takeOver(T*& mine, T*& theirs) {
    if (mine == theirs)
        return;
    delete mine;
    mine = theirs;
    theirs = nullptr;
}

void takeOverText(char*& mine, char* theirs) {
    if (mine == theirs)
        return;
    free(mine);
    mine = theirs;
}

}  // namespace

App::App() : commandTable_(new CommandList), enrollments_(new EnrollmentList), ownsCommandTable_(true) {}

App::~App() {
    delete enrollments_;
    // A working copy shares its record's table and a child its parent's.
    if (ownsCommandTable_ && parentName_ == nullptr)
        delete commandTable_;
    // The configuration values are this record's own: a working copy starts
    // without any.
    QZwDbFreeFieldBindList(configValues_);
}

void App::deleteOwnCommandTable() {
    delete commandTable_;
    commandTable_ = nullptr;
    ownsCommandTable_ = false;
}

void App::setName(const char* name) { replaceText(name_, name, pendingCopy_ != nullptr); }
void App::setParentName(const char* name) { replaceText(parentName_, name, pendingCopy_ != nullptr); }
void App::setDescription(char** lines) { replaceLines(description_, lines, pendingCopy_ != nullptr); }
void App::setCopyright(char** lines) { replaceLines(copyright_, lines, pendingCopy_ != nullptr); }
void App::setHelpDirectory(const char* directory) {
    replaceText(helpDirectory_, directory, pendingCopy_ != nullptr);
}
void App::setVersion(const char* version) { replaceText(version_, version, pendingCopy_ != nullptr); }
void App::setVerificationKey(const char* key) { replaceText(verificationKey_, key, pendingCopy_ != nullptr); }
void App::setRegFile(const char* path) { replaceText(regFile_, path, pendingCopy_ != nullptr); }

void App::setNameField(QZwFieldBindList* bindings) {
    nameField_ = bindings;
    rebuildNameFieldRule();
}

void App::rebuildNameFieldRule() { nameFieldRule_ = makeNameFieldRule(nameField_, true); }

int App::addMenu(Menu* menu) {
    if (menu == nullptr)
        return -1;
    if (menus_ == nullptr && (menus_ = new (std::nothrow) MenuList) == nullptr)
        return -1;
    if (menus_->find(menu->name()) != nullptr)
        return 0;
    return menus_->add(menu) != nullptr ? 1 : -1;
}

int App::addMenuItem(MenuItem* item) {
    if (item == nullptr)
        return -1;
    if (menuItems_ == nullptr && (menuItems_ = new (std::nothrow) MenuItemList) == nullptr)
        return -1;
    if (menuItems_->find(item->itemId()) != nullptr)
        return 0;
    menuItems_->add(item);
    return menuItems_->find(item->itemId()) == item ? 1 : -1;
}

int App::addToolItem(ToolItem* tool) {
    if (tool == nullptr)
        return -1;
    if (toolItems_ == nullptr && (toolItems_ = new (std::nothrow) ToolItemList) == nullptr)
        return -1;
    return toolItems_->add(tool) < 0 ? -1 : 1;
}

int App::addAction(Action* action) {
    if (actions_ == nullptr && (actions_ = new (std::nothrow) ActionList) == nullptr)
        return -1;
    if (action == nullptr)
        return -1;
    if (actions_->find(action->name()) != nullptr)
        return 0;
    return actions_->add(action) != nullptr ? 1 : -1;
}

Action* App::findAction(const char* name) { return actions_ != nullptr ? actions_->find(name) : nullptr; }

int App::addEnrollment(Enrollment* enrollment) {
    if (enrollment == nullptr || enrollments_ == nullptr)
        return -1;
    if (enrollment->application_ == nullptr)
        enrollment->application_ = this;
    return enrollments_->add(enrollment) == 0 ? 0 : -1;
}

void App::backup() {
    if (pendingCopy_ != nullptr)
        return;
    App* copy = new App;
    copy->deleteOwnCommandTable();
    delete copy->enrollments_;
    copy->name_ = name_;
    copy->parentName_ = parentName_;
    copy->flags_ = flags_ & ~(appChanged | appObjMenuChanged | appToolsChanged);
    copy->command_ = command_;
    copy->commandTable_ = commandTable_;
    copy->description_ = description_;
    copy->copyright_ = copyright_;
    copy->helpDirectory_ = helpDirectory_;
    copy->version_ = version_;
    copy->verificationKey_ = verificationKey_;
    copy->nameFieldRule_ = nameFieldRule_;
    copy->nameField_ = nameField_;
    copy->menus_ = MenuList::clone(menus_);
    copy->menuItems_ = MenuItemList::clone(menuItems_);
    copy->toolItems_ = ToolItemList::clone(toolItems_);
    copy->actions_ = ActionList::duplicate(actions_);
    copy->enrollments_ = nullptr;  // the enrolments stay with the record
    copy->regFile_ = regFile_;
    copy->defaultConfigValues_ = defaultConfigValues_;
    copy->helpInterest = helpInterest;
    copy->alertInterest = alertInterest;
    for (int k = 0; k < appEventKinds; ++k)
        copy->eventInterest_[k] = eventInterest_[k];
    copy->pendingCopy_ = copy;
    pendingCopy_ = copy;
}

void App::assign(App* copy) {
    if (copy == nullptr || copy == this)
        return;
    takeOverText(name_, copy->name_);
    takeOverText(parentName_, copy->parentName_);
    flags_ = copy->flags_;
    command_ = copy->command_;
    if (description_ != copy->description_) {
        freeLines(description_);
        description_ = copy->description_;
    }
    if (copyright_ != copy->copyright_) {
        freeLines(copyright_);
        copyright_ = copy->copyright_;
    }
    takeOverText(helpDirectory_, copy->helpDirectory_);
    takeOverText(version_, copy->version_);
    if (nameField_ != copy->nameField_) {
        QZwDbFreeFieldBindList(nameField_);
        setNameField(copy->nameField_);
    }
    takeOverText(regFile_, copy->regFile_);
    takeOver(menus_, copy->menus_);
    takeOver(menuItems_, copy->menuItems_);
    takeOver(toolItems_, copy->toolItems_);
    takeOver(actions_, copy->actions_);
}
