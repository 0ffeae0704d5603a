# Precompiled headers. Nearly every file includes the run-time's binding and
# error headers, which pull in most of the standard library; compiling them
# once instead of once per file takes roughly half the time off a small file.
# gcc only takes a precompiled header built with the same macros, so the
# first library builds one and every target above reuses it, until a library
# whose packages hand down macros of their own (SDL's) builds another one
# (qn_library's OWN_PCH). QN_PCH names the target whose header to reuse.
option(QN_PCH "Precompile the common run-time headers" ON)
set(QN_PCH_HEADERS
  <algorithm> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <unordered_map> <utility> <vector>
  "${PROJECT_SOURCE_DIR}/src/rt/Bind.h"
  "${PROJECT_SOURCE_DIR}/src/rt/Error.h"
  "${PROJECT_SOURCE_DIR}/src/rt/Reflect.h"
  "${PROJECT_SOURCE_DIR}/src/rt/Record.h")

# qn_pch_of(OUT lib...): the one target whose precompiled header the given
# libraries share; empty when they bring none, OWN when they bring several.
function(qn_pch_of out)
  set(from)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(pch ${lib} QN_PCH)
      if(pch)
        list(APPEND from ${pch})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES from)
  # A header built higher up already holds the macros of the layers below.
  set(lower)
  foreach(pch ${from})
    get_target_property(layers ${pch} QN_LAYERS)
    if(layers)
      list(REMOVE_ITEM layers ${pch})
      list(APPEND lower ${layers})
    endif()
  endforeach()
  if(lower)
    list(REMOVE_ITEM from ${lower})
  endif()
  list(LENGTH from n)
  if(n GREATER 1)
    set(from OWN)
  endif()
  set(${out} "${from}" PARENT_SCOPE)
endfunction()

# qn_use_pch(TARGET OWN | lib...)
# Gives TARGET its own precompiled header, or the one of the libraries it
# links (its own one when they bring several, none when they bring none).
function(qn_use_pch target)
  if(ARGN STREQUAL "OWN")
    set(from OWN)
  else()
    qn_pch_of(from ${ARGN})
  endif()
  if(NOT from)
    return()
  endif()
  if(from STREQUAL "OWN")
    set(from ${target})
  endif()
  set_target_properties(${target} PROPERTIES QN_PCH ${from})
  if(NOT QN_PCH)
    return()
  endif()
  if(from STREQUAL target)
    qn_precompile_headers(${target} ${target})
  else()
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# qn_pch_headers(OUT target): the headers of the precompiled header that
# TARGET builds: the common ones and those of its library (qn_library's PCH).
function(qn_pch_headers out target)
  get_target_property(own ${target} QN_PCH_OWN_HEADERS)
  if(NOT own)
    set(own)
  endif()
  set(${out} ${QN_PCH_HEADERS} ${own} PARENT_SCOPE)
endfunction()

