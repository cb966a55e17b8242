# cmake --install: the pack for host programs.
#
#   <prefix>/lib/                        the static libraries of every area
#   <prefix>/lib/vxqb/objects/           the compiled-in resources (grammars,
#                                        word lists, languages), linked whole
#   <prefix>/include/vxqb/               the headers, by the paths the code
#                                        includes them with ("core/vxAST.h",
#                                        "platform/DataSet.h", generated grammars)
#   <prefix>/lib/cmake/vxqb/             vxqbConfig.cmake and the targets
#
# A host program writes
#
#   find_package(vxqb REQUIRED)
#   target_link_libraries(app PRIVATE vxqb::vxqb)      # nothing that paints
#   target_link_libraries(app PRIVATE vxqb::widgets)   # the widgets as well
#
#   <prefix>/bin/vxqb_demo               the demonstration program (CMakeLists.txt)
#   <prefix>/share/vxqb/                 its sample database and sample catalog
#
# The tests are not installed.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library targets (static, interface and the resources' object libraries)
# defined in ADIR and below, tests, benchmarks and fuzz targets left out.
function(vxqb_install_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|INTERFACE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(NOT target MATCHES "^vxqb" OR target MATCHES "^vxqbdemo|test_main|^vxqb_grammargen")
      continue()
    endif()
    list(APPEND found ${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    # Judged by the path below the source root: the checkout itself may lie
    # under a folder of one of these names (~/tools/vxqb), and its path may
    # hold characters a regular expression reads otherwise.
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${subdir})
    if(relative MATCHES "^(tests|bench|fuzz|tools)(/|$)")
      continue()
    endif()
    vxqb_install_targets(more ${subdir})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Runs at the end of the top-level configure, once every target exists.
function(vxqb_install_pack)
  vxqb_install_targets(targets ${CMAKE_SOURCE_DIR})
  set_target_properties(vxqbwidgets PROPERTIES EXPORT_NAME widgets)
  if(VXQB_SANITIZE)
    # A sanitizer build's libraries need the sanitizers' run-time in the host.
    target_link_options(vxqb_platform INTERFACE "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
  endif()
  install(TARGETS ${targets} EXPORT vxqbTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/vxqb/objects
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vxqb)
  install(EXPORT vxqbTargets NAMESPACE vxqb:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vxqb)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vxqb_install_pack)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vxqb/platform
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vxqb
        FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
install(DIRECTORY ${CMAKE_BINARY_DIR}/generated/grammars/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vxqb/generated/grammars FILES_MATCHING PATTERN "*.h")

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/vxqbConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/vxqbConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vxqb)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/vxqbConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/vxqbConfig.cmake ${CMAKE_BINARY_DIR}/cmake/vxqbConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vxqb)
