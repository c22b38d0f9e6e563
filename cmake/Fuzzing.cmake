# The fuzz build (VESK_FUZZ=ON): every source of the project is compiled with clang's coverage
# instrumentation for libFuzzer and the address and undefined-behaviour sanitizers; the outside
# libraries (Qt, SQLite, ...) stay as Debian built them. Only the fuzzers are meant to be built
# here (target "fuzzers"); the tests are not configured.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VESK_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g
                    # The AES tables are computed at compile time; clang's default step limit
                    # is below what that takes (gcc has none of that kind).
                    -fconstexpr-steps=100000000)
add_link_options(-fsanitize=address,undefined)
