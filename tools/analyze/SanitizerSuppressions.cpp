// What the sanitizer builds' leak checker is not to report in orvanta-analyze.

#if defined(__SANITIZE_ADDRESS__)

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
