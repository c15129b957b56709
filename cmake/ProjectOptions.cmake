# Warnings and sanitizers for the project's own targets. Third-party headers come
# in as SYSTEM includes so -Werror only judges our code.
add_library(kelvary_options INTERFACE)
target_compile_options(kelvary_options INTERFACE -Wall -Wextra -Werror)
if(KELVARY_SANITIZE)
    target_compile_options(kelvary_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                     -fno-sanitize-recover=undefined)
    target_link_options(kelvary_options INTERFACE -fsanitize=address,undefined)
endif()