# qn_precompile_headers(TARGET from [header...]): TARGET builds the
# precompiled header of the headers FROM's holds (qn_pch_headers), and of
# those named.
function(qn_precompile_headers target from)
  qn_pch_headers(all ${from})
  set(headers)
  foreach(h ${all} ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# qn_pch_holder(HOLDER from dir [header...]): an object library of an empty
# file in DIR that builds such a header for other targets to reuse; the
# caller gives it the flags of those targets.
function(qn_pch_holder holder from dir)
  set(stub ${dir}/${holder}.cpp)
  file(WRITE ${stub} "// a precompiled header is built here\n")
  add_library(${holder} OBJECT ${stub})
  qn_precompile_headers(${holder} ${from} ${ARGN})
endfunction()

# qn_use_plain_pch(TARGET lib): TARGET, the plain part of the library LIB
# in the sanitizer tree, reuses a precompiled header of the same headers as
# LIB's, built without the sanitizers (gcc takes none built with them), one
# for every library whose header is shared.
function(qn_use_plain_pch target lib)
  get_target_property(from ${lib} QN_PCH)
  if(NOT from OR NOT QN_PCH)
    return()
  endif()
  set(holder ${from}_plain_pch)
  if(NOT TARGET ${holder})
    qn_pch_holder(${holder} ${from} ${CMAKE_CURRENT_BINARY_DIR})
    target_compile_options(${holder} PRIVATE -fno-sanitize=all)
    target_link_libraries(${holder} PRIVATE ${from})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# qn_twins_of(OUT target...): each of our libraries replaced by its shared
# twin; anything else (an outside library) as it is.
function(qn_twins_of out)
  set(twins)
  foreach(t ${ARGN})
    if(TARGET ${t}_so)
      list(APPEND twins ${t}_so)
    else()
      list(APPEND twins ${t})
    endif()
  endforeach()
  set(${out} "${twins}" PARENT_SCOPE)
endfunction()

# qn_library(NAME [OWN_PCH] [PCH header...] DIRS dir... DEPS target...)
# Every .cpp under the given src/ directories, compiled once into the object
# library NAME. The program and the benchmarks link those objects directly,
# so each holds every layer complete (classes register their reflection data
# from static initialisers, referenced or not); the tests link NAME_so, a
# shared library of the same objects, so that a test binary carries its own
# code and not a copy of every layer below it. The library remembers its own
# layers (itself and every qn_ library below it) in QN_LAYERS. PCH names
# headers (under src/) that the precompiled header a library builds holds
# beside the common ones, for its own files and the layers above that reuse
# it.
function(qn_library name)
  cmake_parse_arguments(ARG "OWN_PCH" "" "DIRS;DEPS;PCH" ${ARGN})
  foreach(dep ${ARG_DEPS})
    if(dep MATCHES "^qn_" AND NOT TARGET ${dep})
      message(FATAL_ERROR "${name} needs ${dep}: declare ${dep} above it")
    endif()
  endforeach()
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
    list(APPEND sources ${found})
    set_property(GLOBAL APPEND PROPERTY QN_LIBRARY_DIRS ${dir})
  endforeach()
  # In the sanitizer tree, a library that no test there covers whole (it is
  # linked for the damaged-input loops) instruments only the files those
  # loops run (QN_FUZZ_REACH); the rest compile plainly beside them, as
  # NAME_plain, and link wherever NAME does.
  set(plain)
  if(QN_SANITIZE AND NOT name IN_LIST QN_SANITIZE_WHOLE)
    set(checked)
    foreach(s ${sources})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${s})
      if(rel IN_LIST QN_FUZZ_REACH)
        list(APPEND checked ${s})
      else()
        list(APPEND plain ${s})
      endif()
    endforeach()
    set(sources ${checked})
  endif()
  if(NOT sources)
    # An empty layer (or one the sanitizer tree compiles plainly whole)
    # still links, so its dependants can name it.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources here\n")
    set(sources ${stub})
  endif()
  add_library(${name} OBJECT ${sources})
  # Files compile thirty-two to a unit, most of a small file's time being
  # its headers and the templates they instantiate, which a unit pays once:
  # against sixteen, a twentieth off the libraries' compile, for an edit
  # that compiles twice the files. A file marked SKIP_UNITY_BUILD_INCLUSION in
  # src/CMakeLists.txt (file-local names another file reuses, or a system
  # header's macros) compiles alone. The sanitizer tree, unoptimised, spends
  # its time emitting instrumented code, the inline functions of the headers
  # again in every unit: it takes sixty-four a unit. It is rebuilt seldom,
  # where coarser units cost an edit more.
  if(QN_SANITIZE)
    set(batch 64)
  else()
    set(batch 32)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # The program's own code builds without a warning. The sanitizer tree
  # builds at another optimisation level, whose flow analysis warns
  # differently, and is not held to it.
  if(NOT QN_SANITIZE)
    target_compile_options(${name} PRIVATE -Werror)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # The shared twin: the same objects, linked against the twins of the
  # layers below and the outside libraries the package uses.
  qn_twins_of(so_deps ${ARG_DEPS})
  if(plain)
    add_library(${name}_plain OBJECT ${plain})
    set_target_properties(${name}_plain PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    target_compile_options(${name}_plain PRIVATE -fno-sanitize=all)
    target_include_directories(${name}_plain PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name}_plain PUBLIC ${ARG_DEPS})
  endif()
  # The instrumented objects come first: a function that both kinds compile
  # in this library (a header's inline function, a template) is kept as
  # the instrumented copy.
  set(objects $<TARGET_OBJECTS:${name}>)
  if(plain)
    list(APPEND objects $<TARGET_OBJECTS:${name}_plain>)
  endif()
  add_library(${name}_so SHARED ${objects})
  target_include_directories(${name}_so PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name}_so PUBLIC ${so_deps})
  set_target_properties(${name}_so PROPERTIES OUTPUT_NAME ${name} EXCLUDE_FROM_ALL ON)
  # The first layer builds the header everything above reuses.
  qn_pch_of(pch ${ARG_DEPS})
  if(ARG_OWN_PCH OR NOT pch)
    list(TRANSFORM ARG_PCH PREPEND ${PROJECT_SOURCE_DIR}/src/)
    set_target_properties(${name} PROPERTIES QN_PCH_OWN_HEADERS "${ARG_PCH}")
    qn_use_pch(${name} OWN)
  else()
    qn_use_pch(${name} ${ARG_DEPS})
  endif()
  if(plain)
    qn_use_plain_pch(${name}_plain ${name})
  endif()
  set(layers ${name})
  foreach(dep ${ARG_DEPS})
    if(TARGET ${dep})
      get_target_property(below ${dep} QN_LAYERS)
      if(below)
        list(APPEND layers ${below})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES layers)
  set_target_properties(${name} PROPERTIES QN_LAYERS "${layers}")
