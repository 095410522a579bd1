# Shared build rules: warnings, sanitizers, the third-party libraries, and the helpers that the
# folders' CMakeLists.txt use to declare libraries, programs, tests, benchmarks and fuzz targets.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(BRAKORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The sanitizers' check data makes every statically linked test program some 200 MB, so the test
# build links the libraries of src/, servers/ and tools/ as shared libraries: one copy of each on
# disk instead of one per program (the test fixtures in tests/ stay static, so that each test
# program keeps a single copy of GoogleTest's state). Release builds stay static.
if(NOT DEFINED BRAKORA_SHARED_LIBS)
  set(BRAKORA_SHARED_LIBS ${BRAKORA_SANITIZE})
endif()
option(BRAKORA_SHARED_LIBS "Link our libraries (not the test fixtures) as shared libraries" ${BRAKORA_SHARED_LIBS})
if(BRAKORA_SHARED_LIBS)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
if(BRAKORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BRAKORA_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Where the built programs find the built-in resources (translation files, content) when no
# --resources folder is given: the source tree, so a build runs in place.
add_compile_definitions(BRAKORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# Where the build writes the content it generates (the sounds), which the programs find there.
set(BRAKORA_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS system)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(glm REQUIRED)
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(PQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
if(BRAKORA_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  include(GoogleTest)
endif()

# Boost 1.74's Asio under C++20 needs <utility> seen before its awaitable header.
add_library(brakora_asio INTERFACE)
target_link_libraries(brakora_asio INTERFACE Boost::system Threads::Threads)
target_compile_definitions(brakora_asio INTERFACE BOOST_ASIO_NO_DEPRECATED)
target_compile_options(brakora_asio INTERFACE -include utility)
# g++ 12 with optimisation reports Asio's own coroutine frame allocator (its operator new and
# delete pair) as mismatched; the pair is Boost's and matches.
target_compile_options(brakora_asio INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-mismatched-new-delete>)

# Adds every folder below ROOT that holds a CMakeLists.txt; a folder with its own CMakeLists.txt
# takes care of its own subfolders.
function(brakora_add_folders root)
  set(base "${PROJECT_SOURCE_DIR}/${root}")
  if(NOT IS_DIRECTORY "${base}")
    return()
  endif()
  if(EXISTS "${base}/CMakeLists.txt" AND NOT root STREQUAL ".")
    add_subdirectory("${base}")
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}" "${base}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${child}")
      brakora_add_folders("${child}")
    endif()
  endforeach()
endfunction()

# Where a header of ours is included from: a file under src/ by its path below src/
# ("engine/core/Object.h"), one under tests/ by its path below tests/ ("support/TestSupport.h"),
# any other by its path from the repository root ("servers/account/Storage.h").
function(brakora_include_path file out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${file}")
  if(rel MATCHES "^(src|tests)/(.+)$")
    set(rel "${CMAKE_MATCH_2}")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Gives library NAME an include folder of its own in the build tree, holding links to exactly
# HEADERS at the paths they are included by; that folder is the library's only public include
# directory. A target so sees the headers of the libraries it links and no others: an include
# of a part it does not link (a lower part reaching a higher one) does not compile.
function(brakora_stage_headers name)
  set(dir "${PROJECT_BINARY_DIR}/include/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  foreach(header IN LISTS ARGN)
    get_filename_component(abs "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    brakora_include_path("${abs}" rel)
    get_filename_component(parent "${dir}/${rel}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${abs}" "${dir}/${rel}" SYMBOLIC)
  endforeach()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE "${dir}")
  else()
    target_include_directories(${name} PUBLIC "${dir}")
  endif()
endfunction()

# Our own code is built with warnings as errors (BRAKORA_WERROR, on by default); sources that are
# not ours (the ImGui backends) are marked with -w where they are added.
function(brakora_warnings target)
  if(BRAKORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# brakora_library(NAME SOURCES ... [HEADERS ...] DEPS ... PRIVATE_DEPS ...): a static library, or a
# shared one with BRAKORA_SHARED_LIBS outside tests/ (an interface library when it has no sources). Its public headers are HEADERS, or every header of
# the folder when the folder holds this library only.
function(brakora_library name)
  cmake_parse_arguments(A "" "" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_HEADERS)
    file(GLOB A_HEADERS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  if(A_SOURCES)
    set(kind STATIC)
    file(RELATIVE_PATH where "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(BRAKORA_SHARED_LIBS AND NOT where MATCHES "^(tests|bench|fuzz)(/|$)")
      set(kind SHARED)
    endif()
    add_library(${name} ${kind} ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    brakora_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  brakora_stage_headers(${name} ${A_HEADERS})
endfunction()

function(brakora_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  brakora_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()

# brakora_test(NAME SOURCES ... DEPS ... [LABELS ...] [PROCESSORS n] [SERIAL]): one GoogleTest
# program; each test case becomes a ctest entry so ctest -j runs them side by side. SERIAL keeps
# the whole program's cases from running beside each other (for tests that share a port or a
# server). PROCESSORS counts each case as that many of ctest's -j slots (for cases that start
# several of our programs, each with its sanitizers). The label "display" (cases that open
# windows on their own Xvfb, drawn by the software GL driver on every core it finds) runs those
# cases one at a time and counts each as two slots, so that a full `ctest -j15` on a loaded
# machine does not starve them.
function(brakora_test name)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT;PROCESSORS" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  brakora_warnings(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # One variable only: the discovered tests' ENVIRONMENT cannot carry a list through the test
  # discovery (a second variable would be read as a property name). `./run test` sets the rest.
  set(props TIMEOUT ${A_TIMEOUT} ENVIRONMENT "BRAKORA_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  set(lock "")
  if("display" IN_LIST A_LABELS)
    set(lock display)
    if(NOT A_PROCESSORS)
      set(A_PROCESSORS 2)
    endif()
  endif()
  if(A_SERIAL)
    # A property takes one value here (see ENVIRONMENT above), so a test is either SERIAL or a
    # display test.
    if(lock)
      message(FATAL_ERROR "brakora_test(${name}): SERIAL and the label display both lock; choose one")
    endif()
    set(lock ${name})
  endif()
  if(lock)
    list(APPEND props RESOURCE_LOCK ${lock})
  endif()
  if(A_PROCESSORS)
    list(APPEND props PROCESSORS ${A_PROCESSORS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTIES ${props})
endfunction()

function(brakora_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  brakora_warnings(${name})
endfunction()

# brakora_fuzz_target(NAME SOURCES ... DEPS ... SEEDS dir): with BRAKORA_FUZZ a libFuzzer binary
# fuzz_NAME; otherwise the same entry point linked with a replay main, run by ctest over the
# seed folder so every build keeps the seeds (and past crashes) passing.
function(brakora_fuzz_target name)
  cmake_parse_arguments(A "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_DEPS})
  brakora_warnings(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
  if(BRAKORA_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp")
    if(BRAKORA_TESTS AND A_SEEDS)
      add_test(NAME fuzz_replay.${name} COMMAND ${target} "${CMAKE_CURRENT_SOURCE_DIR}/${A_SEEDS}")
      set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
    endif()
  endif()
endfunction()
