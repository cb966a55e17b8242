# Look-ahead tables trained at build time.
#
# vxqb_lookahead_train (tools/lookahead) parses sample text with every
# dialect (the dialects' test cases under tests/dialects and generated
# SELECT statements) and writes the look-ahead tables it made, and the runs
# of small rules its parses kept and took again, to
# <build>/generated/lookahead/trained.bin; the object library
# vxqb_lookahead_data takes that file in as read-only data and hands it to
# the core at start-up, so a program's threads begin with those tables and
# runs instead of making them during their first parses. vxqb links the data; the
# tool itself links only the core and the dialects.
#
# The tool is a build tool: no sanitizers in its own code (the libraries it
# links keep theirs, and their leak check is off while it runs).

add_executable(vxqb_lookahead_train ${CMAKE_SOURCE_DIR}/tools/lookahead/vxqb_lookahead_train.cpp)
target_link_libraries(vxqb_lookahead_train PRIVATE vxqb_core vxqb_dialects)
target_include_directories(vxqb_lookahead_train PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(vxqb_lookahead_train PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

set(VXQB_LOOKAHEAD_DIR ${CMAKE_BINARY_DIR}/generated/lookahead)
set(VXQB_LOOKAHEAD_BLOBS ${VXQB_LOOKAHEAD_DIR}/trained.bin)
file(GLOB_RECURSE VXQB_LOOKAHEAD_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dialects/*.sql)
# The tool rewrites the file only when the tables differ (the stamp records
# the run), so a rebuild of the libraries that trains the same tables does
# not compile the data again.
add_custom_command(
  OUTPUT ${VXQB_LOOKAHEAD_DIR}/trained.stamp
  BYPRODUCTS ${VXQB_LOOKAHEAD_BLOBS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VXQB_LOOKAHEAD_DIR}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:vxqb_lookahead_train>
          --output ${VXQB_LOOKAHEAD_BLOBS} --cases ${CMAKE_SOURCE_DIR}/tests/dialects
  COMMAND ${CMAKE_COMMAND} -E touch ${VXQB_LOOKAHEAD_DIR}/trained.stamp
  DEPENDS vxqb_lookahead_train ${VXQB_LOOKAHEAD_CASES}
  COMMENT "Training the dialects' look-ahead tables"
  VERBATIM)

add_library(vxqb_lookahead_data OBJECT ${CMAKE_SOURCE_DIR}/tools/lookahead/vxLookaheadData.cpp
            ${VXQB_LOOKAHEAD_DIR}/trained.stamp)
target_link_libraries(vxqb_lookahead_data PRIVATE vxqb_core)
target_compile_definitions(vxqb_lookahead_data PRIVATE VXQB_LOOKAHEAD_BLOBS="${VXQB_LOOKAHEAD_BLOBS}")
# (Compiled on its own in a unity build too: a batch would not see the
# dependency on the tables, and kept stale ones after a grammar changed.)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/lookahead/vxLookaheadData.cpp PROPERTIES
                            OBJECT_DEPENDS ${VXQB_LOOKAHEAD_BLOBS} SKIP_UNITY_BUILD_INCLUSION ON)
set_target_properties(vxqb_lookahead_data PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
