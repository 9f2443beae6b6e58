# tovizaf.jar: the Java classes with the natives they load, natives/<platform>/ holding the
# client library and the bridge. Every build carries its own pair. The Linux x86-64 build
# (not under the sanitizers) also builds the Linux x86 and Windows x86 pairs, each in a tree
# of its own beside this one that configures and builds the two libraries only, when their
# compilers are installed; without one the jar leaves that platform out and says so here.

include(ExternalProject)
include(GNUInstallDirs)

if(WIN32)
    set(tovizaf_own_platform windows-x86)
elseif(TOVIZAF_M32)
    set(tovizaf_own_platform linux-x86)
else()
    set(tovizaf_own_platform linux-x86_64)
endif()
set(TOVIZAF_JAR_PLATFORMS ${tovizaf_own_platform})
set(TOVIZAF_JAR_NATIVES_${tovizaf_own_platform} $<TARGET_FILE:zafrtw67> $<TARGET_FILE:tovizaf313>)
set(TOVIZAF_JAR_NATIVES_DIR_${tovizaf_own_platform} $<TARGET_FILE_DIR:tovizaf313>)
set(tovizaf_jar_depends zafrtw67 tovizaf313)

option(TOVIZAF_JAR_OTHER_PLATFORMS "Build the Linux x86 and Windows x86 natives into tovizaf.jar too" ON)

# One more platform's pair, from a tree at binary_dir configured with the arguments after the
# file names; a file name is relative to that tree.
function(tovizaf_add_platform platform binary_dir client bridge)
    string(MAKE_C_IDENTIFIER "tovizaf_natives_${platform}" target)
    tovizaf_nested_build_command(build_libraries zafrtw67 tovizaf313)
    set(files "${binary_dir}/${client}" "${binary_dir}/${bridge}")
    ExternalProject_Add(${target}
        SOURCE_DIR "${CMAKE_SOURCE_DIR}"
        BINARY_DIR "${binary_dir}"
        PREFIX "${binary_dir}/external"
        CMAKE_ARGS -DTOVIZAF_LIBRARIES_ONLY=ON "-DTOVIZAF_JAVA_HOME=${TOVIZAF_JAVA_HOME}"
                   "-DTOVIZAF_WERROR=${TOVIZAF_WERROR}" ${ARGN}
        BUILD_COMMAND ${build_libraries}
        # The tree's sources are this one's: its own build tells whether anything changed.
        BUILD_ALWAYS ON
        # One nested tree at a time under Ninja: each runs its own jobs (Ninja shares no slots).
        USES_TERMINAL_BUILD ON
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${files})
    get_filename_component(dir "${binary_dir}/${bridge}" DIRECTORY)
    set(TOVIZAF_JAR_NATIVES_${platform} ${files} PARENT_SCOPE)
    set(TOVIZAF_JAR_NATIVES_DIR_${platform} "${dir}" PARENT_SCOPE)
    set(TOVIZAF_JAR_PLATFORMS ${TOVIZAF_JAR_PLATFORMS} ${platform} PARENT_SCOPE)
    set(tovizaf_jar_depends ${tovizaf_jar_depends} ${target} ${files} PARENT_SCOPE)
endfunction()

if(WIN32 OR TOVIZAF_M32 OR TOVIZAF_SANITIZE)
    message(STATUS "tovizaf.jar: natives for ${tovizaf_own_platform} only, this build's own")
elseif(NOT TOVIZAF_JAR_OTHER_PLATFORMS)
    message(STATUS "tovizaf.jar: natives for ${tovizaf_own_platform} only (TOVIZAF_JAR_OTHER_PLATFORMS is OFF)")
