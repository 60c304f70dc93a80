# SPDX-License-Identifier: MIT
# Fails when a file of the widget layer (ui/widgets/ and its subfolders) includes a header of
# ui/ outside it, by any path (from the repository's root or relative to the file): the layer
# knows nothing of the window. Touches STAMP when no file does.
# Usage: cmake -DSOURCE_DIR=<repository> -DSTAMP=<file> -P CheckWidgetLayer.cmake
file(GLOB_RECURSE sources "${SOURCE_DIR}/ui/widgets/*.h" "${SOURCE_DIR}/ui/widgets/*.cpp")
list(SORT sources)
cmake_path(SET window_layer NORMALIZE "${SOURCE_DIR}/ui/")
cmake_path(SET widget_layer NORMALIZE "${SOURCE_DIR}/ui/widgets/")

set(inclusions "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^<>\"]+[>\"]")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    get_filename_component(folder "${source}" DIRECTORY)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^<>\"]+)[>\"].*$" "\\1" named
                             "${line}")
        # A quoted name that starts with a dot is beside the file; another quoted one is looked
        # for beside it first; the rest are from the repository's root.
        set(resolved "${SOURCE_DIR}/${named}")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"")
            if(named MATCHES "^\\.\\.?/" OR EXISTS "${folder}/${named}")
                set(resolved "${folder}/${named}")
            endif()
        endif()
        cmake_path(NORMAL_PATH resolved)
        cmake_path(IS_PREFIX window_layer "${resolved}" in_ui)
        cmake_path(IS_PREFIX widget_layer "${resolved}" in_widgets)
        if(in_ui AND NOT in_widgets)
            string(STRIP "${line}" line)
            string(APPEND inclusions "\n  ${shown}: ${line}")
        endif()
    endforeach()
endforeach()

if(inclusions)
    message(FATAL_ERROR "ui/widgets/ knows nothing of the window: it includes ui/widgets/*.h "
                        "only. Included here:${inclusions}")
endif()
file(TOUCH "${STAMP}")
