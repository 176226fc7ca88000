# Lays out the demo workspace: copies the files of SRC that DEST lacks (edits made
# while trying the application survive a rebuild) and the simulator as ./ridorivo.
#   cmake -DSRC=<demo> -DDEST=<build>/demo -DTOOL=<simulator> -P install_demo.cmake
file(MAKE_DIRECTORY ${DEST})
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f IN LISTS files)
  if(NOT EXISTS ${DEST}/${f})
    get_filename_component(dir ${DEST}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${SRC}/${f} ${DEST}/${f})
  endif()
endforeach()
file(COPY_FILE ${TOOL} ${DEST}/ridorivo ONLY_IF_DIFFERENT)
file(CHMOD ${DEST}/ridorivo PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
