# Warnings and sanitizers for the project's own targets. Third-party headers come
# in as SYSTEM includes so -Werror only judges our code. Code that is loaded into
# processes we do not start (the web process extension) takes the warnings
# only: a sanitizer runtime cannot be loaded into a program built without it.
add_library(kelvary_warnings INTERFACE)
target_compile_options(kelvary_warnings INTERFACE -Wall -Wextra -Werror)
add_library(kelvary_options INTERFACE)
target_link_libraries(kelvary_options INTERFACE kelvary_warnings)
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
    target_compile_options(kelvary_warnings INTERFACE -Wno-restrict)
endif()
