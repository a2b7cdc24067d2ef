# Checks that the main program's folders are built in layers: each folder's library links
# only the libraries of the folders below it, and no source of a folder includes a header of
# a folder at its own level or above. Run by ctest:
#   cmake -DSOURCE_DIR=<app/> -DLINKS_FILE=<file written at configure time> -P LayerCheck.cmake
# The links file holds one line per library: "<folder>=<its LINK_LIBRARIES>".

# Each folder and its level; folders of one level know nothing of each other.
set(levels uilib=0 base=1 views=2 dataviews=2 shell=3)
set(folders)
foreach(entry ${levels})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 folder)
  list(GET pair 1 level)
  set(level_${folder} ${level})
  list(APPEND folders ${folder})
endforeach()

set(faults)

# Links: every korvane_<folder> library a library links must be of a lower level.
file(STRINGS ${LINKS_FILE} link_lines)
foreach(line ${link_lines})
  string(FIND "${line}" "=" at)
  string(SUBSTRING "${line}" 0 ${at} folder)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${line}" ${from} -1 links)
  foreach(link ${links})
    if(link MATCHES "^korvane_([a-z]+)$")
      set(other ${CMAKE_MATCH_1})
      if(NOT DEFINED level_${other})
        list(APPEND faults "korvane_${folder} links korvane_${other}, which is no layer")
      elseif(NOT level_${other} LESS level_${folder})
        list(APPEND faults "korvane_${folder} links korvane_${other}, which is not below it")
      endif()
    endif()
  endforeach()
endforeach()

# Includes: the folder of every header name, then each source's includes.
foreach(folder ${folders})
  file(GLOB headers RELATIVE ${SOURCE_DIR}/${folder} ${SOURCE_DIR}/${folder}/*.h)
  foreach(header ${headers})
    set(home_${header} ${folder})
  endforeach()
endforeach()
foreach(folder ${folders})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(include ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" name "${include}")
      get_filename_component(name ${name} NAME)
      if(DEFINED home_${name})
        set(other ${home_${name}})
        if(NOT other STREQUAL folder AND NOT level_${other} LESS level_${folder})
          file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
          list(APPEND faults "${shown} includes ${other}/${name}, which is not below it")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The folders of app/ are out of layer:\n  ${text}")
endif()
list(LENGTH link_lines count)
message(STATUS "${count} libraries and their sources keep to their layers")
