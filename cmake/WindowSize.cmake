# The game window's designed outer size, for what is no C++ and needs it before the program
# runs: the browser's page, which decides from it whether the sharper clips are worth their
# download. Read from the design table, ui/Form1Design.h, where it is written once, and written
# for the scripts as one line, "WIDTH HEIGHT", in window-size.txt in the build folder.
set(design ${PROJECT_SOURCE_DIR}/ui/Form1Design.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${design})
# One line of the file; its semicolon comes escaped, as in a CMake list.
file(STRINGS ${design} outer REGEX "Place Outer[{]")
if(NOT outer MATCHES "^inline constexpr Place Outer[{]-?[0-9]+, -?[0-9]+, ([0-9]+), ([0-9]+)[}]\\\\;$")
    message(FATAL_ERROR "ui/Form1Design.h: no one line `inline constexpr Place Outer{LEFT, TOP, WIDTH, HEIGHT};` "
                        "to read the window's size from")
endif()
set(TULVO_WINDOW_SIZE_LIST ${PROJECT_BINARY_DIR}/window-size.txt)
file(CONFIGURE OUTPUT ${TULVO_WINDOW_SIZE_LIST} CONTENT "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
unset(design)
unset(outer)
