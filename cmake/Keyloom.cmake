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

# keyloom_resources(<target> <scripts>...)
# Resource scripts that go into every program linking <target>: compiled once,
# their objects handed to each program's link.
function(keyloom_resources target)
  add_library(${target}_resources OBJECT ${ARGN})
  target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
endfunction()

# keyloom_test(<name> [SHARDS <n>] [COST <c>] [EXCLUDE <pattern>] [BUILT_BESIDE] [LINK <targets>...])
# One test program of every source file in the calling folder, registered as one
# CTest test that runs under Wine (the cross-compiling emulator), each in a Wine
# prefix and so on a desktop of its own (scripts/wine-test.sh): test programs
# run side by side. A program of many minutes runs as <n> tests of a share of
# its cases each (<name>_1 to <name>_<n>). COST, about the seconds one of them
# takes when the machine is full, orders the long ones first: a new checkout has
# no times of its own yet, and one long test started last holds up the run.
# EXCLUDE names cases (a gtest filter pattern) that another CTest test runs.
# BUILT_BESIDE (label "built_beside"): a short program that CTest starts among
# the last (a low COST), and no other test reads; the whole test command
# builds it beside the first tests instead of before them (scripts/test.sh).
# Each passes only when every case of its share reported passing (wine-test.sh).
function(keyloom_test name)
  cmake_parse_arguments(KL "BUILT_BESIDE" "SHARDS;COST;EXCLUDE" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  # A test fixture in an unnamed namespace with its tests outside it is fine in
  # one file, but joined sources make the compiler take the others for headers.
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS} ${KEYLOOM_TEST_OPTIONS} -Wno-subobject-linkage)
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests/common")
  target_link_libraries(${name} PRIVATE ${KL_LINK} keyloom_test_run gtest gtest_main)
  keyloom_fast_build(${name} UNITY)
  if(NOT KL_SHARDS)
    set(KL_SHARDS 1)
  endif()
  if(NOT KL_COST)
    set(KL_COST 1)
  endif()
  foreach(shard RANGE 1 ${KL_SHARDS})
    set(test ${name})
    set(environment "")
    if(KL_EXCLUDE)
      list(APPEND environment "GTEST_FILTER=-${KL_EXCLUDE}")
    endif()
    if(KL_SHARDS GREATER 1)
      set(test ${name}_${shard})
      math(EXPR index "${shard} - 1")
      list(APPEND environment GTEST_TOTAL_SHARDS=${KL_SHARDS} GTEST_SHARD_INDEX=${index})
    endif()
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES TIMEOUT 600 COST ${KL_COST}
                         ENVIRONMENT "KEYLOOM_TEST_NAME=${test};${environment}")
    if(KL_BUILT_BESIDE)
      set_tests_properties(${test} PROPERTIES LABELS built_beside)
    endif()
  endforeach()
endfunction()

# keyloom_demo(<name> LINK <targets>...)
# A family's demo program of every source file in the calling folder: one form
# per issue of the family, chosen on the command line.
function(keyloom_demo name)
  cmake_parse_arguments(KL "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} WIN32 ${sources})
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS} ${KEYLOOM_HARNESS_OPTIONS} -Wno-subobject-linkage)
  target_link_libraries(${name} PRIVATE ${KL_LINK})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/demo/common")
  keyloom_fast_build(${name} UNITY)
endfunction()

