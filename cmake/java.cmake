# The Java classes without natives: build/tovizaf-classes.jar. The natives' classes (the
# package com.tesmar.tovizaf) are compiled for Java 8, since the JVMs of the library's 32-bit
# Windows targets are 8 to 21; the client API (com.tesmar.tovizaf.client) needs Java 17.

set(TOVIZAF_VENDOR "Tesmar")
set(TOVIZAF_MODULE_NAME "com.tesmar.tovizaf")
set(TOVIZAF_NATIVES_JAVA_RELEASE 8)
set(TOVIZAF_CLIENT_JAVA_RELEASE 17)

set(CMAKE_JAVA_COMPILE_FLAGS --release ${TOVIZAF_NATIVES_JAVA_RELEASE})
# The loader apart from the natives' interface, whose JNI header the bridge is compiled with:
# a change in the loader rebuilds no C++.
add_jar(tovizaf_loader_classes
    SOURCES
        java/com/tesmar/tovizaf/NativeLoader.java
        java/com/tesmar/tovizaf/LoaderResources.java
        java/com/tesmar/tovizaf/NativesCheck.java
        java/com/tesmar/tovizaf/Processes.java
    OUTPUT_NAME tovizaf-loader-classes)
add_jar(tovizaf_natives_classes
    SOURCES
        java/com/tesmar/tovizaf/ToviZafInterface.java
        java/com/tesmar/tovizaf/ToviZafReport.java
        java/com/tesmar/tovizaf/ToviZafException.java
        java/com/tesmar/tovizaf/ToviZafCacheStats.java
        java/com/tesmar/tovizaf/ToviZafCodes.java
    INCLUDE_JARS tovizaf_loader_classes
    OUTPUT_NAME tovizaf-natives-classes
    GENERATE_NATIVE_HEADERS tovizaf_jni DESTINATION "${CMAKE_BINARY_DIR}/jni")

set(CMAKE_JAVA_COMPILE_FLAGS --release ${TOVIZAF_CLIENT_JAVA_RELEASE})
add_jar(tovizaf_client_classes
    SOURCES
        java/com/tesmar/tovizaf/client/AllocationFailedException.java
        java/com/tesmar/tovizaf/client/Answers.java
        java/com/tesmar/tovizaf/client/Backoff.java
        java/com/tesmar/tovizaf/client/BooleanValue.java
        java/com/tesmar/tovizaf/client/BoundNames.java
        java/com/tesmar/tovizaf/client/BulkObjects.java
        java/com/tesmar/tovizaf/client/ByteContents.java
        java/com/tesmar/tovizaf/client/BytesValue.java
        java/com/tesmar/tovizaf/client/Calls.java
        java/com/tesmar/tovizaf/client/CharacterValue.java
        java/com/tesmar/tovizaf/client/ClientException.java
        java/com/tesmar/tovizaf/client/ClientLog.java
        java/com/tesmar/tovizaf/client/CommitConflictException.java
        java/com/tesmar/tovizaf/client/CommitOutcomeUnknownException.java
        java/com/tesmar/tovizaf/client/Database.java
        java/com/tesmar/tovizaf/client/DatabaseBusyException.java
        java/com/tesmar/tovizaf/client/DatabaseClosedException.java
        java/com/tesmar/tovizaf/client/DatabaseException.java
        java/com/tesmar/tovizaf/client/DatabaseFileException.java
        java/com/tesmar/tovizaf/client/DoubleValue.java
        java/com/tesmar/tovizaf/client/Engine.java
        java/com/tesmar/tovizaf/client/ErrorNumbers.java
        java/com/tesmar/tovizaf/client/ExecutionTimeoutException.java
        java/com/tesmar/tovizaf/client/Executions.java
        java/com/tesmar/tovizaf/client/Holds.java
        java/com/tesmar/tovizaf/client/IntegerValue.java
        java/com/tesmar/tovizaf/client/LibraryException.java
        java/com/tesmar/tovizaf/client/Login.java
        java/com/tesmar/tovizaf/client/ModifiedUtf8.java
        java/com/tesmar/tovizaf/client/NativeCalls.java
        java/com/tesmar/tovizaf/client/NilValue.java
        java/com/tesmar/tovizaf/client/ObjectFormat.java
        java/com/tesmar/tovizaf/client/ObjectRef.java
        java/com/tesmar/tovizaf/client/OutcomeFuture.java
        java/com/tesmar/tovizaf/client/OwedOutcome.java
        java/com/tesmar/tovizaf/client/ReferenceContents.java
        java/com/tesmar/tovizaf/client/ReportMaker.java
        java/com/tesmar/tovizaf/client/Requests.java
        java/com/tesmar/tovizaf/client/RetryPolicy.java
        java/com/tesmar/tovizaf/client/Scope.java
        java/com/tesmar/tovizaf/client/SerialExecutor.java
        java/com/tesmar/tovizaf/client/Session.java
        java/com/tesmar/tovizaf/client/SessionClosedException.java
        java/com/tesmar/tovizaf/client/SessionInterruptedException.java
        java/com/tesmar/tovizaf/client/SessionOperations.java
        java/com/tesmar/tovizaf/client/Settings.java
        java/com/tesmar/tovizaf/client/StringValue.java
        java/com/tesmar/tovizaf/client/SuspendedProcess.java
        java/com/tesmar/tovizaf/client/SymbolValue.java
        java/com/tesmar/tovizaf/client/TraceLevel.java
        java/com/tesmar/tovizaf/client/Transactions.java
        java/com/tesmar/tovizaf/client/Transfers.java
        java/com/tesmar/tovizaf/client/Turn.java
        java/com/tesmar/tovizaf/client/Unreached.java
        java/com/tesmar/tovizaf/client/Value.java
        java/com/tesmar/tovizaf/client/ValueCodec.java
        java/com/tesmar/tovizaf/client/Wait.java
        java/com/tesmar/tovizaf/client/package-info.java
    INCLUDE_JARS tovizaf_loader_classes tovizaf_natives_classes
    OUTPUT_NAME tovizaf-client-classes)
