# keyloom_library(<target> [LINK <targets>...])
# A static library of every source file in the calling folder. Its headers are
# visible to the targets that link it and to no others.
function(keyloom_library target)
  cmake_parse_arguments(KL "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${KEYLOOM_WARNINGS})
  if(KL_LINK)
    target_link_libraries(${target} PUBLIC ${KL_LINK})
  endif()
  keyloom_fast_build(${target} UNITY)
endfunction()

# keyloom_test(<name> [LINK <targets>...])
# One test program of every source file in the calling folder, registered as one
# CTest test that runs under Wine (the cross-compiling emulator).
function(keyloom_test name)
  cmake_parse_arguments(KL "NO_DESKTOP" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  # A test fixture in an unnamed namespace with its tests outside it is fine in
  # one file, but joined sources make the compiler take the others for headers.
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS} -Wno-subobject-linkage)
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests/common")
  target_link_libraries(${name} PRIVATE ${KL_LINK} gtest gtest_main)
  keyloom_fast_build(${name} UNITY)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  # The test programs share one desktop (focus, capture, the cursor, windows
  # found by screen point): those that show windows or move input take turns.
  if(NOT KL_NO_DESKTOP)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK desktop)
  endif()
endfunction()

# keyloom_benchmark(<name> <sources...> LINK <targets>...)
function(keyloom_benchmark name)
  cmake_parse_arguments(KL "" "" "LINK" ${ARGN})
  add_executable(${name} ${KL_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${KL_LINK})
  keyloom_fast_build(${name})
endfunction()

# --- build speed -------------------------------------------------------------
# Much of the time of a translation unit goes into the same headers: the
# platform's, the C++ library's, the framework's and the test framework's. Each
# set of them that several translation units read is precompiled once and
# reused by every target that sees the same framework layers; and with
# KEYLOOM_UNITY a target is compiled from a few joined sources, which reads the
# headers and compiles their inline code once per batch instead of per file.

set(KEYLOOM_FRAMEWORK_LAYERS framework_rtl framework_graphics framework_ui framework_db)
# A precompiled header costs about what three readings of its headers cost, and
# loading it is not free either: a set read by fewer translation units than this
# is not worth precompiling (with joined sources most small sets are not).
set(KEYLOOM_PCH_MIN_UNITS 4)

# The framework layers <target> sees, itself included, lowest first.
function(_keyloom_layers_seen target out)
  set(visited "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    if(NOT TARGET "${item}" OR item IN_LIST visited)
      continue()
    endif()
    list(APPEND visited ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
    if(item STREQUAL target)
      get_target_property(own ${item} LINK_LIBRARIES)
      list(APPEND libs ${own})
    endif()
    foreach(lib IN LISTS libs)
      if(lib AND NOT lib MATCHES "NOTFOUND$|^\\$<|^-")
        list(APPEND queue ${lib})
      endif()
    endforeach()
  endwhile()
  set(layers "")
  foreach(layer IN LISTS KEYLOOM_FRAMEWORK_LAYERS)
    if(layer IN_LIST visited)
      list(APPEND layers ${layer})
    endif()
  endforeach()
  set(${out} ${layers} PARENT_SCOPE)
endfunction()

# The C++ translation units <target> compiles: its sources, or its batches.
function(_keyloom_units target out)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH sources units)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
  if(unity AND units GREATER 0)
    if(batch GREATER 0)
      math(EXPR units "(${units} + ${batch} - 1) / ${batch}")
    else()
      set(units 1)
    endif()
  endif()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# The target that holds the precompiled headers of set <key>: an object library
# of one empty source, so that its users wait for nothing but the header.
function(_keyloom_pch_holder key)
  set(holder keyloom_pch_${key})
  get_property(layers GLOBAL PROPERTY KEYLOOM_PCH_LAYERS_${key})
  get_property(gtest GLOBAL PROPERTY KEYLOOM_PCH_GTEST_${key})
  set(empty "${PROJECT_BINARY_DIR}/pch/${holder}.cpp")
  if(NOT EXISTS "${empty}")
    file(WRITE "${empty}" "// Compiles the precompiled headers of ${holder}.\n")
  endif()
  add_library(${holder} OBJECT "${empty}")
  target_compile_options(${holder} PRIVATE ${KEYLOOM_WARNINGS})
  set(headers "${PROJECT_SOURCE_DIR}/cmake/pch/Platform.h")
  foreach(layer IN LISTS layers)
    get_target_property(dir ${layer} SOURCE_DIR)
    file(GLOB layer_headers CONFIGURE_DEPENDS "${dir}/*.h")
    list(APPEND headers ${layer_headers})
  endforeach()
  # The usage requirements of what it precompiles, without linking it: the
  # layers use holders themselves, and a link would make each wait for the other.
  set(uses ${layers})
  if(gtest)
    list(APPEND headers <gtest/gtest.h>)
    list(APPEND uses gtest)
  endif()
  foreach(use IN LISTS uses)
    set(system "")
    if(use STREQUAL "gtest")
      set(system SYSTEM)
    endif()
    target_include_directories(${holder} ${system} PRIVATE
                               $<TARGET_PROPERTY:${use},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${holder} PRIVATE
                               $<TARGET_PROPERTY:${use},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${holder} PRIVATE $<TARGET_PROPERTY:${use},INTERFACE_COMPILE_OPTIONS>)
  endforeach()
  target_precompile_headers(${holder} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${headers}>")
endfunction()

# Run once every target is known: precompiles each header set that enough
# translation units read, and points its users at it.
function(_keyloom_apply_pch)
  get_property(keys GLOBAL PROPERTY KEYLOOM_PCH_KEYS)
  foreach(key IN LISTS keys)
    get_property(users GLOBAL PROPERTY KEYLOOM_PCH_USERS_${key})
    set(total 0)
    foreach(user IN LISTS users)
      _keyloom_units(${user} units)
      math(EXPR total "${total} + ${units}")
    endforeach()
    if(total GREATER_EQUAL KEYLOOM_PCH_MIN_UNITS)
      _keyloom_pch_holder(${key})
      foreach(user IN LISTS users)
        target_precompile_headers(${user} REUSE_FROM keyloom_pch_${key})
      endforeach()
    endif()
  endforeach()
endfunction()
if(KEYLOOM_PCH)
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _keyloom_apply_pch)
endif()

# keyloom_fast_build(<target> [UNITY])
# Call after <target>'s links are set. Enters it for the precompiled headers of
# what it sees, and with UNITY joins its sources when KEYLOOM_UNITY is on.
function(keyloom_fast_build target)
  cmake_parse_arguments(KL "UNITY" "" "" ${ARGN})
  if(KL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${KEYLOOM_UNITY}
                          UNITY_BUILD_BATCH_SIZE ${KEYLOOM_UNITY_BATCH})
  endif()
  _keyloom_layers_seen(${target} layers)
  get_target_property(own ${target} LINK_LIBRARIES)
  string(REPLACE "framework_" "" key "platform;${layers}")
  string(REPLACE ";" "_" key "${key}")
  string(REGEX REPLACE "_$" "" key "${key}")
  if("gtest" IN_LIST own)
    string(APPEND key "_gtest")
    set_property(GLOBAL PROPERTY KEYLOOM_PCH_GTEST_${key} TRUE)
  endif()
  set_property(GLOBAL PROPERTY KEYLOOM_PCH_LAYERS_${key} ${layers})
  set_property(GLOBAL APPEND PROPERTY KEYLOOM_PCH_USERS_${key} ${target})
  get_property(keys GLOBAL PROPERTY KEYLOOM_PCH_KEYS)
  if(NOT key IN_LIST keys)
    set_property(GLOBAL APPEND PROPERTY KEYLOOM_PCH_KEYS ${key})
  endif()
endfunction()
