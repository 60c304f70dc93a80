# SPDX-License-Identifier: MIT
# Fails when a file of the window (ui/), the command line (cli/) or the start-up (app/)
# includes a header of engine/internal/: those are the engine's inner parts, which only the
# engine, its tests and the fuzzers include. Touches STAMP when no file does.
# Usage: cmake -DSOURCE_DIR=<repository> -DSTAMP=<file> -P CheckEngineInternals.cmake
set(layers ui cli app)
set(sources "")
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(inclusions "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines
         REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^<>\"]*engine/internal/")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(APPEND inclusions "\n  ${shown}: ${line}")
    endforeach()
endforeach()

if(inclusions)
    message(FATAL_ERROR "engine/internal/ is the engine's own: ui/, cli/ and app/ include "
                        "engine/*.h only. Included here:${inclusions}")
endif()
file(TOUCH "${STAMP}")