# keyloom_benchmark(<name> <sources...> LINK <targets>...)
function(keyloom_benchmark name)
  cmake_parse_arguments(KL "" "" "LINK" ${ARGN})
  add_executable(${name} ${KL_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${KL_LINK})
  keyloom_fast_build(${name} UNITY)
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
  get_target_property(joined ${target} KEYLOOM_JOINED)
  if(joined)
    list(LENGTH joined units)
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
  # The headers are named as the search path finds them, not by absolute path:
  # the precompiled header's text is then the same in every checkout, and the
  # compiler cache (which the holder goes through like any source) hands every
  # checkout the same precompiled header, so that its users are found in the
  # cache too. (The compiler writes a new precompiled header differently each
  # time, so one made outside the cache would make every user a miss.)
  target_include_directories(${holder} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch")
  # (">" inside the generator expression below is written $<ANGLE-R>.)
  set(headers "<Platform.h$<ANGLE-R>")
  foreach(layer IN LISTS layers)
    get_target_property(dir ${layer} SOURCE_DIR)
    file(GLOB layer_headers CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*.h")
    foreach(header IN LISTS layer_headers)
      list(APPEND headers "<${header}$<ANGLE-R>")
    endforeach()
  endforeach()
  # The usage requirements of what it precompiles, without linking it: the
  # layers use holders themselves, and a link would make each wait for the other.
  set(uses ${layers})
  if(gtest)
    list(APPEND headers "<gtest/gtest.h$<ANGLE-R>")
    list(APPEND uses gtest)
    # Only the tests read gtest: made as they are compiled.
    target_compile_options(${holder} PRIVATE ${KEYLOOM_TEST_OPTIONS})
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
        target_include_directories(${user} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch")
      endforeach()
    endif()
  endforeach()
endfunction()
# Joins the C++ sources of each target entered with UNITY into batches of about
# KEYLOOM_UNITY_BYTES of source each (a source larger than that stands alone).
# Each translation unit pays a fixed price (the precompiled header, the
# family's headers, the templates those headers use): fewer, larger units pay
# it less often. The joined files include the sources by paths relative to
# themselves, so that the same file of another checkout has the same text and
# the compiler cache finds it.
function(_keyloom_join_sources)
  get_property(targets GLOBAL PROPERTY KEYLOOM_UNITY_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(cpp "")
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|cc|cxx)$")
        get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        list(APPEND cpp "${source}")
      endif()
    endforeach()
    list(LENGTH cpp count)
    if(count LESS 2)
      continue()
    endif()
    set(dir "${binary_dir}/joined")
    set(joined "")
    set(index 0)
    while(cpp)
      set(text "// Joined sources of ${target}: one translation unit reads the headers once.\n")
      set(bytes 0)
      while(cpp)
        list(GET cpp 0 source)
        file(SIZE "${source}" size)
        math(EXPR bytes "${bytes} + ${size}")
        if(bytes GREATER KEYLOOM_UNITY_BYTES AND NOT bytes EQUAL size)
          break()
        endif()
        list(POP_FRONT cpp source)
        file(RELATIVE_PATH relative "${dir}" "${source}")
        string(APPEND text "#include \"${relative}\"\n")
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                    PROPERTIES HEADER_FILE_ONLY ON)
      endwhile()
      set(file "${dir}/${target}_${index}.cpp")
      # Written only when changed: a new time stamp would rebuild it.
      set(old "")
      if(EXISTS "${file}")
        file(READ "${file}" old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE "${file}" "${text}")
      endif()
      list(APPEND joined "${file}")
      math(EXPR index "${index} + 1")
    endwhile()
    target_sources(${target} PRIVATE ${joined})
    set_target_properties(${target} PROPERTIES KEYLOOM_JOINED "${joined}")
  endforeach()
endfunction()

function(_keyloom_finish)
  if(KEYLOOM_UNITY)
    _keyloom_join_sources()
  endif()
  if(KEYLOOM_PCH)
    _keyloom_apply_pch()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _keyloom_finish)

# keyloom_fast_build(<target> [UNITY])
# Call after <target>'s links are set. Enters it for the precompiled headers of
# what it sees, and with UNITY joins its sources when KEYLOOM_UNITY is on.
function(keyloom_fast_build target)
  cmake_parse_arguments(KL "UNITY" "" "" ${ARGN})
  if(KL_UNITY)
    set_property(GLOBAL APPEND PROPERTY KEYLOOM_UNITY_TARGETS ${target})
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
