# SPDX-License-Identifier: MIT
# Installs the desktop integration beside the two programs (which their own folders install):
# desktop entry, AppStream metadata, icon in the hicolor theme, manual pages, bash completion,
# each package's copyright, changelog and lintian overrides. Every rule names its component, the
# Debian package it goes to: "cli" (scrivolt-cli) or "window" (scrivolt). Then sets up CPack.

set(_scrivolt_data "${PROJECT_SOURCE_DIR}/data")
set(_scrivolt_app_icon "${PROJECT_SOURCE_DIR}/ui/resources/icons/app.svg")
set(_scrivolt_icon_sizes 16 32 48 128 256)
# Each component's package, for the folders and files named after it.
set(_scrivolt_package_of_cli "scrivolt-cli")
set(_scrivolt_package_of_window "scrivolt")
find_program(SCRIVOLT_GZIP gzip)

# Desktop entry and AppStream metadata carry the id in their contents and their names.
configure_file("${_scrivolt_data}/scrivolt.desktop.in"
               "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.desktop" @ONLY)
configure_file("${_scrivolt_data}/scrivolt.metainfo.xml.in"
               "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT window)
install(FILES "${PROJECT_BINARY_DIR}/data/${SCRIVOLT_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT window)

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
        RENAME "${SCRIVOLT_APP_ID}.svg" COMPONENT window)
foreach(size IN LISTS _scrivolt_icon_sizes)
    install(FILES "${_scrivolt_icon_dir}/${size}x${size}/apps/${SCRIVOLT_APP_ID}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            COMPONENT window)
endforeach()

# Manual pages: data/*.1 (English) in man1, data/<language>/*.1 in <language>/man1, each with
# its program's package, compressed as Debian ships them when gzip is at hand. The folders are
# globbed at every build, so that a page or a language added to data/ is installed at once.
file(GLOB _scrivolt_manpages CONFIGURE_DEPENDS RELATIVE "${_scrivolt_data}"
     "${_scrivolt_data}/*.1" "${_scrivolt_data}/*/*.1")
set(_scrivolt_manpages_gz)
foreach(page_path IN LISTS _scrivolt_manpages)
    get_filename_component(page "${page_path}" NAME)
    get_filename_component(language "${page_path}" DIRECTORY)
    if(page STREQUAL "scrivolt-cli.1")
        set(component cli)
    elseif(page STREQUAL "scrivolt.1")
        set(component window)
    else()
        message(FATAL_ERROR "data/${page_path}: no package installs this manual page")
    endif()
    set(source "${_scrivolt_data}/${page_path}")
    set(destination "${CMAKE_INSTALL_MANDIR}/man1")
    if(language)
        set(destination "${CMAKE_INSTALL_MANDIR}/${language}/man1")
    endif()
    if(SCRIVOLT_GZIP)
        set(staged "${PROJECT_BINARY_DIR}/data/man/${destination}/${page}")
        add_custom_command(
            OUTPUT "${staged}.gz"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/data/man/${destination}"
            COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${staged}"
            COMMAND "${SCRIVOLT_GZIP}" -9 -n -f "${staged}"
            DEPENDS "${source}"
            COMMENT "Compressing the manual page data/${page_path}"
            VERBATIM)
        list(APPEND _scrivolt_manpages_gz "${staged}.gz")
        install(FILES "${staged}.gz" DESTINATION "${destination}" COMPONENT ${component})
    else()
        install(FILES "${source}" DESTINATION "${destination}" COMPONENT ${component})
    endif()
endforeach()
if(_scrivolt_manpages_gz)
    add_custom_target(scrivolt_manpages ALL DEPENDS ${_scrivolt_manpages_gz})
endif()

# The command line's bash completion, where bash-completion loads it on demand.
install(FILES "${_scrivolt_data}/scrivolt-cli.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        RENAME scrivolt-cli COMPONENT cli)

# A stripped install (CPack's, `cmake --install --strip`) runs a plain strip, which keeps the
# compiler's .comment section; remove it and .note as dh_strip does.
foreach(component IN ITEMS cli window)
    set(program "${_scrivolt_package_of_${component}}")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(
                COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()"
        COMPONENT ${component})
endforeach()

# Each package's copyright, in Debian's machine-readable format, its changelog, compressed, and
# its lintian overrides.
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
endif()
foreach(component IN ITEMS cli window)
    set(package "${_scrivolt_package_of_${component}}")
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
    if(SCRIVOLT_GZIP)
        install(FILES "${_scrivolt_changelog_gz}"
                DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${package}" COMPONENT ${component})
    endif()
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides/${package}"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" COMPONENT ${component})
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake")
