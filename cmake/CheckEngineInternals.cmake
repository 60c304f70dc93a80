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

cmake_path(SET internal_layer NORMALIZE "${SOURCE_DIR}/engine/internal/")
set(inclusions "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^<>\"]+[>\"]")
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
    get_filename_component(folder "${source}" DIRECTORY)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^<>\"]+)[>\"].*$" "\\1" named
                             "${line}")
        # Resolved as the compiler finds it: a quoted name beside the file first, else from the
        # repository's root; spelt any way ("../engine/./internal/", "engine//internal/").
        set(resolved "${SOURCE_DIR}/${named}")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"" AND EXISTS "${folder}/${named}")
            set(resolved "${folder}/${named}")
        endif()
        cmake_path(NORMAL_PATH resolved)
        cmake_path(IS_PREFIX internal_layer "${resolved}" internal)
        if(internal)
            string(STRIP "${line}" line)
            string(APPEND inclusions "\n  ${shown}: ${line}")
        endif()
    endforeach()
endforeach()

if(inclusions)
    message(FATAL_ERROR "engine/internal/ is the engine's own: ui/, cli/ and app/ include "
                        "engine/*.h only. Included here:${inclusions}")
endif()
file(TOUCH "${STAMP}")
