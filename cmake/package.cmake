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

# A tree of this project configured for another platform may build that platform's pair instead
# of a nested tree (scripts/test.sh passes the linux-32 and windows legs' trees, which build the
# same two libraries with the same flags: each is compiled once in a run of the legs). It must
# have been configured for that platform and this build type, without the sanitizers.
set(TOVIZAF_LINUX_X86_TREE "" CACHE PATH "A configured linux-32 tree of this project that builds the jar's linux-x86 pair (empty: a nested tree)")
set(TOVIZAF_WINDOWS_X86_TREE "" CACHE PATH "A configured windows tree of this project that builds the jar's windows-x86 pair (empty: a nested tree)")

# Whether the tree at dir can build platform's pair for this build; why not in reason_var.
function(tovizaf_platform_tree_fits platform dir reason_var)
    set(reason "")
    if(NOT EXISTS "${dir}/CMakeCache.txt")
        set(reason "it is not configured")
    else()
        load_cache("${dir}" READ_WITH_PREFIX other_ TOVIZAF_M32 TOVIZAF_SANITIZE CMAKE_TOOLCHAIN_FILE CMAKE_BUILD_TYPE)
        if(platform STREQUAL "linux-x86")
            set(wanted_m32 ON)
            set(wanted_type "${CMAKE_BUILD_TYPE}")
            set(wanted_toolchain "")
        else()
            set(wanted_m32 OFF)
            set(wanted_type Release)
            set(wanted_toolchain "${CMAKE_SOURCE_DIR}/cmake/toolchain-mingw-i686.cmake")
        endif()
        if(NOT "${other_TOVIZAF_M32}" STREQUAL wanted_m32 OR other_TOVIZAF_SANITIZE
           OR NOT "${other_CMAKE_BUILD_TYPE}" STREQUAL wanted_type
           OR NOT "${other_CMAKE_TOOLCHAIN_FILE}" STREQUAL wanted_toolchain)
            set(reason "it is configured otherwise (TOVIZAF_M32 ${other_TOVIZAF_M32}, TOVIZAF_SANITIZE "
                       "${other_TOVIZAF_SANITIZE}, CMAKE_BUILD_TYPE ${other_CMAKE_BUILD_TYPE}, toolchain "
                       "${other_CMAKE_TOOLCHAIN_FILE})")
        endif()
    endif()
    set(${reason_var} "${reason}" PARENT_SCOPE)
endfunction()

# One more platform's pair, from a tree at binary_dir configured with the arguments after the
# file names (or from the tree TOVIZAF_<PLATFORM>_TREE names); a file name is relative to that
# tree.
function(tovizaf_add_platform platform binary_dir client bridge)
    string(MAKE_C_IDENTIFIER "tovizaf_natives_${platform}" target)
    string(MAKE_C_IDENTIFIER "TOVIZAF_${platform}_TREE" tree_variable)
    string(TOUPPER "${tree_variable}" tree_variable)
    set(tree "${${tree_variable}}")
    if(tree)
        tovizaf_platform_tree_fits(${platform} "${tree}" reason)
        if(reason)
            message(WARNING "${tree_variable} ${tree} is not used: ${reason}; a nested tree builds the ${platform} pair")
            set(tree "")
        endif()
    endif()
    if(tree)
        set(binary_dir "${tree}")
    endif()
    set(files "${binary_dir}/${client}" "${binary_dir}/${bridge}")
    if(tree)
        set(jobs "")
        if(TOVIZAF_JOBS_LIMIT)
            set(jobs -j ${TOVIZAF_JOBS_LIMIT})
        endif()
        # Built there on every build of this one, so that the pair is never older than the sources.
        add_custom_target(${target}
            COMMAND ${CMAKE_COMMAND} --build "${tree}" --target zafrtw67 tovizaf313 ${jobs}
            BYPRODUCTS ${files}
            USES_TERMINAL)
        message(STATUS "tovizaf.jar: the ${platform} pair is built in ${tree}")
    else()
        tovizaf_nested_build_command(build_libraries zafrtw67 tovizaf313)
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
    endif()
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
        # Checked again at the next configure: g++-multilib may be installed by then.
        unset(TOVIZAF_M32_WORKS CACHE)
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

