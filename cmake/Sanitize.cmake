# -DDROPBASKET_SANITIZE=ON: everything built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Under clang the code also carries libFuzzer's coverage, and tests/fuzz builds its harnesses.
option(DROPBASKET_SANITIZE "Build with ASan and UBSan (and the fuzz harnesses under clang)" OFF)
if(DROPBASKET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(DROPBASKET_FUZZ ON)
  endif()
endif()
