# Installation, desktop integration and packages. Included from the top-level
# CMakeLists.txt after every target is defined, so the rules below can refer to
# the kelvary executable.
include(GNUInstallDirs)

set(KELVARY_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
# The desktop entry, the metainfo file and the icons are all named after the
# application ID. It is also the GTK application ID and the macOS bundle
# identifier, which is how a desktop matches the running window to its launcher.
set(KELVARY_APP_ID com.kelvary.chat)
set(KELVARY_PRODUCT_NAME Kelvary)

# The bundle's Info.plist is generated from this template and these values. They
# live in one list so the Apple build and the preview configured below (which
# the tests read on every platform) cannot drift apart.
set(KELVARY_BUNDLE_INFO_PLIST ${KELVARY_PACKAGING_DIR}/Info.plist.in)
set(KELVARY_BUNDLE_MINIMUM_SYSTEM 11.0)
set(KELVARY_BUNDLE_PROPERTIES
    MACOSX_BUNDLE_BUNDLE_NAME ${KELVARY_PRODUCT_NAME}
    MACOSX_BUNDLE_EXECUTABLE_NAME ${KELVARY_PRODUCT_NAME}
    MACOSX_BUNDLE_GUI_IDENTIFIER ${KELVARY_APP_ID}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_ICON_FILE icon.icns)

function(kelvary_preview_info_plist output)
    set(properties ${KELVARY_BUNDLE_PROPERTIES})
    while(properties)
        list(POP_FRONT properties name value)
        set(${name} ${value})
    endwhile()
    configure_file(${KELVARY_BUNDLE_INFO_PLIST} ${output})
endfunction()
kelvary_preview_info_plist(${CMAKE_BINARY_DIR}/packaging/Info.plist)

if(APPLE)
    if(TARGET kelvary)
        # Kelvary.app/Contents/{MacOS/Kelvary, Info.plist, Resources/icon.icns},
        # for 64-bit Arm Macs on macOS 11.0 or later (and Intel Macs too in a
        # universal build).
        set(bundle_icon ${PROJECT_SOURCE_DIR}/icons/icon.icns)
        target_sources(kelvary PRIVATE ${bundle_icon})
        set_source_files_properties(${bundle_icon} TARGET_DIRECTORY kelvary PROPERTIES MACOSX_PACKAGE_LOCATION
                                                                                       Resources)
        set_target_properties(
            kelvary
            PROPERTIES MACOSX_BUNDLE TRUE
                       MACOSX_BUNDLE_INFO_PLIST ${KELVARY_BUNDLE_INFO_PLIST}
                       OUTPUT_NAME ${KELVARY_PRODUCT_NAME}
                       OSX_ARCHITECTURES "${CMAKE_OSX_ARCHITECTURES}"
                       ${KELVARY_BUNDLE_PROPERTIES})
        target_compile_options(kelvary PRIVATE -mmacosx-version-min=${KELVARY_BUNDLE_MINIMUM_SYSTEM})
        target_link_options(kelvary PRIVATE -mmacosx-version-min=${KELVARY_BUNDLE_MINIMUM_SYSTEM})
        install(TARGETS kelvary BUNDLE DESTINATION .)
    endif()
    return()
endif()

# Linux and other freedesktop.org systems.
if(TARGET kelvary)
    install(TARGETS kelvary RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${KELVARY_PACKAGING_DIR}/${KELVARY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVARY_PACKAGING_DIR}/${KELVARY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${KELVARY_PACKAGING_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(
    FILES ${PROJECT_SOURCE_DIR}/icons/kelvary.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME ${KELVARY_APP_ID}.svg)

# `cpack` in the build directory makes kelvary_<version>_<arch>.deb. Its
# dependencies come from the libraries the binary links (dpkg-shlibdeps). The
# package needs no maintainer scripts: the desktop database and the hicolor icon
# cache are refreshed by the dpkg triggers of desktop-file-utils and
# hicolor-icon-theme.
#
# Packaging takes what the build made: installing or packaging does not first
# rebuild every test and benchmark target, only the shipped files are needed.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvary Team")
set(CPACK_PACKAGE_CONTACT "Kelvary Team <team@kelvary.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://chat.kelvary.com)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A native desktop app for Kelvary")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvary brings the Kelvary chat service to the desktop in a window of its\nown, with an application menu, a launcher entry and its own icon.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

# The packaging checks live with the other tests but depend on the rules above,
# so they are added here rather than from the test tree's list of areas.
if(KELVARY_BUILD_TESTS)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${PROJECT_BINARY_DIR}/tests/packaging)
endif()
