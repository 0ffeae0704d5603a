# qn_library(NAME DIRS dir... DEPS target...)
# One static library made of every .cpp under the given src/ directories.
function(qn_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # An empty layer still links, so its dependants can name it.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Classes register their reflection data from static initialisers, so every
# object file of our libraries must be linked, referenced or not.
function(qn_link_whole target)
  set(archives)
  foreach(lib ${ARGN})
    list(APPEND archives "$<TARGET_FILE:${lib}>")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# qn_test(NAME DIR dir LIBS lib...)
# One GoogleTest executable per package directory under tests/.
function(qn_test name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  qn_link_whole(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE
    QN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QN_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    QN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "QN_TEST=1")
endfunction()
