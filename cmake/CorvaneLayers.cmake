# Include roots that keep the layers of the tree apart.
#
# Every include is written from the top of the tree ("Common/QXString.h"), but
# no target sees the whole tree: each folder's headers are published in an
# include root of their own under the build tree, holding links to that
# folder's headers and nothing else (not even its subfolders). A target sees a
# folder only by naming it or by linking a library that publishes it, so a
# lower layer that includes a header of a higher one fails to compile.

set(CORVANE_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include")

# corvane_publish_headers(<target> <PUBLIC|INTERFACE|PRIVATE> <folder>...)
# Adds, for each <folder> (relative to the top of the tree), an include root
# in which "<folder>/<header>" names that folder's headers.
function(corvane_publish_headers target scope)
  foreach(folder IN LISTS ARGN)
    string(REPLACE "/" "." root_name "${folder}")
    set(root "${CORVANE_INCLUDE_ROOTS}/${root_name}")
    get_property(published GLOBAL PROPERTY CORVANE_PUBLISHED_FOLDERS)
    if(NOT folder IN_LIST published)
      # Made afresh at every configure, so a header moved away leaves no link behind.
      file(REMOVE_RECURSE "${root}")
      file(MAKE_DIRECTORY "${root}/${folder}")
      file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
      foreach(header IN LISTS headers)
        get_filename_component(header_name "${header}" NAME)
        file(CREATE_LINK "${header}" "${root}/${folder}/${header_name}" SYMBOLIC)
      endforeach()
      set_property(GLOBAL APPEND PROPERTY CORVANE_PUBLISHED_FOLDERS "${folder}")
    endif()
    target_include_directories(${target} ${scope} "${root}")
  endforeach()
endfunction()
