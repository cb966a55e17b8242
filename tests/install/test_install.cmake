# Installs the pack of BUILD_DIR into PREFIX, then configures and builds the
# host program of tests/install/host against it alone and runs it.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DHOST_DIR=... -DBUILD_TYPE=... -P test_install.cmake
foreach(var BUILD_DIR SOURCE_DIR PREFIX HOST_DIR BUILD_TYPE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "failed (${code}): ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
foreach(file lib/cmake/vxqb/vxqbConfig.cmake include/vxqb/builder/vxQueryBuilder.h include/vxqb/platform/DataSet.h)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the install lacks ${file}")
  endif()
endforeach()
set(launcher)
find_program(CCACHE ccache)
if(CCACHE)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE})
endif()
# Only the prefix: nothing of the build tree is visible to the host.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/host -B ${HOST_DIR} -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_PREFIX_PATH=${PREFIX} ${launcher})
run(${CMAKE_COMMAND} --build ${HOST_DIR})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)
run(${HOST_DIR}/vxqb_host)
if(NOT output MATCHES "orders")
  message(FATAL_ERROR "the host printed: ${output}")
endif()
message(STATUS "host: ${output}")