unset(CMAKE_JAVA_COMPILE_FLAGS)

# What the jar is, for tools and for the module path: both jars carry this manifest.
set(TOVIZAF_MANIFEST "${CMAKE_BINARY_DIR}/MANIFEST.MF")
file(CONFIGURE OUTPUT "${TOVIZAF_MANIFEST}" CONTENT [[
Automatic-Module-Name: ${TOVIZAF_MODULE_NAME}
Implementation-Title: ${PROJECT_NAME}
Implementation-Version: ${PROJECT_VERSION}
Implementation-Vendor: ${TOVIZAF_VENDOR}
Enable-Native-Access: ALL-UNNAMED
]])

# The classes' version, which the loader compares with the one written into the bridge.
set(TOVIZAF_VERSION_RESOURCE "${CMAKE_BINARY_DIR}/version.properties")
file(CONFIGURE OUTPUT "${TOVIZAF_VERSION_RESOURCE}" CONTENT "version=${PROJECT_VERSION}\n")

# Both jars' classes in one, with the manifest; written aside and renamed, so that a failed
# step leaves no jar that looks complete.
set(TOVIZAF_CLASSES_JAR "${CMAKE_BINARY_DIR}/tovizaf-classes.jar")
set(tovizaf_classes_stage "${CMAKE_BINARY_DIR}/jar-classes")
get_target_property(tovizaf_loader_classes_jar tovizaf_loader_classes JAR_FILE)
get_target_property(tovizaf_natives_classes_jar tovizaf_natives_classes JAR_FILE)
get_target_property(tovizaf_client_classes_jar tovizaf_client_classes JAR_FILE)
add_custom_command(OUTPUT "${TOVIZAF_CLASSES_JAR}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${tovizaf_classes_stage}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${tovizaf_classes_stage}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${tovizaf_classes_stage}" ${CMAKE_COMMAND} -E tar xf "${tovizaf_loader_classes_jar}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${tovizaf_classes_stage}" ${CMAKE_COMMAND} -E tar xf "${tovizaf_natives_classes_jar}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${tovizaf_classes_stage}" ${CMAKE_COMMAND} -E tar xf "${tovizaf_client_classes_jar}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${tovizaf_classes_stage}/META-INF"
    COMMAND ${CMAKE_COMMAND} -E copy "${TOVIZAF_VERSION_RESOURCE}" "${tovizaf_classes_stage}/com/tesmar/tovizaf/"
    COMMAND "${Java_JAR_EXECUTABLE}" --create --file "${TOVIZAF_CLASSES_JAR}.part" --manifest "${TOVIZAF_MANIFEST}"
            -C "${tovizaf_classes_stage}" com
    COMMAND ${CMAKE_COMMAND} -E rename "${TOVIZAF_CLASSES_JAR}.part" "${TOVIZAF_CLASSES_JAR}"
    DEPENDS "${tovizaf_loader_classes_jar}" "${tovizaf_natives_classes_jar}" "${tovizaf_client_classes_jar}"
            tovizaf_loader_classes tovizaf_natives_classes tovizaf_client_classes "${TOVIZAF_MANIFEST}"
            "${TOVIZAF_VERSION_RESOURCE}"
    COMMENT "Packing tovizaf-classes.jar"
    VERBATIM)
add_custom_target(tovizaf_classes ALL DEPENDS "${TOVIZAF_CLASSES_JAR}")
set_target_properties(tovizaf_classes PROPERTIES JAR_FILE "${TOVIZAF_CLASSES_JAR}")
