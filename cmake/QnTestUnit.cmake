# Writes OUT, one unit of several test files (FILES, separated by "|"),
# each inside a namespace of its own, so that the names one file keeps to
# itself (its anonymous namespace, its statics, its using-directives) never
# meet another's. Run at build time, whenever one of the files changes:
#   cmake -DOUT=unit.cpp -DFILES=a.cpp|b.cpp -DSTAMP=file -P QnTestUnit.cmake
#
# Inside a namespace a file's #include would declare the header's names in
# that namespace, so the unit includes every file's headers first, in the
# file's order (with its conditionals around them); within the file they are
# then already included. A file that reopens a namespace of the headers
# (`namespace fixtures {` around its anonymous namespace) gets that namespace
# inside its own with the outer one's names in sight. Macros a file defines
# end with it. qn_test_units (QnTargets.cmake) hands this only files that
# suit it; a file edited since so that it no longer does (a macro before an
# include, a namespace of the headers that it adds to) stops the build with
# a message, and the next build runs cmake, which compiles it on its own.

include(${CMAKE_CURRENT_LIST_DIR}/QnTestUnitRules.cmake)

string(REPLACE "|" ";" files "${FILES}")
set(head "// Made by cmake/QnTestUnit.cmake from the test files it includes.\n")
set(body "")
foreach(file ${files})
  qn_test_unit_read(${file} suits includes opened defines)
  if(NOT suits)
    # The next build configures again and finds the file its own unit.
    file(TOUCH ${STAMP})
    file(WRITE ${OUT} "#error \"${file} no longer suits a shared unit: build again, which compiles it alone\"\n")
    return()
  endif()
  string(APPEND head "${includes}")
  file(RELATIVE_PATH rel ${CMAKE_CURRENT_LIST_DIR}/../tests ${file})
  string(REGEX REPLACE "\\.cpp$" "" rel "${rel}")
  string(MAKE_C_IDENTIFIER "qn_unit_${rel}" ns)
  string(APPEND body "\n#pragma GCC diagnostic push\n")
  # A fixture of the file's anonymous namespace is the base of tests in the
  # file's own named one: what gcc warns of there is what the file meant.
  string(APPEND body "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n")
  set(inner "")
  foreach(name ${opened})
    string(APPEND body "namespace ${name} {}\n")
    string(APPEND inner "namespace ${name} {\nusing namespace ::${name};\n}\n")
  endforeach()
  string(APPEND body "namespace ${ns} {\n${inner}#include \"${file}\"\n}  // namespace ${ns}\n")
  foreach(macro ${defines})
    string(APPEND body "#undef ${macro}\n")
  endforeach()
  string(APPEND body "#pragma GCC diagnostic pop\n")
endforeach()
file(WRITE ${OUT} "${head}${body}")
