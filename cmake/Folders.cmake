# The folders of src/ and tests/ that are built: those src/folders.txt lists. A folder that
# is not listed fails the configuration, so its code can never be left out unnoticed.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/folders.txt BK_FOLDER_LINES REGEX "^[a-z]")
set(BK_FOLDERS)
foreach(line ${BK_FOLDER_LINES})
  string(REGEX MATCH "^[^ \t]+" folder "${line}")
  list(APPEND BK_FOLDERS ${folder})
endforeach()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BK_FOLDERS ${BK_FOLDERS})

# bk_add_folders([ELSEWHERE folder...]): adds the subfolders of this folder of src/ or tests/
# that the list names, in its order; a listed folder of src/ must be there, one of tests/ may
# be missing (nothing of it tested). Any other subfolder is refused, except those added
# elsewhere.
function(bk_add_folders)
  cmake_parse_arguments(F "" "" "ELSEWHERE" ${ARGN})
  get_property(listed DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY BK_FOLDERS)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(under "")  # src/platform -> platform/
  if(here MATCHES "^[^/]+/(.+)$")
    set(under "${CMAKE_MATCH_1}/")
  endif()
  set(wanted)
  foreach(folder ${listed})
    string(REGEX MATCH "^${under}[^/]+$" mine "${folder}")
    if(NOT mine)
      continue()
    endif()
    string(LENGTH "${under}" skip)
    string(SUBSTRING "${folder}" ${skip} -1 name)
    list(APPEND wanted ${name})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt)
      add_subdirectory(${name})
    elseif(here MATCHES "^src")
      message(FATAL_ERROR "src/folders.txt lists ${folder}, but ${here}/${name}/CMakeLists.txt is not there")
    endif()
  endforeach()
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(name ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${name} AND NOT name IN_LIST wanted AND NOT name IN_LIST F_ELSEWHERE)
      message(FATAL_ERROR "${here}/${name} is a folder src/folders.txt does not list, so nothing in it would be "
                          "built: add a line for ${under}${name} there, with the folders it may include")
    endif()
  endforeach()
endfunction()
