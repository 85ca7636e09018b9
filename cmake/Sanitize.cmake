# -DDROPBASKET_SANITIZE=ON: everything built with AddressSanitizer and UndefinedBehaviorSanitizer.
# -DDROPBASKET_FUZZ=ON (clang): the libraries also carry libFuzzer's coverage, and tests/fuzz
# builds its harnesses (scripts/fuzz.sh builds only those).
option(DROPBASKET_SANITIZE "Build with ASan and UBSan" OFF)
option(DROPBASKET_FUZZ "Build the libFuzzer harnesses (clang), with ASan and UBSan" OFF)
if(DROPBASKET_SANITIZE OR DROPBASKET_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(DROPBASKET_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
