# vandrel_public_headers(<target> <folder>): whoever links <target> sees the
# headers of src/<folder> as "<folder>/<header>.h", and nothing else of src/.
# Each library gets an include folder of its own holding one link to its
# source folder, so an include across the layers the wrong way (link/ reaching
# into ui/, say) does not compile: the header is simply not on the path.
function(vandrel_public_headers target folder)
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  if(NOT IS_DIRECTORY ${source})
    message(FATAL_ERROR "vandrel_public_headers: no folder src/${folder}")
  endif()
  set(stage ${PROJECT_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${stage})
  file(CREATE_LINK ${source} ${stage}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${stage})
endfunction()
