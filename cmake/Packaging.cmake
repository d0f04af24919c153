# The Debian package: `cpack -G DEB` in the build folder makes kiv_<version>_<arch>.deb of what
# `cmake --install` puts in place (the program, its sound module, the desktop entry, the icons and
# the document type). The libraries it links and loads are found by dpkg-shlibdeps; what Qt
# only loads at run time (plugins, fonts) is named by hand.
set(CPACK_PACKAGE_NAME kiv)
set(CPACK_PACKAGE_VENDOR "The Kiv developers")
set(CPACK_PACKAGE_CONTACT "The Kiv developers <kiv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "peer-to-peer chat with a small multi-document text editor")
set(CPACK_PACKAGE_DESCRIPTION
    "Kiv needs no server: every copy listens on TCP port 7001 and calls another copy directly.\n"
    "Chat is live, keystroke by keystroke. Kiv also sends files between two copies, answers\n"
    "calls while you are away, keeps an address book, edits plain text documents and runs\n"
    "whois and finger lookups, all in one window.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kiv)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/kiv")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 platform plugin and SVG icon engine come with libqt6gui6 and libqt6svg6, which the
# library dependencies already bring; the program needs at least one font to show any text.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-freefont-ttf | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "finger, whois")

include(CPack)
