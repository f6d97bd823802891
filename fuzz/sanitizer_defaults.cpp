// Sanitizer settings of every fuzz target; ASAN_OPTIONS still overrides them.
extern "C" const char* __asan_default_options()
{
    // Freed memory stays poisoned for the next 64 MB of allocations, several
    // times what one input's run allocates. The default of 256 MB makes nearly
    // every allocation land on cold memory, which halves the speed of the
    // targets that allocate much and finds no more.
    return "quarantine_size_mb=64";
}
