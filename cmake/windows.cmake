# The 32-bit Windows build: tovizaf313.dll beside zafrtw67.dll, exporting the natives
# under their decorated stdcall names only.

set_target_properties(tovizaf313 zafrtw67 PROPERTIES PREFIX "")

# No mingw runtime DLL beside the library: the GCC and C++ runtimes go in statically
# (the win32 thread model of the toolchain needs no winpthread).
target_link_options(tovizaf313 PRIVATE -static-libgcc -static-libstdc++)

# C99 printf conversions (%lld, %zu) in the trace, rather than msvcrt's own.
target_compile_definitions(tovizaf_objects PRIVATE __USE_MINGW_ANSI_STDIO=1)
target_compile_definitions(zafrtw67 PRIVATE __USE_MINGW_ANSI_STDIO=1)

# The export table, from the list of natives with their argument sizes. The compiler names
# each stdcall entry point Java_...@N; the alias gives it the exported name _Java_...@N.
# An alias to a name the objects do not define, such as a wrong size, fails the link.
set(TOVIZAF_NATIVES_FILE "${CMAKE_SOURCE_DIR}/tests/expected-natives.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TOVIZAF_NATIVES_FILE}")
file(STRINGS "${TOVIZAF_NATIVES_FILE}" tovizaf_natives REGEX "^_[A-Za-z0-9_]+ [0-9]+$")
set(TOVIZAF_DEF_EXPORTS "")
foreach(entry IN LISTS tovizaf_natives)
    string(REGEX REPLACE "^_([^ ]+) ([0-9]+)$" "\\1" method "${entry}")
    string(REGEX REPLACE "^_([^ ]+) ([0-9]+)$" "\\2" size "${entry}")
    # JNI writes each "_" of the method name as "_1".
    string(REPLACE "_" "_1" method "${method}")
    set(symbol "Java_com_tesmar_tovizaf_ToviZafInterface__1${method}@${size}")
    string(APPEND TOVIZAF_DEF_EXPORTS "    _${symbol} = ${symbol}\n")
endforeach()
set(TOVIZAF_DEF_FILE "${CMAKE_BINARY_DIR}/tovizaf313.def")
file(CONFIGURE OUTPUT "${TOVIZAF_DEF_FILE}"
    CONTENT "LIBRARY tovizaf313.dll\nEXPORTS\n@TOVIZAF_DEF_EXPORTS@" @ONLY)
target_sources(tovizaf313 PRIVATE "${TOVIZAF_DEF_FILE}")

# The export table and the imports of both DLLs, read back from the built files.
enable_testing()
add_test(NAME windows.Exports
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/scripts/check-windows-exports.sh"
            "${CMAKE_OBJDUMP}" $<TARGET_FILE:tovizaf313> $<TARGET_FILE:zafrtw67> "${TOVIZAF_NATIVES_FILE}")

# The DLL on Windows' own loader, under wine: the decorated names resolve with
# GetProcAddress and the process-attach code ran. The wine prefix lives in the build tree.
add_executable(tovizaf_load_test tests/windows/load_test.cpp)
target_link_options(tovizaf_load_test PRIVATE -static-libgcc -static-libstdc++)
add_dependencies(tovizaf_load_test tovizaf313 zafrtw67)
find_program(TOVIZAF_WINE wine)
if(TOVIZAF_WINE)
    add_test(NAME windows.Load
        COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" WINEDEBUG=-all
                "${TOVIZAF_WINE}" $<TARGET_FILE:tovizaf_load_test> "${TOVIZAF_NATIVES_FILE}"
        WORKING_DIRECTORY $<TARGET_FILE_DIR:tovizaf313>)
else()
    add_test(NAME windows.Load COMMAND ${CMAKE_COMMAND} -E echo "FAIL: wine is not installed")
    set_tests_properties(windows.Load PROPERTIES WILL_FAIL OFF FAIL_REGULAR_EXPRESSION "FAIL")
endif()

