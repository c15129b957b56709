# Warnings and sanitizers for the project's own targets. Third-party headers come
# in as SYSTEM includes so -Werror only judges our code.
add_library(kelvary_options INTERFACE)
target_compile_options(kelvary_options INTERFACE -Wall -Wextra -Werror)
if(KELVARY_SANITIZE)
    target_compile_options(kelvary_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
    target_link_options(kelvary_options INTERFACE -fsanitize=address,undefined)
endif()

# GCC 12 at -O3 (the Release build) warns about overlapping copies inside the
# standard library's std::string operator+, where none can happen (GCC bug
# 105651, fixed in GCC 13). With -Werror that false report would stop the
# package build, so that one warning is off for those compilers only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(kelvary_options INTERFACE -Wno-restrict)
endif()
