# Compares files the build generated with their checked-in copies (the ones the game loads); a
# difference fails the build and says how to take the generated ones.
#   cmake -DGENERATED=FILE -DCHECKED_IN=FILE -DSTAMP=FILE -P cmake/CheckGenerated.cmake
#   cmake -DGENERATED=DIR -DCHECKED_IN=DIR -DNAMES=a,b,c [-DSUFFIX=.json] -DSTAMP=FILE -P ...
set(pairs "")
if(DEFINED NAMES)
  string(REPLACE "," ";" names "${NAMES}")
  foreach(name IN LISTS names)
    list(APPEND pairs "${GENERATED}/${name}${SUFFIX}|${CHECKED_IN}/${name}${SUFFIX}")
  endforeach()
else()
  set(pairs "${GENERATED}|${CHECKED_IN}")
endif()
set(stale "")
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" files "${pair}")
  list(GET files 0 made)
  list(GET files 1 kept)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${made}" "${kept}" RESULT_VARIABLE differs)
  if(differs)
    string(APPEND stale "\n  cp ${made} ${kept}")
  endif()
endforeach()
if(stale)
  message(FATAL_ERROR "checked-in files are not what the build generates now. If the change is meant, take "
                      "the generated ones:${stale}")
endif()
file(TOUCH "${STAMP}")
