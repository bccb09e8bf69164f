#pragma once
// Code built for AVX2 in a program that otherwise runs on any x86-64 processor: the functions
// between the two marks may use AVX2, and callers reach them only after asking the processor
// (__builtin_cpu_supports("avx2")).
//   Begin_AVX2_Code
//   ... functions ...
//   End_AVX2_Code
// Clang takes no GCC target pragma (the fuzzing build compiles with it), so there every function
// between the marks gets the same target as an attribute.

#if defined(__clang__)
#define Begin_AVX2_Code _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define End_AVX2_Code _Pragma("clang attribute pop")
#else
#define Begin_AVX2_Code _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define End_AVX2_Code _Pragma("GCC pop_options")
#endif
