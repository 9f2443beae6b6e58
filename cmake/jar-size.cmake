# Prints tovizaf.jar's size after packing: cmake -DJAR=<jar> -DPLATFORMS=<list> -P jar-size.cmake
file(SIZE "${JAR}" bytes)
math(EXPR tenths "(${bytes} * 10 + 524288) / 1048576")
math(EXPR whole "${tenths} / 10")
math(EXPR fraction "${tenths} % 10")
message(STATUS "tovizaf.jar: ${whole}.${fraction} MB (${bytes} bytes), natives for ${PLATFORMS}")
# With -DLIMIT=<bytes> (the test jar.Size), a larger jar fails.
if(DEFINED LIMIT AND bytes GREATER LIMIT)
    message(FATAL_ERROR "FAIL: tovizaf.jar is ${bytes} bytes, more than ${LIMIT}")
endif()
