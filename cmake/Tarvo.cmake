# One helper per kind of target: warnings, include roots and test labels are set here once.

set(TARVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# tarvo_add_library(<name> [DIR <folder>] [DEPS <targets>...])
# Sources are every .cpp/.h in the folder and its subfolders (a subsystem groups its files by
# capability); a folder without sources gives an INTERFACE library so that higher libraries can
# already depend on it.
function(tarvo_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(srcs)
    file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_compile_options(${name} PRIVATE ${TARVO_WARNINGS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tarvo_add_tests(<folder-name> DEPS <targets>...)
# Test sources in the current folder and its subfolders (a subsystem's tests mirror its capability
# folders) are grouped by their suffix; a subfolder with a CMakeLists.txt of its own makes its own
# programs and is left out here:
#   *_test.cpp     label unit  (no database)
#   *_dbtest.cpp   label db    (embedded Firebird on a copy of the template database)
#   *_guitest.cpp  label gui   (offscreen windows)
# Each group becomes one executable; every test case is its own CTest test.
include(GoogleTest)
function(tarvo_add_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE own LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(TRANSFORM own REPLACE "/CMakeLists.txt$" "/")
  foreach(kind unit db gui)
    if(kind STREQUAL unit)
      set(pattern "*_test.cpp")
    else()
      set(pattern "*_${kind}test.cpp")
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(dir IN LISTS own)
      list(FILTER srcs EXCLUDE REGEX "^${dir}")
    endforeach()
    if(NOT srcs)
      continue()
    endif()
    set(exe tests_${folder}_${kind})
    add_executable(${exe} ${srcs})
    target_compile_options(${exe} PRIVATE ${TARVO_WARNINGS})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} tarvo_test_main tarvo_test_support GTest::gtest GTest::gmock)
    # Discovered tests take each property value as one word (a list would be split), so only the
    # platform goes through the environment; the template database and the source root are compiled
    # into the test support library and may still be overridden by TARVO_TEMPLATE_DB/TARVO_SOURCE_DIR.
    set(props LABELS ${kind} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    if(kind STREQUAL db OR kind STREQUAL gui)
      list(APPEND props FIXTURES_REQUIRED template_db)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endforeach()
endfunction()
