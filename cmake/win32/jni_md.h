// Machine-dependent JNI types for 32-bit Windows, for the JDK's jni.h in the cross build
// (the JDK on the build machine carries only its Linux variant).
#ifndef TOVIZAF_WIN32_JNI_MD_H
#define TOVIZAF_WIN32_JNI_MD_H

// Empty on purpose: the natives reach the export table only through the .def file's
// decorated aliases, so that no undecorated twin is exported beside them.
#define JNIEXPORT
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif  // TOVIZAF_WIN32_JNI_MD_H
