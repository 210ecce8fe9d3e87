# Bundles in the layout the system loads them from:
#   <root>/Library/Application Support/Corvane/Common/<Name>.<kind>/Contents/Info.plist
#   <root>/Library/Application Support/Corvane/Common/<Name>.<kind>/Contents/Linux/<Name>
# The build tree keeps the same layout under ${CORVANE_BUILD_ROOT}, and
# `cmake --install` reproduces it under the install prefix.

set(CORVANE_SHARED_FOLDER "Library/Application Support/Corvane/Common")
set(CORVANE_BUILD_ROOT "${CMAKE_BINARY_DIR}/root")
set(CORVANE_BUILD_SHARED_FOLDER "${CORVANE_BUILD_ROOT}/${CORVANE_SHARED_FOLDER}")

# corvane_add_bundle(<target> NAME <Name> KIND bundle|app|plugin
#                    IDENTIFIER <reverse-dns id> [FOLDER <dir>] [PLIST_EXTRA <xml>]
#                    SOURCES <files...>)
# A bundle or plug-in is a shared object; an app is a program. FOLDER, when
# given, is the folder that holds the bundle (default: the shared folder).
function(corvane_add_bundle target)
  cmake_parse_arguments(ARG "" "NAME;KIND;IDENTIFIER;FOLDER;PLIST_EXTRA" "SOURCES" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER "${CORVANE_BUILD_SHARED_FOLDER}")
  endif()
  set(contents "${ARG_FOLDER}/${ARG_NAME}.${ARG_KIND}/Contents")

  if(ARG_KIND STREQUAL "app")
    add_executable(${target} ${ARG_SOURCES})
  else()
    add_library(${target} MODULE ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "")
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME "${ARG_NAME}"
    LIBRARY_OUTPUT_DIRECTORY "${contents}/Linux"
    RUNTIME_OUTPUT_DIRECTORY "${contents}/Linux")
  # Under the fuzzer the sanitizer and coverage hooks come from the program
  # that loads the bundle.
  if(NOT ARG_KIND STREQUAL "app" AND NOT CORVANE_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()

  set(BUNDLE_EXECUTABLE "${ARG_NAME}")
  set(BUNDLE_IDENTIFIER "${ARG_IDENTIFIER}")
  set(BUNDLE_NAME "${ARG_NAME}")
  set(BUNDLE_VERSION "${PROJECT_VERSION}")
  set(BUNDLE_EXTRA "${ARG_PLIST_EXTRA}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.plist.in" "${contents}/Info.plist" @ONLY)

  if(ARG_FOLDER STREQUAL CORVANE_BUILD_SHARED_FOLDER)
    set(dest "${CORVANE_SHARED_FOLDER}/${ARG_NAME}.${ARG_KIND}/Contents")
    install(FILES "${contents}/Info.plist" DESTINATION "${dest}")
    install(TARGETS ${target} DESTINATION "${dest}/Linux")
  endif()
endfunction()
