# Building TransitionsAE plug-in bundles, one per effect of an effect library.
#
# transitions_ae_read_library(<var> NAME <name> SOURCES <files...> [HEADERS <files...>]
#                             [LIBRARIES <libs...>])
# sets <var> to the library's own list of effects: a program made of
# ListEffects.cpp and the library's SOURCES (its effects and entry point) is
# built and run at configure time; it asks the library's descriptor for every
# effect. The list is read again whenever one of the files changes (the files
# are configure dependencies). Entries: "family<TAB><family>", then
# "effect<TAB><id><TAB><capability bits><TAB><name>" per effect.
#
# transitions_ae_add_plugins(<prefix> LIST <list> FOLDER <dir> [INSTALL_FOLDER <dir>])
# adds one bundle per effect of such a list (targets <prefix>_<id>, listed in
# <prefix>_TARGETS).
#
# transitions_ae_add_plugin(<target> FAMILY <family> EFFECT_ID <id> EFFECT_NAME <name>
#                           CAPS <capability bits> FOLDER <dir> [INSTALL_FOLDER <relative dir>])
# makes "<dir>/<Name>.plugin": EffectIdentity.cpp compiled with the effect's
# family, name and id, linked with the plug-in's common objects. Its
# Info.plist carries what a host reads before loading the plug-in: the entry
# point, match name, category, name, version and the PF flags that global
# setup will declare (computed here from the effect's capability bits).

set(TRANSITIONS_AE_DIR "${CMAKE_CURRENT_LIST_DIR}" CACHE INTERNAL "The TransitionsAE sources")

function(transitions_ae_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "Dip to Color" -> "DipToColor": the bundle's file name.
function(transitions_ae_bundle_name out name)
  string(REGEX REPLACE "[^A-Za-z0-9 ]" "" name "${name}")
  string(REPLACE " " ";" words "${name}")
  set(result "")
  foreach(word IN LISTS words)
    if(word STREQUAL "")
      continue()
    endif()
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(transitions_ae_add_plugin target)
  cmake_parse_arguments(ARG "" "FAMILY;EFFECT_ID;EFFECT_NAME;CAPS;FOLDER;INSTALL_FOLDER" "" ${ARGN})
  if(ARG_EFFECT_NAME MATCHES "[\"\\\\]" OR ARG_FAMILY MATCHES "[\"\\\\]")
    message(FATAL_ERROR "TransitionsAE: effect '${ARG_EFFECT_NAME}' has a name that cannot be built in")
  endif()
  transitions_ae_bundle_name(bundle "${ARG_FAMILY} ${ARG_EFFECT_NAME}")

  set(flags2 0x408)
  # Float or 32-bit float ARGB capabilities (0x100, 0x200) make the plug-in float-colour aware.
  math(EXPR deep "${ARG_CAPS} & (0x100 | 0x200)")
  if(NOT deep EQUAL 0)
    set(flags2 0x1408)
  endif()
  transitions_ae_xml_escape(name_xml "${ARG_EFFECT_NAME}")
  transitions_ae_xml_escape(family_xml "${ARG_FAMILY}")
  set(plist "")
  foreach(pair
      "PFEntryPoint=EntryPointFunc"
      "PFMatchName=${family_xml} ${name_xml}"
      "PFCategory=${family_xml}"
      "PFName=${name_xml}"
      "PFEffectID=${ARG_EFFECT_ID}"
      "PFVersion=0x00080001"
      "PFOutFlags=0x06008444"
      "PFOutFlags2=${flags2}")
    string(FIND "${pair}" "=" split)
    string(SUBSTRING "${pair}" 0 ${split} key)
    math(EXPR start "${split} + 1")
    string(SUBSTRING "${pair}" ${start} -1 value)
    string(APPEND plist "\t<key>${key}</key>\n\t<string>${value}</string>\n")
  endforeach()

  corvane_add_bundle(${target} NAME "${bundle}" KIND plugin
    IDENTIFIER "com.corvane.transitionsae.${bundle}"
    FOLDER "${ARG_FOLDER}" PLIST_EXTRA "${plist}"
    SOURCES "${TRANSITIONS_AE_DIR}/EffectIdentity.cpp")
  target_compile_definitions(${target} PRIVATE
    TRANSITIONS_AE_FAMILY="${ARG_FAMILY}"
    TRANSITIONS_AE_EFFECT_NAME="${ARG_EFFECT_NAME}"
    TRANSITIONS_AE_EFFECT_ID=${ARG_EFFECT_ID}u)
  target_link_libraries(${target} PRIVATE transitions_ae_objects)
  # Only EntryPointFunc leaves the bundle.
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)

  if(ARG_INSTALL_FOLDER)
    set(dest "${ARG_INSTALL_FOLDER}/${bundle}.plugin/Contents")
    install(FILES "${ARG_FOLDER}/${bundle}.plugin/Contents/Info.plist" DESTINATION "${dest}")
    install(TARGETS ${target} DESTINATION "${dest}/Linux")
  endif()
