# Build settings that must stay the same for every build that reads the same files.
# Each lives here once and reaches the code through the generated buildsettings.h.

# The 17-byte application secret from which the store key is derived (MD5, lowercase hex).
# Changing it makes every existing store unreadable.
set(LUMIVANE_STORE_SECRET "Lumivane-Store-42" CACHE STRING
    "17-byte application secret from which the store cipher key is derived")
string(LENGTH "${LUMIVANE_STORE_SECRET}" _secret_len)
if(NOT _secret_len EQUAL 17)
    message(FATAL_ERROR "LUMIVANE_STORE_SECRET must be exactly 17 bytes")
endif()

# The 26-character key of the enciphered settings file "setting.dat" (ASCII letters and
# digits). Changing it makes existing settings files unreadable: their settings fall back
# to the defaults.
set(LUMIVANE_SETTINGS_KEY "LumivaneSettingFileKey4700" CACHE STRING
    "26-character key (ASCII letters and digits) of the enciphered settings file")
string(LENGTH "${LUMIVANE_SETTINGS_KEY}" _settings_key_len)
if(NOT _settings_key_len EQUAL 26 OR NOT LUMIVANE_SETTINGS_KEY MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "LUMIVANE_SETTINGS_KEY must be exactly 26 ASCII letters and digits")
endif()

# Address of the maker's product page; the update check and the page about importing other
# programs' data lie at fixed paths under it (CWebPages). Empty: the build has no web pages.
set(LUMIVANE_PRODUCT_URL "https://lumivane.example/" CACHE STRING
    "Product address: product page, update check and the page about other programs' data")

# The program's id on the desktop: the name of its .desktop file, its AppStream component id
# and its Wayland application id (reverse-DNS of the product address's domain).
set(LUMIVANE_APP_ID "example.lumivane.Lumivane" CACHE STRING
    "Desktop id: .desktop file name, AppStream id and Wayland application id")

set(LUMIVANE_VERSION_TEXT "${PROJECT_VERSION}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildsettings.h.in
               ${CMAKE_BINARY_DIR}/generated/buildsettings.h @ONLY)
