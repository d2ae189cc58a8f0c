// ThreadSanitizer cannot see the atomics inside the sound library (it is not
// built with the sanitizer), so the hand-over between a context and its own
// event thread looks like a race. Only reports from inside that library are
// silenced; the program's own code stays checked. Unused without the
// sanitizer.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libopenal.so.1\n"
           "race:libopenal.so.1\n";
}
