// The manager's registry loaders belong to the registration files' code;
// these tests need none of them.
#include "appmgr/AppManager.h"

int AppManager::loadSymbols(int, int, int) { return 0; }
int AppManager::loadApplications(int, int) { return 0; }
int AppManager::loadFields(int, int) { return 0; }
int AppManager::collectRegFiles(const char*, const char*) { return 0; }
void AppManager::addRegFile(const char*) {}
void AppManager::clearRegFiles() {}
void AppManager::printRegErrors() {}
Rule* AppManager::trueRule() { return nullptr; }
App* AppManager::createBuiltinApp(const char*, const char*) { return nullptr; }
App* AppManager::addCapabilitiesApp() { return nullptr; }
App* AppManager::addGeneralAttributesApp() { return nullptr; }
