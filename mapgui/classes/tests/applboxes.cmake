# The application strips on a private X server: their own code with the
# framework's first half real (the display shell dispatches the drops), the
# widgets, toolkit and model real, and the recording fakes of the desk, the
# application shells, the other windows of the second half, the menus and
# the dialogs; the application server and the registry are the program's own. The linked window is its fake here too: the fake
# desk is built on it, and the real one needs a main window and a status.
set(applboxes_tests ${CMAKE_CURRENT_LIST_DIR}/applboxes)
get_property(applboxes_framework GLOBAL PROPERTY MAPGUI_FRAMEWORK_FIRST_LIBS)
set(applboxes_real mapgui_classes_applboxes ${applboxes_framework} mapgui_classes mapgui_fwbase mapgui_xzr
    mapgui_widgets mapgui_pictures mapgui_toolkit mapgui_signals mapgui_model)
# These stay fakes even once their code has landed: the tests script them.
set(applboxes_scripted classes/Reparent.h classes/ControlDesk.h classes/ApplShell.h)
foreach(lib ${applboxes_framework})
  get_target_property(lib_headers ${lib} MAPGUI_HEADERS)
  foreach(h ${applboxes_scripted})
    if(lib_headers AND h IN_LIST lib_headers)
      list(REMOVE_ITEM applboxes_real ${lib})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES applboxes_real)
# The application server and the registry are the program's own.
get_property(applboxes_real_appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
list(APPEND applboxes_real ${applboxes_real_appreg})
mapgui_fakes_except(applboxes_fakes REAL ${applboxes_real} DIRS ${MAPGUI_DIRS})
mapgui_gtest(mapgui_classes_test_applboxes_strips
             SOURCES ${applboxes_tests}/DeskWorld.cpp ${applboxes_tests}/test_strips.cpp
                     ${CMAKE_CURRENT_LIST_DIR}/boxes/BoxFixture.cpp
             REAL ${applboxes_real} FAKES ${applboxes_fakes}
             LINKS qzguitest libqzw libqz libhostutil libzrsec libcontainers Xtst Threads::Threads)
target_compile_definitions(mapgui_classes_test_applboxes_strips PRIVATE
                           APPLBOXES_GOLDEN_DIR="${applboxes_tests}/golden")