endfunction()

# qn_group(NAME LIBS lib...)
# A name for several libraries at once, linked as if each were named.
function(qn_group name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  set(layers)
  foreach(lib ${ARG_LIBS})
    get_target_property(below ${lib} QN_LAYERS)
    list(APPEND layers ${below})
  endforeach()
  list(REMOVE_DUPLICATES layers)
  qn_pch_of(pch ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES QN_LAYERS "${layers}" QN_PCH "${pch}")
endfunction()

# qn_layers_of(OUT lib...): the named libraries with every layer they stand
# on (a group stands for its members).
function(qn_layers_of out)
  set(libs)
  foreach(lib ${ARGN})
    get_target_property(layers ${lib} QN_LAYERS)
    if(layers)
      list(APPEND libs ${layers})
    else()
      list(APPEND libs ${lib})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libs)
  set(${out} "${libs}" PARENT_SCOPE)
endfunction()

# qn_link_whole(TARGET lib...)
# Links the objects of each named library and of the layers it stands on
# into TARGET, as the program holds them: every layer complete.
function(qn_link_whole target)
  qn_layers_of(libs ${ARGN})
  foreach(lib ${libs})
    if(TARGET ${lib}_plain)
      list(APPEND libs ${lib}_plain)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# qn_link_shared(TARGET lib...)
# Links TARGET against the shared twins of the named libraries; the layers
# below come along as their dependencies and load with them.
function(qn_link_shared target)
  qn_layers_of(libs ${ARGN})
  qn_twins_of(shared ${libs})
  # Every named library loads, whether the test refers to it or not: its
  # classes register themselves when it does.
  target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
  target_link_libraries(${target} PRIVATE ${shared})
endfunction()

# qn_use_test_pch(TARGET lib...)
# A test's files all include GoogleTest, which costs a small file more than
# the file itself: the tests share a precompiled header that holds it beside
# the run time's headers, one for each header the libraries bring.
function(qn_use_test_pch target)
  qn_pch_of(from ${ARGN})
  if(NOT from OR from STREQUAL "OWN" OR NOT QN_PCH)
    qn_use_pch(${target} ${ARGN})
    return()
  endif()
  set(holder qn_test_pch_${from})
  if(NOT TARGET ${holder})
    qn_pch_holder(${holder} ${from} ${PROJECT_BINARY_DIR}/tests <gtest/gtest.h>)
    target_link_libraries(${holder} PRIVATE ${from}_so GTest::gtest)
    qn_test_flags(${holder})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# The code under test is optimised as the program is; the tests' own files,
# nearly half of what the build compiles, need no more than -Og.
function(qn_test_flags target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

# Test files compile several to a unit (cmake/QnTestUnit.cmake): a test
# file costs GoogleTest's templates and its package's headers far more than
# its own tests, and a unit pays those once. Each file keeps a namespace of
# its own in the unit, and the unit keeps their order, so the tests register
# as they would from files of their own. Sixty-four a unit makes nearly
# every binary one unit, which takes a tenth off the tests' compile against
# sixteen; an edited test file compiles its whole unit again. 1 compiles
# every file alone.
set(QN_TEST_UNIT_SIZE 64 CACHE STRING "Test files compiled together as one unit")
include(${CMAKE_CURRENT_LIST_DIR}/QnTestUnitRules.cmake)
set(QN_TEST_UNIT_STAMP ${PROJECT_BINARY_DIR}/qn_test_units.stamp)
if(NOT EXISTS ${QN_TEST_UNIT_STAMP})
  file(TOUCH ${QN_TEST_UNIT_STAMP})
endif()
# A unit's file edited so that it no longer suits one touches the stamp:
# configuring again gives the file a unit of its own.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QN_TEST_UNIT_STAMP})

# qn_test_units(OUT TARGET file...): the files, each run of consecutive
# files that suit a unit (qn_test_unit_read) replaced by units of up to
# QN_TEST_UNIT_SIZE of them, made at build time from the files as they are.
macro(qn_test_units_close)
  list(LENGTH run n)
  if(n EQUAL 1)
    list(APPEND result ${run})
  elseif(n GREATER 1)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/${target}_units/unit_${count}.cpp)
    string(JOIN "|" members ${run})
    add_custom_command(OUTPUT ${unit}
      COMMAND ${CMAKE_COMMAND} -DOUT=${unit} -DFILES=${members} -DSTAMP=${QN_TEST_UNIT_STAMP}
              -P ${PROJECT_SOURCE_DIR}/cmake/QnTestUnit.cmake
      DEPENDS ${run} ${PROJECT_SOURCE_DIR}/cmake/QnTestUnit.cmake ${PROJECT_SOURCE_DIR}/cmake/QnTestUnitRules.cmake
      COMMENT "Making test unit ${target} ${count}" VERBATIM)
    list(APPEND result ${unit})
    math(EXPR count "${count} + 1")
  endif()
  set(run)
