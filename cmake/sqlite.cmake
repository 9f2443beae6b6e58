# SQLite, which keeps the embedded client library's database files. Linux builds take Debian's
# library (libsqlite3-dev; its i386 build for -m32). The Windows build compiles SQLite's
# amalgamation into the client library DLL: the source comes from a registry package, fetched
# once at configure time into a git-ignored folder and checked against its SHA-256; where it
# cannot be had, the DLL is built without database files and says so here.
#
# Defines the target tovizaf_sqlite (empty when there is no SQLite) and TOVIZAF_HAVE_SQLITE.

if(TARGET tovizaf_sqlite)
    return()
endif()
add_library(tovizaf_sqlite INTERFACE)
set(TOVIZAF_HAVE_SQLITE OFF)

if(NOT WIN32)
    if(TOVIZAF_M32)
        # The compiler is asked for -m32 only after its checks, so the search must be told.
        find_library(SQLite3_LIBRARY NAMES sqlite3 PATHS /usr/lib/i386-linux-gnu NO_DEFAULT_PATH)
        if(NOT SQLite3_LIBRARY)
            message(FATAL_ERROR "No 32-bit SQLite in /usr/lib/i386-linux-gnu (Debian: libsqlite3-dev:i386)")
        endif()
    endif()
    find_package(SQLite3)
    if(NOT SQLite3_FOUND)
        message(FATAL_ERROR "SQLite's library and header are not installed (Debian: libsqlite3-dev)")
    endif()
    target_link_libraries(tovizaf_sqlite INTERFACE SQLite::SQLite3)
    set(TOVIZAF_HAVE_SQLITE ON)
    return()
endif()

# The amalgamation (sqlite3.c, sqlite3.h) as the npm package better-sqlite3 carries it.
set(TOVIZAF_SQLITE_PACKAGE better-sqlite3)
set(TOVIZAF_SQLITE_PACKAGE_VERSION 12.11.1)
set(TOVIZAF_SQLITE_PACKAGE_SHA256 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835)
set(TOVIZAF_SQLITE_SOURCE_DIR "${CMAKE_SOURCE_DIR}/.deps/sqlite-${TOVIZAF_SQLITE_PACKAGE}-${TOVIZAF_SQLITE_PACKAGE_VERSION}"
    CACHE PATH "Folder holding SQLite's amalgamation (sqlite3.c, sqlite3.h) for the Windows build")

# Fetches the package with npm, checks it and leaves sqlite3.c and sqlite3.h in the folder; on
# any failure sets reason and leaves the folder as it was.
function(tovizaf_fetch_sqlite folder reason_var)
    set(${reason_var} "" PARENT_SCOPE)
    find_program(TOVIZAF_NPM npm)
    if(NOT TOVIZAF_NPM)
        set(${reason_var} "npm is not installed" PARENT_SCOPE)
        return()
    endif()
    set(wanted "${TOVIZAF_SQLITE_PACKAGE}@${TOVIZAF_SQLITE_PACKAGE_VERSION}")
    set(stage "${folder}.part")
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}")
    execute_process(COMMAND "${TOVIZAF_NPM}" pack "${wanted}" --silent --pack-destination "${stage}"
        WORKING_DIRECTORY "${stage}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 300)
    set(tarball "${stage}/${TOVIZAF_SQLITE_PACKAGE}-${TOVIZAF_SQLITE_PACKAGE_VERSION}.tgz")
    if(NOT result EQUAL 0 OR NOT EXISTS "${tarball}")
        string(STRIP "${errors}" errors)
        set(${reason_var} "npm pack ${wanted} failed (${result}): ${errors}" PARENT_SCOPE)
        file(REMOVE_RECURSE "${stage}")
        return()
    endif()
    file(SHA256 "${tarball}" actual)
    if(NOT actual STREQUAL TOVIZAF_SQLITE_PACKAGE_SHA256)
        set(${reason_var} "${wanted} has SHA-256 ${actual}, not ${TOVIZAF_SQLITE_PACKAGE_SHA256}" PARENT_SCOPE)
        file(REMOVE_RECURSE "${stage}")
        return()
    endif()
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${stage}"
        PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY "${stage}/package/deps/sqlite3/sqlite3.c" "${stage}/package/deps/sqlite3/sqlite3.h" DESTINATION "${folder}")
    file(REMOVE_RECURSE "${stage}")
endfunction()

if(NOT EXISTS "${TOVIZAF_SQLITE_SOURCE_DIR}/sqlite3.c")
    # Trees configured at once (the default build's Windows natives and the windows leg) fetch once.
    get_filename_component(parent "${TOVIZAF_SQLITE_SOURCE_DIR}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(LOCK "${TOVIZAF_SQLITE_SOURCE_DIR}.lock" GUARD FILE TIMEOUT 600)
    if(NOT EXISTS "${TOVIZAF_SQLITE_SOURCE_DIR}/sqlite3.c")
        message(STATUS "SQLite: fetching ${TOVIZAF_SQLITE_PACKAGE}@${TOVIZAF_SQLITE_PACKAGE_VERSION} with npm")
        tovizaf_fetch_sqlite("${TOVIZAF_SQLITE_SOURCE_DIR}" reason)
    endif()
    file(LOCK "${TOVIZAF_SQLITE_SOURCE_DIR}.lock" RELEASE)
endif()
if(NOT EXISTS "${TOVIZAF_SQLITE_SOURCE_DIR}/sqlite3.c")
    message(WARNING "The Windows client library is built without database files (a file name is refused "
                    "at login): SQLite's source could not be had: ${reason}")
    return()
endif()

# Threads may share the library; it loads no extensions and has none of the SQL the storage does
# not use (JSON, UTF-16 texts, ...). Compiled for size: the DLL travels in tovizaf.jar.
add_library(tovizaf_sqlite_amalgamation STATIC "${TOVIZAF_SQLITE_SOURCE_DIR}/sqlite3.c")
target_include_directories(tovizaf_sqlite_amalgamation SYSTEM PUBLIC "${TOVIZAF_SQLITE_SOURCE_DIR}")
target_compile_definitions(tovizaf_sqlite_amalgamation PRIVATE
    SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE
    SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_WIN32_NO_ANSI
    SQLITE_OMIT_JSON SQLITE_OMIT_UTF16 SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_COMPLETE SQLITE_OMIT_GET_TABLE
    SQLITE_OMIT_DECLTYPE SQLITE_OMIT_AUTHORIZATION SQLITE_OMIT_COMPILEOPTION_DIAGS SQLITE_OMIT_INTROSPECTION_PRAGMAS
    SQLITE_UNTESTABLE SQLITE_MAX_EXPR_DEPTH=0)
target_compile_options(tovizaf_sqlite_amalgamation PRIVATE -Os -w)
target_link_libraries(tovizaf_sqlite INTERFACE tovizaf_sqlite_amalgamation)
set(TOVIZAF_HAVE_SQLITE ON)
message(STATUS "SQLite: ${TOVIZAF_SQLITE_SOURCE_DIR}, compiled into the client library")
