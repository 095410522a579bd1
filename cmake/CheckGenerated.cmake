# Compares a file the build generated with its checked-in copy (the one the game loads); a
# difference fails the build and says how to take the generated one.
#   cmake -DGENERATED=FILE -DCHECKED_IN=FILE -DSTAMP=FILE -P cmake/CheckGenerated.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${GENERATED}" "${CHECKED_IN}" RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${CHECKED_IN} is not what the build generates now (${GENERATED}). "
                      "If the change is meant, take the generated file:\n  cp ${GENERATED} ${CHECKED_IN}")
endif()
file(TOUCH "${STAMP}")
