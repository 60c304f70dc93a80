# SPDX-License-Identifier: MIT
# Debian package through CPack: `cpack -G DEB` in the build folder gives scrivolt_<version>_<arch>.deb.
# The libraries are found by dpkg-shlibdeps from the binaries; what the program loads at run
# time without linking it (fonts, Qt's French texts, the SVG plugins) is named here.

set(SCRIVOLT_PACKAGE_MAINTAINER "Scrivolt maintainers <maintainers@scrivolt.example>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME "scrivolt")
set(CPACK_PACKAGE_VENDOR "Scrivolt")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${SCRIVOLT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turns text or a two-colour picture into character art")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "scrivolt")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SCRIVOLT_PACKAGE_MAINTAINER}")
# CPack puts the summary on the first line and indents this text below it.
# Lines of at most 80 characters, as Debian's policy asks; a line holding a lone "." is an empty
# line of the description.
set(CPACK_PACKAGE_DESCRIPTION
    "Scrivolt draws the shapes of a typed text, in a chosen font and
alignment, or of a black-and-white picture, with characters taken from
a set you type, picked at random or in order, on a grid of the size
you choose. The result can be saved to a text file, a web page or a
picture, or copied to the clipboard. The window is in French.
.
The package also holds scrivolt-cli, which runs the same conversion
from the command line.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-dejavu-core, fonts-liberation, qt6-translations-l10n, libqt6svg6")

include(CPack)
