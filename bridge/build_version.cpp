// The build's version, written into the library file where the Java loader reads it before it
// loads the bridge: natives of another build are refused by name, both versions in the message,
// instead of failing later inside a native. Nothing refers to it, and it is not exported: the 27
// natives stay the library's only exports.
#ifndef TOVIZAF_VERSION
#error "the build defines TOVIZAF_VERSION"
#endif

extern "C" [[gnu::used]] const char tovizafNativesVersion[] = "tovizaf313-natives-version=" TOVIZAF_VERSION;