else()
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -m32)
    set(CMAKE_REQUIRED_LINK_OPTIONS -m32)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
        #include <string>
        static_assert(sizeof(void*) == 4);
        int main() { return static_cast<int>(std::string("-m32").size()) - 4; }
    ]] TOVIZAF_M32_WORKS)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
    if(TOVIZAF_M32_WORKS)
        # The library takes only its JDK's JNI headers, the same for both word sizes on Linux:
        # building it needs no i386 JDK.
        tovizaf_add_platform(linux-x86 "${CMAKE_BINARY_DIR}/natives-linux-x86" lib/libzafrtw67.so lib/libtovizaf313.so
            -DTOVIZAF_M32=ON "-DTOVIZAF_JNI_HOME=${TOVIZAF_JAVA_HOME}" "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
            "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}")
    else()
        message(WARNING "tovizaf.jar is built without the linux-x86 natives: ${CMAKE_CXX_COMPILER} cannot build "
                        "and link -m32 (Debian: g++-multilib)")
    endif()

    # The compilers cmake/toolchain-mingw-i686.cmake names.
    find_program(TOVIZAF_MINGW_CXX i686-w64-mingw32-g++-win32)
    find_program(TOVIZAF_MINGW_CC i686-w64-mingw32-gcc-win32)
    if(TOVIZAF_MINGW_CXX AND TOVIZAF_MINGW_CC)
        tovizaf_add_platform(windows-x86 "${CMAKE_BINARY_DIR}/natives-windows-x86" bin/zafrtw67.dll bin/tovizaf313.dll
            "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release)
    else()
        message(WARNING "tovizaf.jar is built without the windows-x86 natives: the cross compilers "
                        "i686-w64-mingw32-g++-win32 and i686-w64-mingw32-gcc-win32 are not installed "
                        "(Debian: g++-mingw-w64-i686)")
    endif()
    list(JOIN TOVIZAF_JAR_PLATFORMS ", " platforms)
    message(STATUS "tovizaf.jar: natives for ${platforms}")
endif()

# The jar: the classes' jar with natives/<platform>/ added, written aside and renamed so that
# a failed step leaves no jar that looks complete.
set(TOVIZAF_JAR "${CMAKE_BINARY_DIR}/tovizaf.jar")
set(tovizaf_jar_stage "${CMAKE_BINARY_DIR}/jar-natives")
get_target_property(tovizaf_classes_jar tovizaf_classes JAR_FILE)
set(tovizaf_pack_commands COMMAND ${CMAKE_COMMAND} -E rm -rf "${tovizaf_jar_stage}")
foreach(platform IN LISTS TOVIZAF_JAR_PLATFORMS)
    list(APPEND tovizaf_pack_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory "${tovizaf_jar_stage}/natives/${platform}"
        COMMAND ${CMAKE_COMMAND} -E copy ${TOVIZAF_JAR_NATIVES_${platform}} "${tovizaf_jar_stage}/natives/${platform}")
endforeach()
list(JOIN TOVIZAF_JAR_PLATFORMS ", " platforms)
add_custom_command(OUTPUT "${TOVIZAF_JAR}"
    ${tovizaf_pack_commands}
    COMMAND ${CMAKE_COMMAND} -E copy "${tovizaf_classes_jar}" "${TOVIZAF_JAR}.part"
    COMMAND "${Java_JAR_EXECUTABLE}" --update --file "${TOVIZAF_JAR}.part" -C "${tovizaf_jar_stage}" natives
    COMMAND ${CMAKE_COMMAND} -E rename "${TOVIZAF_JAR}.part" "${TOVIZAF_JAR}"
    DEPENDS "${tovizaf_classes_jar}" tovizaf_classes ${tovizaf_jar_depends}
    COMMENT "Packing tovizaf.jar with the natives for ${platforms}"
    VERBATIM)
# The name the shell, tests and benchmark take the Java side by (INCLUDE_JARS, JAR_FILE).
add_custom_target(tovizaf_java ALL DEPENDS "${TOVIZAF_JAR}")
set_target_properties(tovizaf_java PROPERTIES JAR_FILE "${TOVIZAF_JAR}")

# Installed: the jar in share/java, this build's own pair in lib (bin for the DLLs), where
# -Dtovizaf.natives=system finds it and the bridge finds the client library through $ORIGIN.
install(FILES "${TOVIZAF_JAR}" DESTINATION "${CMAKE_INSTALL_DATADIR}/java")
install(TARGETS zafrtw67 tovizaf313
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    ARCHIVE EXCLUDE_FROM_ALL)

# Each pair in the jar is the one this build made, byte for byte; the Windows pair's export
# table is checked once more from the jar.
enable_testing()
if(WIN32)
    set(tovizaf_objdump "${CMAKE_OBJDUMP}")
else()
    find_program(TOVIZAF_MINGW_OBJDUMP i686-w64-mingw32-objdump)
    set(tovizaf_objdump "${TOVIZAF_MINGW_OBJDUMP}")
endif()
foreach(platform IN LISTS TOVIZAF_JAR_PLATFORMS)
    set(exports "")
    if(platform STREQUAL "windows-x86" AND tovizaf_objdump)
        set(exports --windows-exports "${tovizaf_objdump}" "${CMAKE_SOURCE_DIR}/tests/expected-natives.txt")
    endif()
    add_test(NAME jar.Natives.${platform}
        COMMAND bash "${CMAKE_SOURCE_DIR}/tests/scripts/check-jar-natives.sh" "${Java_JAR_EXECUTABLE}" "${TOVIZAF_JAR}"
                ${platform} ${TOVIZAF_JAR_NATIVES_${platform}} ${exports})
    set_tests_properties(jar.Natives.${platform} PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL")
endforeach()

# The jar's Windows pair loaded the way the Java loader loads it (client library first, by
# absolute paths, from a folder the program does not search), under wine.
if(WIN32)
    add_executable(tovizaf_pair_load_test tests/windows/pair_load_test.cpp)
    target_link_options(tovizaf_pair_load_test PRIVATE -static-libgcc -static-libstdc++)
    if(TOVIZAF_WINE)
        add_test(NAME windows.JarPairLoad
            COMMAND ${CMAKE_COMMAND} -E env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" WINEDEBUG=-all
                    bash "${CMAKE_SOURCE_DIR}/tests/scripts/windows-pair-load-test.sh" "${Java_JAR_EXECUTABLE}"
                    "${TOVIZAF_JAR}" "${TOVIZAF_WINE}" $<TARGET_FILE:tovizaf_pair_load_test> "${TOVIZAF_NATIVES_FILE}")
        # One wine prefix, made by whichever test starts first.
        set_tests_properties(windows.JarPairLoad windows.Load PROPERTIES RESOURCE_LOCK wineprefix)
    else()
        add_test(NAME windows.JarPairLoad COMMAND ${CMAKE_COMMAND} -E echo "FAIL: wine is not installed")
    endif()
    set_tests_properties(windows.JarPairLoad PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL")
endif()
