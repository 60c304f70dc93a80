# SPDX-License-Identifier: MIT
# Installs the desktop integration beside the two programs (which their own folders install):
# desktop entry, AppStream metadata, icon in the hicolor theme, manual pages. Then sets up
# CPack for a Debian package.

set(_scrivolt_data "${PROJECT_SOURCE_DIR}/data")
set(_scrivolt_app_icon "${PROJECT_SOURCE_DIR}/ui/resources/icons/app.svg")
set(_scrivolt_icon_sizes 16 32 48 128 256)

# Desktop entry and AppStream metadata carry the id in their contents and their names.
configure_file("${_scrivolt_data}/scrivolt.desktop.in"
               "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.desktop" @ONLY)
configure_file("${_scrivolt_data}/scrivolt.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# Icon: the window's own SVG as the scalable one, PNGs rendered from it by a small Qt tool.
# The tool only runs during the build, so it is built without the sanitizers.
add_executable(scrivolt-render-icon "${_scrivolt_data}/tools/render_icon.cpp")
target_link_libraries(scrivolt-render-icon PRIVATE Qt6::Gui Qt6::Svg scrivolt_warnings)
set_target_properties(scrivolt-render-icon PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")

set(_scrivolt_icon_dir "${PROJECT_BINARY_DIR}/data/icons")
set(_scrivolt_icon_pngs)
foreach(size IN LISTS _scrivolt_icon_sizes)
    list(APPEND _scrivolt_icon_pngs "${_scrivolt_icon_dir}/${size}x${size}/apps/${SCRIVOLT_APP_ID}.png")
endforeach()
add_custom_command(
    OUTPUT ${_scrivolt_icon_pngs}
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
            "$<TARGET_FILE:scrivolt-render-icon>" "${_scrivolt_app_icon}" "${_scrivolt_icon_dir}"
            "${SCRIVOLT_APP_ID}" ${_scrivolt_icon_sizes}
    DEPENDS scrivolt-render-icon "${_scrivolt_app_icon}"
    COMMENT "Rendering the program's icon to PNG"
    VERBATIM)
add_custom_target(scrivolt_icons ALL DEPENDS ${_scrivolt_icon_pngs})

install(FILES "${_scrivolt_app_icon}"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${SCRIVOLT_APP_ID}.svg")
foreach(size IN LISTS _scrivolt_icon_sizes)
    install(FILES "${_scrivolt_icon_dir}/${size}x${size}/apps/${SCRIVOLT_APP_ID}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

# Manual pages, compressed as Debian ships them when gzip is at hand.
find_program(SCRIVOLT_GZIP gzip)
set(_scrivolt_manpages_gz)
foreach(page IN ITEMS scrivolt.1 scrivolt-cli.1)
    set(source "${_scrivolt_data}/${page}")
    if(SCRIVOLT_GZIP)
        set(compressed "${PROJECT_BINARY_DIR}/data/${page}.gz")
        add_custom_command(
            OUTPUT "${compressed}"
            COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${PROJECT_BINARY_DIR}/data/${page}"
            COMMAND "${SCRIVOLT_GZIP}" -9 -n -f "${PROJECT_BINARY_DIR}/data/${page}"
            DEPENDS "${source}"
            COMMENT "Compressing the manual page ${page}"
            VERBATIM)
        list(APPEND _scrivolt_manpages_gz "${compressed}")
        # The pages are French: where French pages go, and where every other locale looks.
        install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/fr/man1")
        install(FILES "${compressed}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    else()
        install(FILES "${source}" DESTINATION "${CMAKE_INSTALL_MANDIR}/fr/man1")
        install(FILES "${source}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    endif()
endforeach()
if(_scrivolt_manpages_gz)
    add_custom_target(scrivolt_manpages ALL DEPENDS ${_scrivolt_manpages_gz})
endif()

include("${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake")

# The command line's bash completion, where bash-completion loads it on demand.
install(FILES "${_scrivolt_data}/scrivolt-cli.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        RENAME scrivolt-cli)

# The package's copyright, in Debian's machine-readable format, and its changelog, compressed.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/scrivolt")
if(SCRIVOLT_GZIP)
    set(_scrivolt_changelog_gz "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
    add_custom_command(
        OUTPUT "${_scrivolt_changelog_gz}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/packaging"
        COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/packaging/changelog"
                "${PROJECT_BINARY_DIR}/packaging/changelog"
        COMMAND "${SCRIVOLT_GZIP}" -9 -n -f "${PROJECT_BINARY_DIR}/packaging/changelog"
        DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
        COMMENT "Compressing the changelog"
        VERBATIM)
    add_custom_target(scrivolt_changelog ALL DEPENDS "${_scrivolt_changelog_gz}")
    install(FILES "${_scrivolt_changelog_gz}" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/scrivolt")
endif()
