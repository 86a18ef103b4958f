// What the sanitizers of the sanitized UI tests do, built into the program
// so that every run of it (CTest's, a death test's child, one by hand) gets
// the same; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS still override it.

extern "C" {

const char* __asan_default_options();
const char* __ubsan_default_options();
const char* __lsan_default_suppressions();

const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=1";
}

// Undefined behaviour fails the test that meets it.
const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// Memory that is not Sidrel's and is still held, on purpose, at exit.
const char* __lsan_default_suppressions()
{
    // fontconfig: the configuration that Qt's font database loads once, when
    // the first text is laid out, lives as long as the process (Qt never
    // calls FcFini). The stack ends inside fontconfig, which is built without
    // frame pointers, so the library is all there is to name.
    return "leak:libfontconfig.so\n";
}
}
