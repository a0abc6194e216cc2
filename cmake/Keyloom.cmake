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
endfunction()

# keyloom_test(<name> [LINK <targets>...])
# One test program of every source file in the calling folder, registered as one
# CTest test that runs under Wine (the cross-compiling emulator).
function(keyloom_test name)
  cmake_parse_arguments(KL "" "" "LINK" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS})
  target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${KL_LINK} gtest gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# keyloom_benchmark(<name> <sources...> LINK <targets>...)
function(keyloom_benchmark name)
  cmake_parse_arguments(KL "" "" "LINK" ${ARGN})
  add_executable(${name} ${KL_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${KEYLOOM_WARNINGS})
  target_link_libraries(${name} PRIVATE ${KL_LINK})
endfunction()
