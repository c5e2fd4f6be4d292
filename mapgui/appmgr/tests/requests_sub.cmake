# The submap, object, configuration, help and verification requests over the
# real map model, object database and map database, their message functions
# over a real socket pair; applications, the application manager and the
# dialogs are recording fakes.
set(requests_sub_tests ${CMAKE_CURRENT_LIST_DIR}/requests_sub)

# requests_sub_partial_fake(<out> <dir/Name.h> <regex>)
# The header's recording fake without the functions matching the regex (the
# ones the tested groups define), generated in this directory.
function(requests_sub_partial_fake out header regex)
  get_filename_component(stem ${header} NAME_WE)
  set(outdir ${CMAKE_CURRENT_BINARY_DIR}/partial_fakes)
  file(MAKE_DIRECTORY ${outdir})
  string(MD5 tag "${regex}")
  string(SUBSTRING ${tag} 0 8 tag)
  set(xml ${outdir}/${stem}_${tag}.xml)
  set(full ${outdir}/${stem}_${tag}_full.cpp)
  set(cpp ${outdir}/${stem}_${tag}_partial.cpp)
  set(incflags "-I$<JOIN:$<TARGET_PROPERTY:mapgui_includes,INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>")
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${MAPGUI_CASTXML} --castxml-output=1 -x c++ -std=c++17 -Wno-pragma-once-outside-header ${incflags}
            -o ${xml} ${MAPGUI_ROOT}/${header}
    COMMAND ${Python3_EXECUTABLE} ${MAPGUI_TOOLS}/genfake.py ${xml} ${header} ${MAPGUI_ROOT}/${header} ${full}
    COMMAND ${Python3_EXECUTABLE} ${requests_sub_tests}/partial_fake.py ${full} ${cpp} "${regex}"
    DEPENDS ${MAPGUI_ROOT}/${header} ${MAPGUI_TOOLS}/genfake.py ${requests_sub_tests}/partial_fake.py
    COMMENT "Generating the partial fake of ${header}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  set(${out} ${cpp} PARENT_SCOPE)
endfunction()

# The handlers this group defines, left out of the fake of their header.
set(requests_sub_handlers
    "qzw(CreateSubmaps?|DeleteSubmap|DisplaySubmap|GetSubmapInfo|ListSubmaps|SetSubmapName|AckUserSubmapCreate|CloseSubmap|CloseSubmapWindow|IsSubmapDisplayed|GetObjectInfo|ListObjectsOnMap|SetStatusOnObjects|SetObjectAckState|SetSymbolAckState|GetAppConfigValues|SetAppConfigValues|GetAppName|VerifyAdd|VerifyAppConfigChange|VerifyConnect|VerifyDeleteSymbols|VerifyDescribe|ShowHelp|RegisterHelpHandler|UnregisterHelpHandler|SendHelpRequest|GetHelpPath)")
requests_sub_partial_fake(requests_sub_requests_fake appmgr/Requests.h "${requests_sub_handlers}")

# The map program's landed code without the server and registry groups, so
# the applications and the application manager stay the recording fakes
# these tests script, whichever groups have landed.
set(requests_sub_real ${mapgui_real})
if(mapgui_appreg_libs)
  list(REMOVE_ITEM requests_sub_real ${mapgui_appreg_libs})
endif()
list(APPEND requests_sub_real mapgui_appmgr_requests_sub)
# The answers are seen arriving at the dialogs' recorded entry points.
list(REMOVE_ITEM requests_sub_real ${mapgui_dialog_libs})
list(REMOVE_DUPLICATES requests_sub_real)
mapgui_fakes_except(requests_sub_fakes REAL ${requests_sub_real} DIRS ${MAPGUI_DIRS})
foreach(t submaps objects help messages)
  if(EXISTS ${requests_sub_tests}/test_${t}.cpp)
    mapgui_gtest(mapgui_appmgr_test_requests_sub_${t}
                 SOURCES ${requests_sub_tests}/test_${t}.cpp ${requests_sub_requests_fake}
                         ${CMAKE_CURRENT_LIST_DIR}/support/ConnectionOutputDirect.cpp
                 REAL ${requests_sub_real} FAKES ${requests_sub_fakes}
                 LINKS libqzsnmp libhostutil libqz libnettrace libcontainers libzrsec libzrgss libzrotwire libobjsets
                       libqzw libzrot qztest qzguitest ${MAPGUI_MOTIF_LIBRARY} PkgConfig::MAPGUI_X PkgConfig::MAPGUI_TIRPC
                       ${MAPGUI_GDBM_COMPAT})
    target_include_directories(mapgui_appmgr_test_requests_sub_${t} PRIVATE ${MAPGUI_ROOT}/appmgr/src)
  endif()
endforeach()
