#pragma once

/** What the Windows allocation counter watches: it counts a module's heap
    calls by pointing the module's imports of the C run time's heap functions
    at counting functions of its own.
*/
namespace WindowsAllocationHooks
{
    /** True if every one of the module's imports of msvcrt.dll's malloc,
        calloc, realloc and free goes through the counter (and it has one).
        The module is an HMODULE; a counter made after it was loaded hooks it.
    */
    bool watches (void* module);
}
