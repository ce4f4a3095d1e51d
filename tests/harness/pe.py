"""What the checks of the Windows build's PE files (the executable, the VST3
module) share."""

OBJDUMP = "x86_64-w64-mingw32-objdump"

# DLLs every Windows installation has. Anything else (libstdc++-6.dll,
# libgcc_s_seh-1.dll, libwinpthread-1.dll, zlib1.dll, libpng16.dll...) would
# have to be shipped beside the executable.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll",
    "d3d11.dll", "dwrite.dll", "dwmapi.dll", "dxgi.dll", "gdi32.dll",
    "imm32.dll", "iphlpapi.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
    "oleaut32.dll", "opengl32.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll",
    "shlwapi.dll", "user32.dll", "uuid.dll", "uxtheme.dll", "version.dll",
    "winhttp.dll", "wininet.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll",
    "avrt.dll", "ksuser.dll", "dsound.dll", "mfplat.dll", "mf.dll",
}
