# Tests of the base object, the exit helpers and the symbol registry.
set(base_tests ${CMAKE_CURRENT_LIST_DIR}/base)
# Lookups by name need the application server: the program's own.
get_property(base_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
set(symbol_registry_real mapgui_model mapgui_model_symbols mapgui_objdialogs ${base_appreg})
mapgui_fakes_except(symbol_registry_fakes REAL ${symbol_registry_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_symbol_registry SOURCES ${base_tests}/test_symbol_registry.cpp
             REAL ${symbol_registry_real} FAKES ${symbol_registry_fakes}
             LINKS libqzw libcontainers)
mapgui_gtest(mapgui_model_test_exit SOURCES ${base_tests}/test_exit.cpp ${base_tests}/security_standin.cpp
             REAL mapgui_model mapgui_model_xbase mapgui_fwbase
             FAKES model/Atlas.h model/Globals.h appmgr/AppManager.h classes/DisplayShell.h classes/Shell.h
                   classes/ZrInterface.h classes/LayoutConstraints.h widgets/MainWin.h widgets/WidgetShield.h
                   widgets/SubmapCallbacks.h
                   widgets/Dialogs.h dialogs/MessageBoxes.h registration/App.h registration/MenuBarManager.h
                   registration/ObjMenuManager.h registration/XTimer.h
             LINKS libqzw libcontainers libqz libhostutil)
# The base object over the program's own application server and registry.
set(xbase_real mapgui_model mapgui_model_xbase mapgui_fwbase ${base_appreg})
mapgui_fakes_except(xbase_fakes REAL ${xbase_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_model_test_xbase SOURCES ${base_tests}/test_xbase.cpp ${base_tests}/security_standin.cpp
             REAL ${xbase_real} FAKES ${xbase_fakes}
             LINKS libqzw libcontainers libqz libhostutil qzguitest)
