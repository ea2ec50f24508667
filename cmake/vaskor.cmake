# Shared build settings and helpers for every module.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(LibArchive REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
find_path(HOWARD_DATE_INCLUDE_DIR date/date.h REQUIRED)
add_library(howard_date INTERFACE)
target_include_directories(howard_date SYSTEM INTERFACE ${HOWARD_DATE_INCLUDE_DIR})

if(VASKOR_BUILD_TESTS AND NOT VASKOR_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Warnings for our own targets.
set(VASKOR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference
    -Wimplicit-fallthrough)
if(VASKOR_WERROR)
  list(APPEND VASKOR_WARNINGS -Werror)
endif()

# Inline functions of the headers we share with system libraries (the C++
# library's shared_ptr, say) stay private to our binaries. Otherwise the
# program exports its copies and WebKit's JavaScript engine, which calls them
# through the dynamic linker, runs ours instead of its own: in the test build
# those carry the sanitizer's type checks, which cannot read the engine's
# objects (it is built without run-time type information) and stop the
# program with a false "invalid vptr".
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(VASKOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VASKOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VASKOR_FUZZ needs clang (use the 'fuzz' preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# vaskor_module(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One static library per module; headers live in <module>/include or
# <module>/src and are public.
function(vaskor_module target)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${M_SOURCES})
  foreach(dir include src)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  target_compile_options(${target} PRIVATE ${VASKOR_WARNINGS})
endfunction()

# vaskor_test(<name> SOURCES ... [DEPS ...]): a GoogleTest executable run by CTest.
function(vaskor_test name)
  if(NOT VASKOR_BUILD_TESTS OR VASKOR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${VASKOR_WARNINGS})
  # Listed when CTest starts rather than at link time: a loaded machine can
  # take over a minute to start an instrumented binary, which must not fail
  # the build.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
endfunction()

# vaskor_fuzzer(<name> SOURCES ... [DEPS ...]): a libFuzzer target, built only
# with -DVASKOR_FUZZ=ON. scripts/test.d runs every binary under
# <build>/fuzzers/ for a bounded time, with <module>/fuzz/<name>/ as its seed
# corpus when that folder exists.
function(vaskor_fuzzer name)
  if(NOT VASKOR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                           ${PROJECT_BINARY_DIR}/fuzzers)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
    file(WRITE ${PROJECT_BINARY_DIR}/fuzzers/${name}.corpus
         ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  endif()
endfunction()
