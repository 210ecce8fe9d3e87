# Building TransitionsAE plug-in bundles, one per effect.
#
# transitions_ae_add_plugin(<target> FAMILY <family> EFFECT_ID <id> EFFECT_NAME <name>
#                           CAPS <capability bits> FOLDER <dir> [INSTALL_FOLDER <relative dir>])
# makes "<dir>/<Name>.plugin": EffectIdentity.cpp compiled with the effect's
# family, name and id, linked with the plug-in's common objects. Its
# Info.plist carries what a host reads before loading the plug-in: the entry
# point, match name, category, name, version and the PF flags that global
# setup will declare (computed here from the effect's capability bits).

set(TRANSITIONS_AE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Bits of the effect's capabilities that global setup looks at.
set(TRANSITIONS_AE_CAP_FLOAT 0x100)
set(TRANSITIONS_AE_CAP_ARGB32 0x200)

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
  math(EXPR deep "${ARG_CAPS} & (${TRANSITIONS_AE_CAP_FLOAT} | ${TRANSITIONS_AE_CAP_ARGB32})")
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
