# Every target of the build computes each floating-point expression as it is
# written, one rounding per operation: the compiler may not fuse a*b+c into a
# single multiply-add. GCC fuses by default wherever the target has the
# instruction (arm64 always, x86-64 with FMA enabled) and Clang within an
# expression, which changes results in the last bit; with fusing off, a
# recording reads the same, to the last digit orvanta-analyze prints, on
# every architecture the tuner is built for.
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options (-ffp-contract=off)
endif()
