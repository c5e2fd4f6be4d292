# The object attributes dialog with its field editors and integer formats,
# and the selection-name dialog.
set(objattrs_src ${CMAKE_CURRENT_LIST_DIR}/attrs)
mapgui_library(mapgui_objdialogs_attrs
               HEADERS objdialogs/Attributes.h objdialogs/FieldEditor.h objdialogs/SelectionName.h
               SOURCES ${objattrs_src}/Attributes.cpp ${objattrs_src}/FieldEditorBuild.cpp
                       ${objattrs_src}/FieldEditorCallbacks.cpp ${objattrs_src}/IntegerFormat.cpp
                       ${objattrs_src}/SelectionName.cpp
               LINKS libqzw libcontainers)
target_include_directories(mapgui_objdialogs_attrs PRIVATE $<TARGET_PROPERTY:libqz,INTERFACE_INCLUDE_DIRECTORIES>)
# Landed: the program links it.
set_property(GLOBAL APPEND PROPERTY MAPGUI_OBJDIALOG_LIBS mapgui_objdialogs_attrs)