endfunction()

function(transitions_ae_read_library var)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;HEADERS;LIBRARIES" ${ARGN})
  set(sources "${TRANSITIONS_AE_DIR}/ListEffects.cpp" ${ARG_SOURCES})
  file(GLOB contract_headers "${PROJECT_SOURCE_DIR}/Contract/*.h" "${PROJECT_SOURCE_DIR}/Common/*.h")
  set(fingerprint "")
  foreach(file IN LISTS sources ARG_HEADERS contract_headers)
    file(SHA256 "${file}" hash)
    string(APPEND fingerprint "${hash}")
  endforeach()
  string(SHA256 fingerprint "${fingerprint}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources} ${ARG_HEADERS})

  set(cached "TRANSITIONS_AE_${ARG_NAME}")
  if(NOT fingerprint STREQUAL "${${cached}_FINGERPRINT}")
    message(STATUS "TransitionsAE: reading the effect list of ${ARG_NAME}")
    try_run(run_result compile_result "${CMAKE_CURRENT_BINARY_DIR}/list-effects-${ARG_NAME}"
      SOURCES ${sources}
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
      LINK_LIBRARIES ${ARG_LIBRARIES}
      CXX_STANDARD 20
      CXX_STANDARD_REQUIRED ON
      COMPILE_OUTPUT_VARIABLE compile_output
      RUN_OUTPUT_VARIABLE run_output)
    if(NOT compile_result OR NOT run_result EQUAL 0)
      message(FATAL_ERROR "TransitionsAE: the effect list of ${ARG_NAME} could not be read:\n${compile_output}${run_output}")
    endif()
    # One list entry per line (a cached value holds no line breaks).
    string(REPLACE ";" "," run_output "${run_output}")
    string(REPLACE "\n" ";" run_output "${run_output}")
    set(${cached}_LIST "${run_output}" CACHE INTERNAL "The effect list of ${ARG_NAME}")
    set(${cached}_FINGERPRINT "${fingerprint}" CACHE INTERNAL "The files the list was read from")
  endif()
  set(${var} "${${cached}_LIST}" PARENT_SCOPE)
endfunction()

function(transitions_ae_add_plugins prefix)
  cmake_parse_arguments(ARG "" "FOLDER;INSTALL_FOLDER" "LIST" ${ARGN})
  set(family "")
  set(targets "")
  foreach(line IN LISTS ARG_LIST)
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 kind)
    if(kind STREQUAL "family")
      list(GET fields 1 family)
    elseif(kind STREQUAL "effect")
      list(GET fields 1 id)
      list(GET fields 2 caps)
      list(GET fields 3 name)
      transitions_ae_add_plugin(${prefix}_${id} FAMILY "${family}" EFFECT_ID ${id} EFFECT_NAME "${name}"
        CAPS ${caps} FOLDER "${ARG_FOLDER}" INSTALL_FOLDER "${ARG_INSTALL_FOLDER}")
      list(APPEND targets ${prefix}_${id})
    endif()
  endforeach()
  if(targets STREQUAL "")
    message(FATAL_ERROR "TransitionsAE: the effect list for ${prefix} names no effects")
  endif()
  set(${prefix}_TARGETS ${targets} PARENT_SCOPE)
endfunction()
