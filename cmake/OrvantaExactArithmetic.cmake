# orvanta::exact_arithmetic: the code that must give the same readings and
# the same display on every build (the core, the layers over it, the display
# model, the analyser and the tests that compare them) computes each
# floating-point expression as it is written, one rounding per operation: the
# compiler may not fuse a*b+c into a single multiply-add. GCC fuses by
# default wherever the target has the instruction (arm64 always, x86-64 with
# FMA enabled) and Clang within an expression, which changes results in the
# last bit; with fusing off, a recording reads the same, to the last digit
# orvanta-analyze prints, on amd64, on arm64 and in the browser. JUCE's own
# modules keep their flags: nothing they compute reaches a reading, and
# their compiled objects stay shared between the build folders.
add_library (orvanta_exact_arithmetic INTERFACE)
add_library (orvanta::exact_arithmetic ALIAS orvanta_exact_arithmetic)
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options (orvanta_exact_arithmetic INTERFACE -ffp-contract=off)
endif()
