# The symbol commands over the program's own map model, object and map
# databases and application server (every landed library), with their own
# library; the message boxes and whatever else has not landed are fakes.
if(TARGET mapgui_registration_symcmds)
  set(symcmds_tests ${CMAKE_CURRENT_LIST_DIR}/symcmds)
  set(symcmds_real ${mapgui_real} mapgui_registration_symcmds)
  list(REMOVE_DUPLICATES symcmds_real)
  # The message boxes stay the recording fakes the tests answer, also in a
  # build that links the pending dialogs.
  foreach(lib ${symcmds_real})
    get_target_property(hs ${lib} MAPGUI_HEADERS)
    if(hs MATCHES "(^|;)(obj)?dialogs/")
      list(REMOVE_ITEM symcmds_real ${lib})
    endif()
  endforeach()
  mapgui_fakes_except(symcmds_fakes REAL ${symcmds_real} DIRS ${MAPGUI_DIRS})
  foreach(t delete_protocol clipboard_hide)
    mapgui_gtest(mapgui_registration_test_symcmds_${t}
                 SOURCES ${symcmds_tests}/test_${t}.cpp
                 REAL ${symcmds_real} FAKES ${symcmds_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X
                       PkgConfig::MAPGUI_TIRPC ${MAPGUI_GDBM_COMPAT})
  endforeach()
endif()
