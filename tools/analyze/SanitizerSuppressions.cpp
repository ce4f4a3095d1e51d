// What the sanitizer builds' leak checker is not to report in orvanta-analyze.

// GCC defines __SANITIZE_ADDRESS__; clang (the fuzz build) answers __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_LEAK_CHECKED 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(ORVANTA_LEAK_CHECKED)

// libsndfile 1.2.0 does not free the Vorbis stream information it set up
// when an Ogg Vorbis file's headers turn out to be damaged, and the tool
// exits right after refusing such a file. Nothing of ours is in that leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

// Without a word on standard error about it, which carries one line at most.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

#endif
