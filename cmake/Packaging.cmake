# SPDX-License-Identifier: MIT
# Two Debian packages from one build, through CPack components: `cpack -G DEB` in the build folder
# gives scrivolt-cli_<version>_<arch>.deb (component "cli": the command line, its manual pages and
# its bash completion) and scrivolt_<version>_<arch>.deb (component "window": the window, its
# desktop entry, AppStream metadata, icons and manual pages).
# The libraries are found by dpkg-shlibdeps from each package's binary; what a program loads at
# run time without linking it (fonts, Qt's French texts, the SVG plugins) is named here.

set(SCRIVOLT_PACKAGE_MAINTAINER "Scrivolt maintainers <maintainers@scrivolt.example>" CACHE STRING
    "Maintainer field of the Debian packages")

set(CPACK_PACKAGE_NAME "scrivolt")
set(CPACK_PACKAGE_VENDOR "Scrivolt")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${SCRIVOLT_PACKAGE_MAINTAINER}")
# Each package's description starts with its own summary line: CPack would put a common one on
# top of both, so it is left empty.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli window)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE "scrivolt")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SCRIVOLT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Both programs draw text: Tahoma's stand-ins and the PNG export's monospaced font.
set(_scrivolt_font_packages "fonts-dejavu-core, fonts-liberation")

# Lines of at most 80 characters, as Debian's policy asks; CPack indents all but the first (the
# summary), and a line holding a lone "." is an empty line of the description.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME "scrivolt-cli")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "turns text or a two-colour picture into character art (command line)
scrivolt-cli draws the shapes of a text, in a chosen font and alignment,
or of a black-and-white picture, with characters taken from a set you
give, picked at random or in order, on a grid of the size you choose. It
writes plain text, a web page, an SVG or a PNG picture, reads standard
input and converts batches of files.
.
It runs without a display, on a server or in a script, and leaves out
the window's libraries. The window is in the package scrivolt.")
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${_scrivolt_font_packages}")

# The window depends on the command line of the same build: its AppStream metadata and its
# manual page present scrivolt-cli as part of Scrivolt, and those who had the single package of
# earlier versions keep both programs. The command line costs the window nothing: its libraries
# are a subset of the window's.
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "scrivolt")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "turns text or a two-colour picture into character art
Scrivolt draws the shapes of a typed text, in a chosen font and
alignment, or of a black-and-white picture, with characters taken from
a set you type, picked at random or in order, on a grid of the size
you choose. The result can be saved to a text file, a web page or a
picture, or copied to the clipboard. The window is in French.
.
The same conversion runs from the command line with scrivolt-cli, in
the package of that name.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
    "${_scrivolt_font_packages}, qt6-translations-l10n, libqt6svg6")

include(CPack)