# The jar's natives are the build's own libraries stripped of their symbols and debug
# information, which stay beside the build in natives-debug/<platform>/<file>.debug, named by
# each stripped file's debug link, and for a Linux library also by its build ID in
# natives-debug/.build-id/ (gdb: set debug-file-directory natives-debug), wherever it was
# extracted: a crash in a jar's library can still be read. The Linux x86-64 pair shrinks from
# 8.3 MB to 0.4 MB.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    message(STATUS "tovizaf.jar carries this build's natives unoptimised (CMAKE_BUILD_TYPE Debug)")
endif()
if(WIN32)
    set(TOVIZAF_OBJCOPY_windows-x86 "${CMAKE_OBJCOPY}")
else()
    set(TOVIZAF_OBJCOPY_linux-x86_64 "${CMAKE_OBJCOPY}")
    set(TOVIZAF_OBJCOPY_linux-x86 "${CMAKE_OBJCOPY}")
    find_program(TOVIZAF_MINGW_OBJCOPY i686-w64-mingw32-objcopy)
    set(TOVIZAF_OBJCOPY_windows-x86 "${TOVIZAF_MINGW_OBJCOPY}")
endif()
set(TOVIZAF_JAR "${CMAKE_BINARY_DIR}/tovizaf.jar")
set(tovizaf_jar_stage "${CMAKE_BINARY_DIR}/jar-natives")
set(TOVIZAF_NATIVES_DEBUG_DIR "${CMAKE_BINARY_DIR}/natives-debug")
set(tovizaf_jar_folders "")
set(tovizaf_jar_staged "")
foreach(platform IN LISTS TOVIZAF_JAR_PLATFORMS)
    set(objcopy "${TOVIZAF_OBJCOPY_${platform}}")
    if(NOT objcopy)
        message(FATAL_ERROR "No objcopy for ${platform}'s natives in tovizaf.jar (Debian: binutils, binutils-mingw-w64-i686)")
    endif()
    set(folder "${tovizaf_jar_stage}/natives/${platform}")
    set(debug "${TOVIZAF_NATIVES_DEBUG_DIR}/${platform}")
    set(TOVIZAF_JAR_STAGED_${platform} "")
    foreach(source IN LISTS TOVIZAF_JAR_NATIVES_${platform})
        # The names the loader looks for; the own pair's files are generator expressions.
        if(platform STREQUAL "windows-x86")
            set(prefix "")
            set(suffix ".dll")
        else()
            set(prefix "lib")
            set(suffix ".so")
        endif()
        if(source MATCHES "zafrtw67")
            set(name "${prefix}zafrtw67${suffix}")
        else()
            set(name "${prefix}tovizaf313${suffix}")
        endif()
        add_custom_command(OUTPUT "${folder}/${name}" "${debug}/${name}.debug"
            COMMAND ${CMAKE_COMMAND} "-DOBJCOPY=${objcopy}" "-DSOURCE=${source}" "-DSTRIPPED=${folder}/${name}"
                    "-DDEBUG=${debug}/${name}.debug" "-DBUILD_ID_DIR=${TOVIZAF_NATIVES_DEBUG_DIR}"
                    -P "${CMAKE_SOURCE_DIR}/cmake/strip-native.cmake"
            DEPENDS "${source}" ${tovizaf_jar_depends} "${CMAKE_SOURCE_DIR}/cmake/strip-native.cmake"
            COMMENT "Stripping ${platform}/${name} for tovizaf.jar (debug information: natives-debug/${platform}/${name}.debug)"
            VERBATIM)
        list(APPEND TOVIZAF_JAR_STAGED_${platform} "${folder}/${name}")
    endforeach()
    set(names "")
    foreach(file IN LISTS TOVIZAF_JAR_STAGED_${platform})
        get_filename_component(name "${file}" NAME)
        list(APPEND names "${name}")
    endforeach()
    add_custom_command(OUTPUT "${folder}/SHA256SUMS"
        COMMAND ${CMAKE_COMMAND} "-DFOLDER=${folder}" "-DNAMES=${names}" -P "${CMAKE_SOURCE_DIR}/cmake/natives-checksums.cmake"
        DEPENDS ${TOVIZAF_JAR_STAGED_${platform}} "${CMAKE_SOURCE_DIR}/cmake/natives-checksums.cmake"
        COMMENT "Checksums of tovizaf.jar's ${platform} natives"
        VERBATIM)
    list(APPEND tovizaf_jar_staged ${TOVIZAF_JAR_STAGED_${platform}} "${folder}/SHA256SUMS")
    list(APPEND tovizaf_jar_folders -C "${tovizaf_jar_stage}" "natives/${platform}")
