# The Debian package (`cpack -G DEB` in the build folder): what `cmake --install` installs,
# under /usr, with the shared-library dependencies worked out by dpkg-shlibdeps from the
# programs themselves. The Japanese font and Qt's own Japanese texts are recommended; the input
# methods that type Japanese under Qt 6 are suggested (README.md, "Japanese input").
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumivane")
set(CPACK_PACKAGE_CONTACT "Lumivane <lumivane@lumivane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "diary with one rich-text page per day (Japanese interface)")
set(CPACK_PACKAGE_DESCRIPTION
"Lumivane (ルミヴェイン) is a desktop diary with a Japanese user interface: one rich-text
entry per day with title, weather and title colour, a note per month and per year,
attachments, pictures and sticky notes, all kept in one enciphered store file.
The package also has lumivane-cli, the same store on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-frontend-qt6, fcitx5-mozc | ibus-mozc")
if(LUMIVANE_PRODUCT_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMIVANE_PRODUCT_URL})
endif()
include(CPack)
