// The allocation counter of the Windows host test program. On Windows each
// module calls the C run time's heap functions through its own import table,
// so replacing malloc in the executable, as the Linux counter does, would
// never see a plugin's calls. Instead the import table entries of the
// executable and of every loaded .vst3 module that point at msvcrt.dll's
// malloc, calloc, realloc and free are pointed at counting functions here
// (operator new and delete of mingw's statically linked libstdc++ end in
// those). A counter made after a plugin is loaded watches that plugin too.

#include "support/AllocationCounter.h"
#include "WindowsAllocationHooks.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

namespace
{
    using MallocFunction = void*(__cdecl*) (std::size_t);
    using CallocFunction = void*(__cdecl*) (std::size_t, std::size_t);
    using ReallocFunction = void*(__cdecl*) (void*, std::size_t);
    using FreeFunction = void (__cdecl*) (void*);

    /** msvcrt.dll's own heap functions, which the hooks forward to. */
    struct RunTime
    {
        RunTime()
        {
            auto* msvcrt = GetModuleHandleW (L"msvcrt.dll");
            malloc = reinterpret_cast<MallocFunction> (reinterpret_cast<void*> (GetProcAddress (msvcrt, "malloc")));
            calloc = reinterpret_cast<CallocFunction> (reinterpret_cast<void*> (GetProcAddress (msvcrt, "calloc")));
            realloc = reinterpret_cast<ReallocFunction> (reinterpret_cast<void*> (GetProcAddress (msvcrt, "realloc")));
            free = reinterpret_cast<FreeFunction> (reinterpret_cast<void*> (GetProcAddress (msvcrt, "free")));
        }

        MallocFunction malloc;
        CallocFunction calloc;
        ReallocFunction realloc;
        FreeFunction free;
    };

    const RunTime& runTime()
    {
        static const RunTime functions;
        return functions;
    }

    // Whether the calling thread counts lives in a Win32 TLS slot: mingw's
    // thread_local goes through emulated TLS, which itself allocates the
    // first time a thread touches it.
    const DWORD countingSlot = TlsAlloc();
    std::atomic<std::size_t> allocations { 0 };
    std::atomic<std::size_t> frees { 0 };

    bool isCounting() noexcept
    {
        // TlsGetValue resets the thread's last error, which the code around a
        // heap call may be about to read.
        const auto lastError = GetLastError();
        const bool counting = TlsGetValue (countingSlot) != nullptr;
        SetLastError (lastError);
        return counting;
    }

    void* __cdecl countingMalloc (std::size_t size)
    {
        if (isCounting())
            ++allocations;

        return runTime().malloc (size);
    }

    void* __cdecl countingCalloc (std::size_t n, std::size_t size)
    {
        if (isCounting())
            ++allocations;

        return runTime().calloc (n, size);
    }

    void* __cdecl countingRealloc (void* p, std::size_t size)
    {
        if (isCounting())
            ++allocations;

        return runTime().realloc (p, size);
    }

    void __cdecl countingFree (void* p)
    {
        if (p != nullptr && isCounting())
            ++frees;

        runTime().free (p);
    }

    /** The counting function for one of msvcrt.dll's, or null. */
    void* hookFor (void* function)
    {
        const auto& crt = runTime();

        if (function == reinterpret_cast<void*> (crt.malloc))
            return reinterpret_cast<void*> (countingMalloc);
        if (function == reinterpret_cast<void*> (crt.calloc))
            return reinterpret_cast<void*> (countingCalloc);
        if (function == reinterpret_cast<void*> (crt.realloc))
            return reinterpret_cast<void*> (countingRealloc);
        if (function == reinterpret_cast<void*> (crt.free))
            return reinterpret_cast<void*> (countingFree);

        return nullptr;
    }

    bool isHook (void* function)
    {
        return function == reinterpret_cast<void*> (countingMalloc)
               || function == reinterpret_cast<void*> (countingCalloc)
               || function == reinterpret_cast<void*> (countingRealloc)
               || function == reinterpret_cast<void*> (countingFree);
    }

    /** Calls visit with each import table entry of the module's msvcrt.dll imports. */
    template <typename Visit>
    void forEachRunTimeImport (HMODULE module, Visit&& visit)
    {
        auto* base = reinterpret_cast<BYTE*> (module);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
        const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];

        if (imports.VirtualAddress == 0)
            return;

        for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*> (base + imports.VirtualAddress); entry->Name != 0; ++entry)
        {
            if (lstrcmpiA (reinterpret_cast<const char*> (base + entry->Name), "msvcrt.dll") != 0)
                continue;

            for (auto* slot = reinterpret_cast<void**> (base + entry->FirstThunk); *slot != nullptr; ++slot)
                visit (slot);
        }
    }

    void hookModule (HMODULE module)
    {
        forEachRunTimeImport (module, [] (void** slot) {
            auto* hook = hookFor (*slot);

            if (hook == nullptr)
                return;

            DWORD protection = 0;

            if (VirtualProtect (slot, sizeof (void*), PAGE_READWRITE, &protection))
            {
                *slot = hook;
                VirtualProtect (slot, sizeof (void*), protection, &protection);
            }
        });
    }

    bool isPluginModule (HMODULE module)
    {
        wchar_t path[MAX_PATH] {};
        const auto length = GetModuleFileNameW (module, path, MAX_PATH);
        return length > 5 && _wcsicmp (path + length - 5, L".vst3") == 0;
    }

    /** Hooks the executable and every .vst3 module loaded so far. */
    void hookLoadedModules()
    {
        hookModule (GetModuleHandleW (nullptr));

        HMODULE modules[512] {};
        DWORD bytes = 0;

        if (! EnumProcessModules (GetCurrentProcess(), modules, sizeof (modules), &bytes))
            return;

        const auto count = std::min<size_t> (bytes / sizeof (HMODULE), sizeof (modules) / sizeof (HMODULE));

        for (size_t i = 0; i < count; ++i)
            if (isPluginModule (modules[i]))
                hookModule (modules[i]);
    }
}

namespace WindowsAllocationHooks
{
    bool watches (void* module)
    {
        bool anyImport = false, allHooked = true;

        forEachRunTimeImport (static_cast<HMODULE> (module), [&] (void** slot) {
            if (hookFor (*slot) != nullptr)
                allHooked = false;

            anyImport = anyImport || isHook (*slot);
        });

        return anyImport && allHooked;
    }
}

//==============================================================================
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : wasCounting (isCounting()), allocationsAtStart (allocations), freesAtStart (frees)
{
    hookLoadedModules();
    TlsSetValue (countingSlot, reinterpret_cast<void*> (1));
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept
{
    TlsSetValue (countingSlot, wasCounting ? reinterpret_cast<void*> (1) : nullptr);
}

std::size_t ScopedAllocationCounter::getAllocations() const noexcept { return allocations - allocationsAtStart; }
std::size_t ScopedAllocationCounter::getFrees() const noexcept { return frees - freesAtStart; }
