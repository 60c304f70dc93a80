# SPDX-License-Identifier: MIT
# Fails when a file of the widget layer (ui/widgets/) includes a header of ui/ outside it: the
# layer knows nothing of the window. Touches STAMP when no file does.
# Usage: cmake -DSOURCE_DIR=<repository> -DSTAMP=<file> -P CheckWidgetLayer.cmake
file(GLOB sources "${SOURCE_DIR}/ui/widgets/*.h" "${SOURCE_DIR}/ui/widgets/*.cpp")
list(SORT sources)

set(inclusions "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]ui/")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]ui/widgets/")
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