endmacro()
function(qn_test_units out target)
  set(result)
  set(run)
  set(count 0)
  foreach(file ${ARGN})
    qn_test_unit_read(${file} suits includes opened defines)
    if(suits)
      list(APPEND run ${file})
      list(LENGTH run n)
      if(n EQUAL QN_TEST_UNIT_SIZE)
        qn_test_units_close()
      endif()
    else()
      qn_test_units_close()
      list(APPEND result ${file})
    endif()
  endforeach()
  qn_test_units_close()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# What every test file and the files the binaries share compile with: the
# tests' folder for their headers, where the sources and fixtures lie.
function(qn_test_settings target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    QN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QN_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  qn_test_flags(${target})
endfunction()

# qn_test_support(NAME file LIBS lib...)
# A file that many test binaries link (their main, an environment they
# install) compiles once, as objects each of them links, rather than once
# for every binary. LIBS are what the file itself uses.
function(qn_test_support name file)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/tests/${file})
  qn_test_settings(${name})
  qn_twins_of(shared ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE ${shared} GTest::gtest)
  qn_use_test_pch(${name} ${ARG_LIBS})
endfunction()

# qn_test(NAME DIR dir... LIBS lib... DEPS target... ENVIRONMENTS env...)
# qn_test(NAME FILES file... LIBS lib... DEPS target... ENVIRONMENTS env...)
# One GoogleTest executable of package directories under tests/ (each
# mirrors its package; a binary that links several packages already may
# hold their folders, which then need no link of their own), or of the
# named files (relative to tests/). LIBS are the packages under test (their
# shared twins, with their layers); DEPS anything else; ENVIRONMENTS the
# seams the binary installs before its tests, as the program's bootstrap
# does (tests/support/<env>Environment.cpp).
function(qn_test name)
  cmake_parse_arguments(ARG "" "" "DIR;FILES;LIBS;DEPS;ENVIRONMENTS" ${ARGN})
  if(ARG_FILES)
    list(TRANSFORM ARG_FILES PREPEND ${PROJECT_SOURCE_DIR}/tests/ OUTPUT_VARIABLE sources)
  else()
    list(TRANSFORM ARG_DIR PREPEND ${PROJECT_SOURCE_DIR}/tests/ OUTPUT_VARIABLE dirs)
    list(TRANSFORM dirs APPEND /*.cpp)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dirs})
  endif()
  if(NOT sources)
    return()
  endif()
  if(QN_TEST_UNIT_SIZE GREATER 1)
    qn_test_units(sources ${name} ${sources})
  endif()
  add_executable(${name} ${sources})
  qn_test_settings(${name})
  qn_link_shared(${name} ${ARG_LIBS})
  set(support qn_test_main)
  foreach(env ${ARG_ENVIRONMENTS})
    list(APPEND support qn_test_env_${env})
  endforeach()
  target_link_libraries(${name} PRIVATE ${support} GTest::gtest GTest::gmock ${ARG_DEPS})
  qn_use_test_pch(${name} ${ARG_LIBS} ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "QN_TEST=1")
endfunction()

# qn_test_shards(NAME COUNT): the test binary NAME runs as COUNT runs of its
# own, each of a share of its tests (GoogleTest's shards), which ctest runs
# side by side: NAME itself is the first, NAME_1 ... the others. Each share
# starts as early as NAME would (its COST).
function(qn_test_shards name count)
  get_test_property(${name} COST cost)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QN_TEST=1;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=0")
  math(EXPR last "${count} - 1")
  foreach(shard RANGE 1 ${last})
    add_test(NAME ${name}_${shard} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT 900
      ENVIRONMENT "QN_TEST=1;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${shard}")
    if(cost)
      set_tests_properties(${name}_${shard} PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()