endforeach()

# The jar: the classes' jar with natives/<platform>/ added, written aside and renamed so that
# a failed step leaves no jar that looks complete. The build prints its size.
list(JOIN TOVIZAF_JAR_PLATFORMS ", " platforms)
add_custom_command(OUTPUT "${TOVIZAF_JAR}"
    COMMAND ${CMAKE_COMMAND} -E copy "${TOVIZAF_CLASSES_JAR}" "${TOVIZAF_JAR}.part"
    COMMAND "${Java_JAR_EXECUTABLE}" --update --file "${TOVIZAF_JAR}.part" ${tovizaf_jar_folders}
    COMMAND ${CMAKE_COMMAND} -E rename "${TOVIZAF_JAR}.part" "${TOVIZAF_JAR}"
    COMMAND ${CMAKE_COMMAND} "-DJAR=${TOVIZAF_JAR}" "-DPLATFORMS=${platforms}" -P "${CMAKE_SOURCE_DIR}/cmake/jar-size.cmake"
    DEPENDS "${TOVIZAF_CLASSES_JAR}" tovizaf_classes ${tovizaf_jar_staged}
    COMMENT "Packing tovizaf.jar with the natives for ${platforms}"
    VERBATIM)
# The name the shell, tests and benchmark take the Java side by (INCLUDE_JARS, JAR_FILE).
add_custom_target(tovizaf_java ALL DEPENDS "${TOVIZAF_JAR}")
set_target_properties(tovizaf_java PROPERTIES JAR_FILE "${TOVIZAF_JAR}")

# Installed: the jar in share/java, this build's own pair in lib (bin for the DLLs), where
# -Dtovizaf.natives=system finds it and the bridge finds the client library through $ORIGIN.
install(FILES "${TOVIZAF_JAR}" DESTINATION "${CMAKE_INSTALL_DATADIR}/java")
# Windows keeps the import libraries, which a CMake project links the DLLs by.
if(WIN32)
    set(tovizaf_archive ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
else()
    set(tovizaf_archive ARCHIVE EXCLUDE_FROM_ALL)
endif()
install(TARGETS zafrtw67 tovizaf313
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    ${tovizaf_archive})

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
                ${platform} "${TOVIZAF_OBJCOPY_${platform}}" "${TOVIZAF_NATIVES_DEBUG_DIR}/${platform}"
                ${TOVIZAF_JAR_NATIVES_${platform}} ${exports})
    set_tests_properties(jar.Natives.${platform} PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL")
endforeach()

# With all three platforms the jar stays below 1.5 MB (decimal), what a JVM extracts at start; the
# Windows client library carries SQLite built in, about half of it.
list(LENGTH TOVIZAF_JAR_PLATFORMS tovizaf_platform_count)
if(tovizaf_platform_count EQUAL 3)
    add_test(NAME jar.Size COMMAND ${CMAKE_COMMAND} "-DJAR=${TOVIZAF_JAR}" "-DPLATFORMS=${platforms}" -DLIMIT=1500000
                                   -P "${CMAKE_SOURCE_DIR}/cmake/jar-size.cmake")
    set_tests_properties(jar.Size PROPERTIES FAIL_REGULAR_EXPRESSION "FAIL")
endif()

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
