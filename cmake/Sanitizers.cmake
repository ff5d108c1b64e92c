# -DLUMIVANE_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# with line tables only: file and line are what a report needs.
option(LUMIVANE_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
if(LUMIVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
        -g1)
    add_link_options(-fsanitize=address,undefined)
endif()