# The client library and the natives run, not only loaded: the two step programs built here
# and, in a nested tree, for the build machine (Linux) from the same sources, with the Linux
# bridge and client library they need. Each runs on both and the outputs must agree line by
# line; the natives' run includes the bridge's debug trace.
# (Not in the trees that build the two libraries only, for the jar of another build.)
# TOVIZAF_HOST_TREE names a configured Linux tree of this project that builds them instead
# (scripts/test.sh passes the linux-64 leg's build/, which has just built them): the nested tree
# would compile the client library and the bridge for Linux once more.
set(TOVIZAF_HOST_TREE "" CACHE PATH "A Linux tree of this project that builds the step programs (empty: a nested tree)")
if(NOT TOVIZAF_LIBRARIES_ONLY)
    include(tests/windows/steps.cmake)
    set(tovizaf_host_steps_programs tovizaf_client_steps tovizaf_native_steps)
    if(TOVIZAF_HOST_TREE)
        set(tovizaf_host_dir "${TOVIZAF_HOST_TREE}")
        set(tovizaf_host_jobs "")
        if(TOVIZAF_JOBS_LIMIT)
            set(tovizaf_host_jobs -j ${TOVIZAF_JOBS_LIMIT})
        endif()
        # Built there on every build of this tree, so that they are never older than the sources.
        add_custom_target(tovizaf_host_steps
            COMMAND ${CMAKE_COMMAND} --build "${tovizaf_host_dir}" --target ${tovizaf_host_steps_programs} ${tovizaf_host_jobs}
            BYPRODUCTS "${tovizaf_host_dir}/bin/tovizaf_client_steps" "${tovizaf_host_dir}/bin/tovizaf_native_steps"
            USES_TERMINAL)
    else()
        include(ExternalProject)
        set(tovizaf_host_dir "${CMAKE_BINARY_DIR}/host-linux")
        tovizaf_nested_build_command(tovizaf_host_build ${tovizaf_host_steps_programs})
        # The build machine's own compilers: this tree's toolchain file is not passed on. The jar
        # of that tree is not built, so it needs no natives of other platforms.
        ExternalProject_Add(tovizaf_host_steps
            SOURCE_DIR "${CMAKE_SOURCE_DIR}"
            BINARY_DIR "${tovizaf_host_dir}"
            PREFIX "${tovizaf_host_dir}/external"
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} "-DTOVIZAF_JAVA_HOME=${TOVIZAF_JAVA_HOME}"
                       -DTOVIZAF_JAR_OTHER_PLATFORMS=OFF
            BUILD_COMMAND ${tovizaf_host_build}
            BUILD_ALWAYS ON
            USES_TERMINAL_BUILD ON
            INSTALL_COMMAND ""
            BUILD_BYPRODUCTS "${tovizaf_host_dir}/bin/tovizaf_client_steps" "${tovizaf_host_dir}/bin/tovizaf_native_steps")
    endif()
    add_custom_target(tovizaf_steps ALL DEPENDS tovizaf_host_steps tovizaf_client_steps tovizaf_native_steps)
    if(TOVIZAF_WINE)
        set(tovizaf_compare bash "${CMAKE_SOURCE_DIR}/tests/scripts/compare-steps.sh")
        add_test(NAME windows.ClientSteps
            COMMAND ${tovizaf_compare} "${CMAKE_BINARY_DIR}/client-steps" "${TOVIZAF_WINE}"
                    "${tovizaf_host_dir}/bin/tovizaf_client_steps" $<TARGET_FILE:tovizaf_client_steps>)
        add_test(NAME windows.NativeSteps
            COMMAND ${tovizaf_compare} "${CMAKE_BINARY_DIR}/native-steps" "${TOVIZAF_WINE}"
                    "${tovizaf_host_dir}/bin/tovizaf_native_steps" $<TARGET_FILE:tovizaf_native_steps>
                    "${tovizaf_host_dir}/lib/libtovizaf313.so" tovizaf313.dll)
        set_tests_properties(windows.ClientSteps windows.NativeSteps PROPERTIES
            ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;ZAF_STANDIN_POLLS_UNTIL_READY=2"
            FAIL_REGULAR_EXPRESSION "FAIL" RESOURCE_LOCK wineprefix)
    else()
        add_test(NAME windows.Steps COMMAND ${CMAKE_COMMAND} -E echo "FAIL: wine is not installed")
        set_tests_properties(windows.Steps PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL")
    endif()
endif()
