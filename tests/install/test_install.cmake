# Installs the pack of BUILD_DIR into PREFIX, then configures and builds the
# host program of tests/install/host against it alone and runs it. Then the
# installed demonstration program starts for the first time (offscreen) and
# must find its sample database and sample catalog in PREFIX/share/vxqb.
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
foreach(file lib/cmake/vxqb/vxqbConfig.cmake include/vxqb/builder/vxQueryBuilder.h include/vxqb/platform/DataSet.h
             bin/vxqb_demo share/vxqb/sample.sqlite share/vxqb/Northwind.xml)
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

# The installed program on a fresh configuration folder: its first start
# writes the sample's connections with the installed files' paths.
set(config ${HOST_DIR}/demo-config)
file(REMOVE_RECURSE ${config})
set(ENV{XDG_CONFIG_HOME} ${config})
set(ENV{XDG_CACHE_HOME} ${HOST_DIR}/demo-cache)
run(${PREFIX}/bin/vxqb_demo --screenshot ${HOST_DIR}/demo.png)
file(SIZE ${HOST_DIR}/demo.png shot)
if(shot EQUAL 0)
  message(FATAL_ERROR "the installed demo saved an empty screenshot")
endif()
file(GLOB_RECURSE connections ${config}/*connections.ini)
if(NOT connections)
  message(FATAL_ERROR "the installed demo wrote no connections file under ${config}")
endif()
file(READ ${connections} text)
get_filename_component(prefix ${PREFIX} ABSOLUTE)
foreach(file sample.sqlite Northwind.xml)
  string(FIND "${text}" "${prefix}/share/vxqb/${file}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the installed demo did not find ${prefix}/share/vxqb/${file}:\n${text}")
  endif()
endforeach()
message(STATUS "installed demo: ${output}")
