# The two step programs, for Linux and for 32-bit Windows alike: tovizaf_client_steps drives the
# client library through ZafRtlLoad's table; tovizaf_native_steps loads the bridge and calls
# its natives through the test's own JNI environment.
set(tovizaf_steps_dir "${CMAKE_SOURCE_DIR}/tests/windows")
add_executable(tovizaf_client_steps "${tovizaf_steps_dir}/client_steps.cpp" "${tovizaf_steps_dir}/client_values.cpp"
    "${tovizaf_steps_dir}/client_flows.cpp" "${tovizaf_steps_dir}/client_file.cpp")
target_link_libraries(tovizaf_client_steps PRIVATE zafrtw67)
add_executable(tovizaf_native_steps "${tovizaf_steps_dir}/native_steps.cpp" "${tovizaf_steps_dir}/native_values.cpp"
    "${tovizaf_steps_dir}/native_contents.cpp" "${tovizaf_steps_dir}/native_others.cpp" "${tovizaf_steps_dir}/native_entry.cpp"
    "${tovizaf_steps_dir}/fake_jni.cpp" "${tovizaf_steps_dir}/fake_jni_table.cpp"
    "${tovizaf_steps_dir}/fake_jni_values.cpp")
# Only the JNI headers: the bridge is loaded at run time, as the VM loads it.
target_link_libraries(tovizaf_native_steps PRIVATE tovizaf_jni_platform ${CMAKE_DL_LIBS})
add_dependencies(tovizaf_native_steps tovizaf313)
foreach(program tovizaf_client_steps tovizaf_native_steps)
    target_compile_options(${program} PRIVATE ${TOVIZAF_WARNINGS})
    if(WIN32)
        # The same printf conversions as the library's, and no mingw runtime DLL to find.
        target_compile_definitions(${program} PRIVATE __USE_MINGW_ANSI_STDIO=1)
        target_link_options(${program} PRIVATE -static-libgcc -static-libstdc++)
    endif()
endforeach()
