# MLT reads its modules from one folder and its data from one folder
# (MLT_REPOSITORY and MLT_DATA each name one, in place of MLT's own). A folder
# that holds the Corvane module or its metadata can serve as either only when
# it also holds MLT's own modules or data, so such folders get a link to every
# entry of MLT's folder that they do not have themselves. Used at configure
# time for the build tree and by `cmake --install` for the installed folders.

# corvane_link_mlt_folder(<MLT's folder> <folder>)
function(corvane_link_mlt_folder system folder)
  file(MAKE_DIRECTORY "${folder}")
  file(GLOB entries LIST_DIRECTORIES true "${system}/*")
  foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    # The Corvane entries come from this build, never from an earlier install.
    if(name STREQUAL "libmltcorvane.so" OR name STREQUAL "corvane")
      continue()
    endif()
    if(NOT EXISTS "${folder}/${name}" AND NOT IS_SYMLINK "${folder}/${name}")
      file(CREATE_LINK "${entry}" "${folder}/${name}" SYMBOLIC)
    endif()
  endforeach()
endfunction()

# corvane_install_mlt_links(<MLT's folder> <install folder>): the same for a
# folder given to `cmake --install` (relative to the prefix, or absolute).
function(corvane_install_mlt_links system folder)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  # Nothing to link when installing into MLT's own folder (staged or not).
  get_filename_component(real_system "${system}" REALPATH)
  get_filename_component(real_folder "${folder}" REALPATH)
  if(NOT real_system STREQUAL real_folder)
    message(STATUS "Linking MLT's own entries of ${system} into $ENV{DESTDIR}${folder}")
    corvane_link_mlt_folder("${system}" "$ENV{DESTDIR}${folder}")
  endif()
endfunction()
