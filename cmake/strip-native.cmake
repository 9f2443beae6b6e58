# Strips one library for tovizaf.jar and keeps its debug information beside the build:
# cmake -DOBJCOPY=<objcopy> -DSOURCE=<library> -DSTRIPPED=<jar's file> -DDEBUG=<file.debug>
#       [-DBUILD_ID_DIR=<folder>] -P strip-native.cmake
# The stripped file's debug link names DEBUG; with BUILD_ID_DIR, a library with a GNU build ID
# also gets its debug file as BUILD_ID_DIR/.build-id/xx/yyyy.debug, where gdb finds it by that
# ID wherever the library was loaded from (set debug-file-directory BUILD_ID_DIR).
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN}: ${status} ${errors}")
    endif()
endfunction()

get_filename_component(debug_dir "${DEBUG}" DIRECTORY)
get_filename_component(stripped_dir "${STRIPPED}" DIRECTORY)
file(MAKE_DIRECTORY "${debug_dir}" "${stripped_dir}")
# A DLL (and its debug file, whose checksum the debug link holds) written by objcopy takes the
# time as its stamp unless this says otherwise: with it the same libraries give the same jar.
set(ENV{SOURCE_DATE_EPOCH} 0)
run("${OBJCOPY}" --only-keep-debug "${SOURCE}" "${DEBUG}")
run("${OBJCOPY}" --strip-unneeded "--add-gnu-debuglink=${DEBUG}" "${SOURCE}" "${STRIPPED}")

if(DEFINED BUILD_ID_DIR)
    set(note "${DEBUG}.build-id")
    file(REMOVE "${note}")
    execute_process(COMMAND "${OBJCOPY}" -O binary --only-section=.note.gnu.build-id "${SOURCE}" "${note}"
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0 AND EXISTS "${note}")
        # The note: name size, ID size, type (4 bytes each), "GNU\0", then the ID.
        file(READ "${note}" hex HEX)
        file(REMOVE "${note}")
        string(LENGTH "${hex}" length)
        if(length GREATER 34)
            string(SUBSTRING "${hex}" 32 -1 id)
            string(SUBSTRING "${id}" 0 2 head)
            string(SUBSTRING "${id}" 2 -1 tail)
            file(MAKE_DIRECTORY "${BUILD_ID_DIR}/.build-id/${head}")
            file(COPY_FILE "${DEBUG}" "${BUILD_ID_DIR}/.build-id/${head}/${tail}.debug")
        endif()
    endif()
endif()
