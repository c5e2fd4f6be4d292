# How the map program's directories are built: real object libraries, the
# recording fakes generated from the public headers, tests that pick between
# the two per header, and the per-header checks.

find_program(MAPGUI_CASTXML castxml REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MAPGUI_TOOLS ${CMAKE_CURRENT_LIST_DIR}/../tools)
if(NOT MAPGUI_ROOT)
  set(MAPGUI_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
endif()
if(NOT MAPGUI_DIRS)
  set(MAPGUI_DIRS model layout widgets classes appmgr registration dialogs objdialogs)
endif()

# mapgui_library(<target> [UNLANDED] HEADERS <dir/Name.h>... [SOURCES ...] [LINKS ...])
# An object library holding the whole out-of-line code of the listed headers.
# UNLANDED: code still being written; its own tests link it, while the program
# and every other test keep the headers' fakes. A build configured with
# MAPGUI_WITH_PENDING=ON treats the libraries of the MAPGUI_PENDING_LIBS
# property as landed, to try the program whole before the groups land
# together.
function(mapgui_library target)
  cmake_parse_arguments(A "UNLANDED" "" "HEADERS;SOURCES;LINKS" ${ARGN})
  if(A_SOURCES)
    add_library(${target} OBJECT ${A_SOURCES})
    target_link_libraries(${target} PUBLIC mapgui_includes ${A_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE mapgui_includes ${A_LINKS})
  endif()
  if(NOT A_UNLANDED)
    set_property(GLOBAL APPEND PROPERTY MAPGUI_REAL_HEADERS ${A_HEADERS})
  endif()
  set_property(TARGET ${target} PROPERTY MAPGUI_HEADERS ${A_HEADERS})
endfunction()

# mapgui_fakes(<dir>)
# One generated fake object per public header of mapgui/<dir>, in the archive
# mapgui_<dir>_fake. castxml's dependency list regenerates a fake when its
# header or anything it includes changes, and only then.
function(mapgui_fakes dir)
  file(GLOB headers CONFIGURE_DEPENDS ${MAPGUI_ROOT}/${dir}/*.h)
  set(sources)
  set(outdir ${CMAKE_BINARY_DIR}/mapgui/fakes/${dir})
  file(MAKE_DIRECTORY ${outdir})
  set(incflags "-I$<JOIN:$<TARGET_PROPERTY:mapgui_includes,INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>")
  foreach(h ${headers})
    get_filename_component(stem ${h} NAME_WE)
    set(xml ${outdir}/${stem}.xml)
    set(cpp ${outdir}/${stem}_fake.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${MAPGUI_CASTXML} --castxml-output=1 -x c++ -std=c++17 -Wno-pragma-once-outside-header ${incflags} -o ${xml}
              -MD -MF ${cpp}.d -MT ${cpp} ${h}
      COMMAND ${Python3_EXECUTABLE} ${MAPGUI_TOOLS}/genfake.py ${xml} ${dir}/${stem}.h ${h} ${cpp}
      DEPENDS ${h} ${MAPGUI_TOOLS}/genfake.py
      DEPFILE ${cpp}.d
      COMMENT "Generating the fake of ${dir}/${stem}.h"
      COMMAND_EXPAND_LISTS
      VERBATIM)
    list(APPEND sources ${cpp})
    # A per-header object library, so tests can pick single fakes.
    add_library(mapgui_fake_${dir}_${stem} OBJECT ${cpp})
    target_link_libraries(mapgui_fake_${dir}_${stem} PUBLIC mapgui_includes qzguitest_fakes)
    # Generated definitions name parameters they do not read.
    target_compile_options(mapgui_fake_${dir}_${stem} PRIVATE -Wno-unused-parameter)
    set_property(TARGET mapgui_fake_${dir}_${stem} PROPERTY MAPGUI_HEADERS ${dir}/${stem}.h)
    set_property(GLOBAL APPEND PROPERTY MAPGUI_FAKE_OBJECTS_${dir} mapgui_fake_${dir}_${stem})
  endforeach()
  # The archive holds the fakes of the headers whose code has not landed.
  get_property(objs GLOBAL PROPERTY MAPGUI_FAKE_OBJECTS_${dir})
  get_property(real GLOBAL PROPERTY MAPGUI_REAL_HEADERS)
  if(MAPGUI_WITH_PENDING)
    get_property(pending GLOBAL PROPERTY MAPGUI_PENDING_LIBS)
    mapgui_real_headers(pending_headers ${pending})
    list(APPEND real ${pending_headers})
  endif()
  set(objfiles)
  foreach(o ${objs})
    get_target_property(h ${o} MAPGUI_HEADERS)
    if(NOT h IN_LIST real)
      list(APPEND objfiles $<TARGET_OBJECTS:${o}>)
    endif()
  endforeach()
  if(objfiles)
    add_library(mapgui_${dir}_fake STATIC ${objfiles})
  else()
    add_library(mapgui_${dir}_fake INTERFACE)
  endif()
  target_link_libraries(mapgui_${dir}_fake INTERFACE qzguitest_fakes)
endfunction()

# mapgui_real_headers(<out> <object library>...)
# The public headers whose code the listed libraries hold.
function(mapgui_real_headers out)
  set(headers)
  foreach(r ${ARGN})
    get_target_property(hs ${r} MAPGUI_HEADERS)
    if(hs)
      list(APPEND headers ${hs})
    endif()
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# mapgui_gtest(<name> SOURCES ... [REAL <object library>...] [FAKES <dir/Name.h | dir>...] [LINKS ...])
# A test program from chosen real libraries and fakes. A header may be real or
# fake, never both: that is refused at configure time.
function(mapgui_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;REAL;FAKES;LINKS" ${ARGN})
  mapgui_real_headers(real_headers ${A_REAL})
  set(fake_targets)
  foreach(f ${A_FAKES})
    if(f MATCHES "^([a-z]+)/([A-Za-z0-9_]+)\\.h$")
      set(fake_headers ${f})
      set(ft mapgui_fake_${CMAKE_MATCH_1}_${CMAKE_MATCH_2})
      if(NOT TARGET ${ft})
        message(FATAL_ERROR "${name}: no public header ${f} to fake")
      endif()
      list(APPEND fake_targets ${ft})
    else()
      get_property(objs GLOBAL PROPERTY MAPGUI_FAKE_OBJECTS_${f})
      set(fake_headers)
      foreach(o ${objs})
        get_target_property(h ${o} MAPGUI_HEADERS)
        list(APPEND fake_headers ${h})
      endforeach()
      list(APPEND fake_targets ${objs})
    endif()
    foreach(h ${fake_headers})
      if(h IN_LIST real_headers)
        message(FATAL_ERROR "${name}: ${h} is both real and faked")
      endif()
    endforeach()
  endforeach()
  # Linking an object library puts its objects into the program.
  qz_gtest(${name} SOURCES ${A_SOURCES} LINKS ${A_REAL} ${fake_targets} mapgui_includes qzguitest_fakes ${A_LINKS})
endfunction()

# mapgui_fakes_except(<out> REAL <object library>... DIRS <dir>...)
# Every public header of the directories whose code the listed libraries do
# not hold: the fakes a test of those libraries links beside them.
function(mapgui_fakes_except out)
  cmake_parse_arguments(A "" "" "REAL;DIRS" ${ARGN})
  mapgui_real_headers(real_headers ${A_REAL})
  set(fakes)
  foreach(d ${A_DIRS})
    file(GLOB hs RELATIVE ${MAPGUI_ROOT} CONFIGURE_DEPENDS ${MAPGUI_ROOT}/${d}/*.h)
    foreach(h ${hs})
      if(NOT h IN_LIST real_headers)
        list(APPEND fakes ${h})
      endif()
    endforeach()
  endforeach()
  set(${out} ${fakes} PARENT_SCOPE)
endfunction()
