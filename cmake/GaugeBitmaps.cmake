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
# The native tree runs its own gauge-art on its own modules. The win32 tree is
# a cross build: it builds a native tree of the same sources inside itself
# (<build>/art-native, through ExternalProject, with the build machine's
# compiler) and runs that tree's gauge-art on that tree's modules, so the
# win32 modules' resources come from records compiled from the same sources.
#
# Test fixtures keep plain placeholder bitmaps.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(GAUGE_ART_NATIVE_DIR ${CMAKE_BINARY_DIR}/art-native)
    set(GAUGE_ART_PROGRAM ${GAUGE_ART_NATIVE_DIR}/artwork/gauge-art)
    # Touched by the native tree whenever gauge-art or a module is rebuilt;
    # the bitmaps are drawn again only then.
    set(GAUGE_ART_INPUTS_STAMP ${GAUGE_ART_NATIVE_DIR}/artwork/art_inputs.stamp)
    ExternalProject_Add(gauge_art_native
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${GAUGE_ART_NATIVE_DIR}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DGAUGE_BUILD_TESTS=OFF
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${GAUGE_ART_NATIVE_DIR} --target gauge_art_inputs
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        # The nested tree's own output is kept in its log files and shown only when it fails.
        LOG_CONFIGURE ON
        LOG_BUILD ON
        LOG_OUTPUT_ON_FAILURE ON
        BUILD_BYPRODUCTS ${GAUGE_ART_PROGRAM} ${GAUGE_ART_INPUTS_STAMP})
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
        set(program ${GAUGE_ART_PROGRAM})
        set(module ${GAUGE_ART_NATIVE_DIR}/gauges/${gauge_name}.gau)
        set(inputs ${GAUGE_ART_INPUTS_STAMP} gauge_art_native)
    else()
        set(program $<TARGET_FILE:gauge-art>)
        set(module $<TARGET_FILE:${gauge_name}>)
        set(inputs gauge-art ${gauge_name})
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${program} draw --module ${module} --id ${id} --output ${output}
        DEPENDS ${inputs}
        COMMENT "Bitmap ${id} of ${gauge_name}"
        VERBATIM COMMAND_EXPAND_LISTS)
endfunction()
