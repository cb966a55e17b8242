# Grammars of the dialects.
#
# vxqb_add_grammar(TARGET NAME FILE [RULE_PREFIX prefix] [CHOICES file])
#
# Adds a dialect's grammar text FILE to TARGET's resources as :/GRAMMAR/<NAME>
# (the resource name is the contract, not the file's place) and generates
# <NAME>Grammar.h from it at build time with vxqb_grammargen: the rule
# enumeration T<NAME>Rule (<prefix><rule>) and the named alternatives of every
# choice point. CHOICES (default: <FILE without extension>.choices beside it)
# holds the choice points as the dialect's builders read them; the build fails
# naming the rule when the grammar no longer matches it. Sources of TARGET
# include the header as "<NAME>Grammar.h".

if(NOT TARGET vxqb_grammargen)
  # A build tool: no sanitizers, whatever the build type.
  add_executable(vxqb_grammargen ${CMAKE_SOURCE_DIR}/tools/grammargen/vxqb_grammargen.cpp)
  target_compile_options(vxqb_grammargen PRIVATE -fno-sanitize=all)
  target_link_options(vxqb_grammargen PRIVATE -fno-sanitize=all)
  set_target_properties(vxqb_grammargen PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endif()

function(vxqb_add_grammar TARGET NAME FILE)
  cmake_parse_arguments(ARG "" "RULE_PREFIX;CHOICES" "" ${ARGN})
  get_filename_component(file "${FILE}" ABSOLUTE)
  if(ARG_CHOICES)
    get_filename_component(choices "${ARG_CHOICES}" ABSOLUTE)
  else()
    get_filename_component(dir "${file}" DIRECTORY)
    get_filename_component(stem "${file}" NAME_WE)
    set(choices "${dir}/${stem}.choices")
  endif()
  if(NOT ARG_RULE_PREFIX)
    string(TOLOWER "${NAME}" lower)
    string(SUBSTRING "${lower}" 0 1 first)
    set(ARG_RULE_PREFIX "${first}r")
  endif()
  set(outdir "${CMAKE_BINARY_DIR}/generated/grammars")
  set(header "${outdir}/${NAME}Grammar.h")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
    COMMAND vxqb_grammargen --name ${NAME} --rule-prefix ${ARG_RULE_PREFIX}
            --grammar "${file}" --choices "${choices}" --output "${header}"
    DEPENDS vxqb_grammargen "${file}" "${choices}"
    COMMENT "Generating ${NAME}Grammar.h from the ${NAME} grammar"
    VERBATIM)
  target_sources(${TARGET} PRIVATE "${header}")
  target_include_directories(${TARGET} PUBLIC "$<BUILD_INTERFACE:${outdir}>"
                             "$<INSTALL_INTERFACE:include/vxqb/generated/grammars>")
  set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "${NAME}")
  qt_add_resources(${TARGET} "vxqb_grammar_${NAME}" PREFIX "/GRAMMAR" FILES "${file}")
endfunction()
