// LeakSanitizer: the JVM's own allocations live until the process ends and are not leaks of
// ours; everything else is still reported. Visible, so that the sanitizer runtime finds it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\nleak:libzip.so\nleak:libjimage.so\n";
}
