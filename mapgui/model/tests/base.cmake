# Tests of the base object, the exit helpers and the symbol registry.
set(base_tests ${CMAKE_CURRENT_LIST_DIR}/base)
mapgui_gtest(mapgui_model_test_symbol_registry SOURCES ${base_tests}/test_symbol_registry.cpp
             REAL mapgui_model mapgui_model_symbols mapgui_objdialogs
             FAKES model/Atlas.h model/Field.h model/Globals.h model/Exit.h widgets/Qzmap.h appmgr/AppManager.h
             LINKS libqzw libcontainers)
mapgui_gtest(mapgui_model_test_exit SOURCES ${base_tests}/test_exit.cpp ${base_tests}/security_standin.cpp
             REAL mapgui_model mapgui_model_xbase mapgui_fwbase
             FAKES model/Atlas.h model/Globals.h appmgr/AppManager.h classes/DisplayShell.h classes/Shell.h
                   classes/ZrInterface.h classes/LayoutConstraints.h widgets/MainWin.h widgets/WidgetShield.h
                   widgets/SubmapCallbacks.h
                   widgets/Dialogs.h dialogs/MessageBoxes.h registration/App.h registration/MenuBarManager.h
                   registration/ObjMenuManager.h registration/XTimer.h
             LINKS libqzw libcontainers libqz libhostutil)
mapgui_gtest(mapgui_model_test_xbase SOURCES ${base_tests}/test_xbase.cpp ${base_tests}/security_standin.cpp
             REAL mapgui_model mapgui_model_xbase mapgui_fwbase
             FAKES model/Atlas.h model/Globals.h appmgr/AppManager.h classes/DisplayShell.h classes/Shell.h
                   classes/ZrInterface.h classes/LayoutConstraints.h widgets/MainWin.h widgets/WidgetShield.h
                   widgets/SubmapCallbacks.h
                   widgets/Dialogs.h dialogs/MessageBoxes.h registration/App.h registration/MenuBarManager.h
                   registration/ObjMenuManager.h registration/XTimer.h
             LINKS libqzw libcontainers libqz libhostutil qzguitest)
