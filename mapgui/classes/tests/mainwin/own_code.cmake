# mainwin_own_code_test(<name> SOURCES ... REAL <libs>...): a GUI test of one
# framework class on a private X server, with the given real libraries plus
# the window base, percent layout, widgets and toolkit, and the program's own
# application server and registry; every other header of the map program is
# its recording fake.
function(mainwin_own_code_test name)
  cmake_parse_arguments(A "" "" "SOURCES;REAL" ${ARGN})
  get_property(appreg GLOBAL PROPERTY MAPGUI_APPREG_LIBS)
  set(real ${A_REAL} mapgui_classes mapgui_fwbase mapgui_model mapgui_toolkit mapgui_signals mapgui_xzr ${appreg})
  mapgui_fakes_except(fakes REAL ${real} DIRS ${MAPGUI_DIRS})
  mapgui_gtest(${name} SOURCES ${A_SOURCES} REAL ${real} FAKES ${fakes}
               LINKS qzguitest libqzw libqz libcontainers Xtst Xfixes)
  # The stand-in windows live beside the main window's tests.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
endfunction()
