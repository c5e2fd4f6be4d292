// The registration files collected by AppManager::collectRegFiles, in the
// order they are read; valid until AppManager::clearRegFiles.
#pragma once

char** regFiles();
int regFileCount();
