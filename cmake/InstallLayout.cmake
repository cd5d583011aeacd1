# Where the installed game keeps its own data, and how the program finds it from its own folder.
# The plain install puts the program in bin/ and the clips in share/tulvobash/avi; Debian's
# game packages put the program in games/ and the data in share/games/tulvobash (debian/rules
# sets both).
set(TULVO_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATADIR}/tulvobash CACHE STRING
    "The game's own data folder (its clips go under avi/), relative to the prefix")
option(TULVO_DEBIAN_PACKAGE
    "Build for the Debian package: the menu entry and the man page name the installed files by their full paths" OFF)

# The game looks for its clips relative to its own executable, so the installed tree can move as
# one piece; with relative folders the path between the two does not depend on the prefix.
cmake_path(ABSOLUTE_PATH TULVO_INSTALL_GAMEDATADIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
    OUTPUT_VARIABLE tulvo_full_gamedatadir)
file(RELATIVE_PATH TULVO_CLIPS_FROM_BINARY ${CMAKE_INSTALL_FULL_BINDIR} ${tulvo_full_gamedatadir}/avi)
