# One place for the flags every target of ours gets: warnings, and the sanitizers when asked for.
add_library(tulvo_warnings INTERFACE)
target_compile_options(tulvo_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TULVO_WERROR)
    target_compile_options(tulvo_warnings INTERFACE -Werror)
endif()

if(TULVO_SANITIZE)
    # Qt's own libraries are not instrumented; the flags go everywhere so our code and the
    # inline parts of Qt's headers are checked alike.
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
