# gauge_bitmap_command(<gauge> <id> <width> <height> <depth> <output .bmp> [FIXTURE])
#
# Produces one bitmap of a module at its exact id, size and depth. The art is
# drawn by gauge-art (artwork/), a native program that loads the native build
# of the module, as the host would, and places every mark, numeral and drum
# cell from the module's own element chain, calibration tables, ranges and
# mouse list; the module's whole bitmap table (a strip's art needs its
# window's size), its painter and its face caption come from the module
# catalogue compiled into gauge-art.
#
# The native tree runs its own gauge-art on its own modules. The win32 tree
# is a cross build and draws nothing: it takes each bitmap from the native
# tree of the same checkout (GAUGE_ART_TREE, build/native by default), whose
# modules are compiled from the same sources, so build that tree first.
#
# Test fixtures keep plain placeholder bitmaps.
include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING)
    set(GAUGE_ART_TREE ${CMAKE_SOURCE_DIR}/build/native CACHE PATH
        "The native build tree whose drawn bitmaps the cross build's modules carry")
    if(NOT EXISTS ${GAUGE_ART_TREE}/CMakeCache.txt)
        message(FATAL_ERROR "The win32 tree takes the modules' art from the native tree, and ${GAUGE_ART_TREE} is "
                            "none: build it first (cmake --preset native && cmake --build --preset native), or set "
                            "GAUGE_ART_TREE to a native tree of this checkout")
    endif()
endif()

function(gauge_bitmap_command gauge_name id width height depth output)
    cmake_parse_arguments(PARSE_ARGV 6 BITMAP "FIXTURE" "" "")
    if(BITMAP_FIXTURE)
        add_custom_command(OUTPUT ${output}
            COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/placeholder_bitmap.py ${output} ${width} ${height} ${depth}
            DEPENDS ${CMAKE_SOURCE_DIR}/tools/placeholder_bitmap.py
            COMMENT "Bitmap ${id} of ${gauge_name} (fixture placeholder)"
            VERBATIM)
        return()
    endif()
    if(CMAKE_CROSSCOMPILING)
        file(RELATIVE_PATH in_tree ${CMAKE_BINARY_DIR} ${output})
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E copy ${GAUGE_ART_TREE}/${in_tree} ${output}
            DEPENDS ${GAUGE_ART_TREE}/${in_tree}
            COMMENT "Bitmap ${id} of ${gauge_name} (from the native tree)"
            VERBATIM)
        return()
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND $<TARGET_FILE:gauge-art> draw --module $<TARGET_FILE:${gauge_name}> --id ${id} --output ${output}
        DEPENDS gauge-art ${gauge_name}
        COMMENT "Bitmap ${id} of ${gauge_name}"
        VERBATIM COMMAND_EXPAND_LISTS)
endfunction()
