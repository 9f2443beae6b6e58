# What cmake --install lays out besides the jar and the build's pair (cmake/package.cmake):
# the Javadoc, the jar in a Maven repository (POM, jar, sources and Javadoc jars), the shell
# with its launcher in bin/, and a CMake package of the two libraries with the header of the
# client library's table.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(TOVIZAF_MAVEN_GROUP "com.tesmar")
set(TOVIZAF_MAVEN_ARTIFACT "tovizaf")
set(TOVIZAF_INSTALL_JARDIR "${CMAKE_INSTALL_DATADIR}/java")
set(TOVIZAF_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/tovizaf313")
set(TOVIZAF_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/tovizaf313")
if(WIN32)
    set(TOVIZAF_INSTALL_RUNTIMEDIR "${CMAKE_INSTALL_BINDIR}")
else()
    set(TOVIZAF_INSTALL_RUNTIMEDIR "${CMAKE_INSTALL_LIBDIR}")
endif()

# The Javadoc of the Java side, as users read it (java.Javadoc checks it strictly).
file(GLOB_RECURSE tovizaf_java_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/java/*.java")
set(TOVIZAF_JAVADOC_DIR "${CMAKE_BINARY_DIR}/javadoc")
add_custom_command(OUTPUT "${TOVIZAF_JAVADOC_DIR}/index.html"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${TOVIZAF_JAVADOC_DIR}"
    COMMAND "${Java_JAVADOC_EXECUTABLE}" -quiet -d "${TOVIZAF_JAVADOC_DIR}" -sourcepath "${CMAKE_SOURCE_DIR}/java"
            -subpackages com.tesmar.tovizaf -windowtitle "${PROJECT_NAME} ${PROJECT_VERSION}"
            -doctitle "${PROJECT_NAME} ${PROJECT_VERSION}"
    DEPENDS ${tovizaf_java_sources}
    COMMENT "Javadoc of the Java side"
    VERBATIM)

# The Maven artifacts: <groupId path>/<artifactId>/<version>/<artifactId>-<version>[-classifier].<ext>,
# each with the checksums Maven checks (.sha1, .md5), and the artifact's maven-metadata.xml
# with its own: what a repository needs for Maven to use it offline without a warning.
set(maven_name "${TOVIZAF_MAVEN_ARTIFACT}-${PROJECT_VERSION}")
set(maven_dir "${CMAKE_BINARY_DIR}/maven")
set(maven_version_dir "${maven_dir}/version")
string(TIMESTAMP TOVIZAF_MAVEN_UPDATED "%Y%m%d%H%M%S" UTC)
configure_file("${CMAKE_SOURCE_DIR}/cmake/install/tovizaf.pom.in" "${maven_version_dir}/${maven_name}.pom" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/cmake/install/maven-metadata.xml.in" "${maven_dir}/maven-metadata.xml" @ONLY)
set(maven_files "${maven_version_dir}/${maven_name}.pom" "${maven_version_dir}/${maven_name}.jar"
    "${maven_version_dir}/${maven_name}-sources.jar" "${maven_version_dir}/${maven_name}-javadoc.jar")
set(maven_checksums "")
foreach(file IN LISTS maven_files ITEMS "${maven_dir}/maven-metadata.xml")
    list(APPEND maven_checksums "${file}.sha1" "${file}.md5")
endforeach()
add_custom_command(OUTPUT "${maven_version_dir}/${maven_name}.jar" "${maven_version_dir}/${maven_name}-sources.jar"
            "${maven_version_dir}/${maven_name}-javadoc.jar" ${maven_checksums}
    COMMAND ${CMAKE_COMMAND} -E copy "${TOVIZAF_JAR}" "${maven_version_dir}/${maven_name}.jar"
    COMMAND "${Java_JAR_EXECUTABLE}" --create --file "${maven_version_dir}/${maven_name}-sources.jar"
            -C "${CMAKE_SOURCE_DIR}/java" com
    COMMAND "${Java_JAR_EXECUTABLE}" --create --file "${maven_version_dir}/${maven_name}-javadoc.jar"
            -C "${TOVIZAF_JAVADOC_DIR}" .
    COMMAND ${CMAKE_COMMAND} "-DFILES=${maven_files};${maven_dir}/maven-metadata.xml"
            -P "${CMAKE_SOURCE_DIR}/cmake/maven-checksums.cmake"
    DEPENDS ${tovizaf_java_sources} "${TOVIZAF_JAVADOC_DIR}/index.html" "${TOVIZAF_JAR}"
            "${maven_version_dir}/${maven_name}.pom" "${maven_dir}/maven-metadata.xml"
            "${CMAKE_SOURCE_DIR}/cmake/maven-checksums.cmake"
    COMMENT "The Maven artifacts of ${maven_name}, with their checksums"
    VERBATIM)
add_custom_target(tovizaf_artifacts ALL DEPENDS "${TOVIZAF_JAVADOC_DIR}/index.html" ${maven_files} ${maven_checksums})
add_dependencies(tovizaf_artifacts tovizaf_java)

install(DIRECTORY "${TOVIZAF_JAVADOC_DIR}/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/javadoc")
string(REPLACE "." "/" maven_group_path "${TOVIZAF_MAVEN_GROUP}")
set(maven_artifact_install "${CMAKE_INSTALL_DATADIR}/maven-repo/${maven_group_path}/${TOVIZAF_MAVEN_ARTIFACT}")
install(DIRECTORY "${maven_version_dir}/" DESTINATION "${maven_artifact_install}/${PROJECT_VERSION}")
install(FILES "${maven_dir}/maven-metadata.xml" "${maven_dir}/maven-metadata.xml.sha1"
              "${maven_dir}/maven-metadata.xml.md5" DESTINATION "${maven_artifact_install}")

# The shell and its launcher, which finds the jars from where it is installed.
if(TARGET tovizaf_shell)
    get_target_property(tovizaf_shell_jar tovizaf_shell JAR_FILE)
    install(FILES "${tovizaf_shell_jar}" DESTINATION "${TOVIZAF_INSTALL_JARDIR}")
    file(RELATIVE_PATH TOVIZAF_BIN_TO_JARS "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${TOVIZAF_INSTALL_JARDIR}")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/install/tovizaf-shell.in" "${CMAKE_BINARY_DIR}/tovizaf-shell" @ONLY)
    install(PROGRAMS "${CMAKE_BINARY_DIR}/tovizaf-shell" DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# The CMake package. Its file names come from the targets, so the configuration is generated.
install(FILES "${CMAKE_SOURCE_DIR}/zafclient/include/zafrtl.h" DESTINATION "${TOVIZAF_INSTALL_INCLUDEDIR}")
configure_package_config_file("${CMAKE_SOURCE_DIR}/cmake/install/tovizaf313Config.cmake.in"
    "${CMAKE_BINARY_DIR}/package/tovizaf313Config.cmake.in"
    INSTALL_DESTINATION "${TOVIZAF_INSTALL_CMAKEDIR}"
    PATH_VARS TOVIZAF_INSTALL_INCLUDEDIR TOVIZAF_INSTALL_JARDIR TOVIZAF_INSTALL_RUNTIMEDIR CMAKE_INSTALL_LIBDIR)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/package/tovizaf313Config.cmake"
    INPUT "${CMAKE_BINARY_DIR}/package/tovizaf313Config.cmake.in")
# The version file refuses a consumer of another word size: a -m32 build's libraries are 32-bit,
# though its compiler's default (CMAKE_SIZEOF_VOID_P) is not.
function(tovizaf_write_version_file)
    if(TOVIZAF_M32)
        set(CMAKE_SIZEOF_VOID_P 4)
    endif()
    write_basic_package_version_file("${CMAKE_BINARY_DIR}/package/tovizaf313ConfigVersion.cmake"
        COMPATIBILITY SameMinorVersion)
endfunction()
tovizaf_write_version_file()
install(FILES "${CMAKE_BINARY_DIR}/package/tovizaf313Config.cmake"
              "${CMAKE_BINARY_DIR}/package/tovizaf313ConfigVersion.cmake"
        DESTINATION "${TOVIZAF_INSTALL_CMAKEDIR}")
