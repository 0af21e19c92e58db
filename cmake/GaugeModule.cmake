# add_gauge_module(<gauge name> SOURCES <files> BITMAPS <id>:<w>x<h>:<depth>...
#                  INSTRUMENT <text> [ART <painter> [ART_SOURCES <files>] [FACE_CAPTION <text>]]
#                  [FILE_VERSION <text>] [DEFINITIONS <defs>] [FIXTURE]
#                  [DEF_FILE <file>] [MAP_FILE <file>])
#
# BITMAPS is the one place a module's bitmaps are declared: id, size and
# depth, read here once into the module catalogue (GaugeCatalogue.cmake).
# ART names the painter gauge-art draws the bitmaps with, the function
# art::paint_<painter>; ART_SOURCES are painter sources kept in the
# instrument's own folder, and FACE_CAPTION a caption the painter writes on
# the face. INSTRUMENT says in a few words what the gauge shows ("vertical
# speed indicator"), as the release's guide and sample panel name it. Every
# module but a fixture has ART and INSTRUMENT.
#
# FIXTURE builds a test-only module into <build>/fixtures, outside dist/.
# DEF_FILE (win32) and MAP_FILE (native) replace the frame's export lists, so
# that a fixture can show a module exporting the wrong symbols.
#
# One gauge module from the frame and one instrument definition: a PE32 DLL
# named <gauge name>.gau exporting only Linkage and ImportTable, with its
# bitmaps and version resource (win32), or a shared object with the same two
# exports (native).
include(GaugeBitmaps)
include(GaugeCatalogue)

function(add_gauge_module gauge_name)
    cmake_parse_arguments(PARSE_ARGV 1 GAUGE "FIXTURE" "FILE_VERSION;DEF_FILE;MAP_FILE;ART;FACE_CAPTION;INSTRUMENT"
                          "SOURCES;BITMAPS;DEFINITIONS;ART_SOURCES")
    if(NOT GAUGE_FIXTURE AND NOT GAUGE_ART)
        message(FATAL_ERROR "${gauge_name}: no ART painter named (add_gauge_module ... ART <painter>)")
    endif()
    if(NOT GAUGE_FIXTURE AND NOT GAUGE_INSTRUMENT)
        message(FATAL_ERROR "${gauge_name}: no INSTRUMENT named (add_gauge_module ... INSTRUMENT \"what it shows\")")
    endif()
    if(NOT GAUGE_FILE_VERSION)
        set(GAUGE_FILE_VERSION "1.0")
    endif()
    if(NOT GAUGE_DEF_FILE)
        set(GAUGE_DEF_FILE ${CMAKE_SOURCE_DIR}/gauge_frame/gauge_module.def)
    endif()
    if(NOT GAUGE_MAP_FILE)
        set(GAUGE_MAP_FILE ${CMAKE_SOURCE_DIR}/gauge_frame/gauge_module.map)
    endif()

    add_library(${gauge_name} SHARED ${GAUGE_SOURCES} $<TARGET_OBJECTS:gauge_frame>)
    target_include_directories(${gauge_name} PRIVATE ${CMAKE_SOURCE_DIR}/gauge_frame)
    target_link_libraries(${gauge_name} PRIVATE gauge_contract gauge_warnings)
    target_compile_options(${gauge_name} PRIVATE ${GAUGE_FRAME_OPTIONS})
    target_compile_definitions(${gauge_name} PRIVATE ${GAUGE_DEFINITIONS})
    if(GAUGE_FIXTURE)
        set(output_dir ${CMAKE_BINARY_DIR}/fixtures)
    else()
        set(output_dir ${CMAKE_BINARY_DIR}/gauges)
    endif()
    set_target_properties(${gauge_name} PROPERTIES
        PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${gauge_name}
        LIBRARY_OUTPUT_DIRECTORY ${output_dir}
        RUNTIME_OUTPUT_DIRECTORY ${output_dir}
        CXX_VISIBILITY_PRESET hidden)

    # Per module, so that two modules built from one definition in one
    # directory keep their bitmaps apart (the ids recur with other sizes).
    set(bitmap_dir ${CMAKE_CURRENT_BINARY_DIR}/bitmaps/${gauge_name})
    set(bitmap_files)
    set(bitmap_lines)
    set(bitmap_table)
    set(bitmap_records)
    set(bitmap_options)
    if(GAUGE_FIXTURE)
        list(APPEND bitmap_options FIXTURE)
    endif()
    foreach(bitmap_entry IN LISTS GAUGE_BITMAPS)
        if(NOT bitmap_entry MATCHES "^(0x[0-9A-Fa-f]+):([0-9]+)x([0-9]+):([0-9]+)$")
            message(FATAL_ERROR "${gauge_name}: bitmap '${bitmap_entry}' is not <id>:<width>x<height>:<depth>")
        endif()
        set(id ${CMAKE_MATCH_1})
        set(width ${CMAKE_MATCH_2})
        set(height ${CMAKE_MATCH_3})
        set(depth ${CMAKE_MATCH_4})
        if(NOT depth MATCHES "^(8|16|24)$")
            message(FATAL_ERROR "${gauge_name}: bitmap ${id} has depth ${depth}, not 8, 16 or 24")
        endif()
        math(EXPR id_number "${id}" OUTPUT_FORMAT HEXADECIMAL)
        list(APPEND bitmap_records "{${id_number}, ${width}, ${height}, ${depth}}")
        set(file ${bitmap_dir}/${id}.bmp)
        gauge_bitmap_command(${gauge_name} ${id} ${width} ${height} ${depth} ${file} ${bitmap_options})
        list(APPEND bitmap_files ${file})
        string(APPEND bitmap_lines "${id} BITMAP \"${file}\"\n")
        list(APPEND bitmap_table "${id}:${width}x${height}:${depth}")
    endforeach()
    if(WIN32)
        add_custom_target(${gauge_name}_bitmaps DEPENDS ${bitmap_files})
        add_dependencies(${gauge_name} ${gauge_name}_bitmaps)
    else()
        # Natively the bitmaps are drawn from the built module, so they follow it.
        add_custom_target(${gauge_name}_bitmaps ALL DEPENDS ${bitmap_files})
    endif()

    if(WIN32)
        set(GAUGE_BITMAP_LINES "${bitmap_lines}")
        set(GAUGE_NAME ${gauge_name})
        configure_file(${CMAKE_SOURCE_DIR}/cmake/gauge_resources.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${gauge_name}.rc @ONLY)
        target_sources(${gauge_name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${gauge_name}.rc)
        set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${gauge_name}.rc PROPERTIES OBJECT_DEPENDS "${bitmap_files}")
        # Stripped: a module carries its code, records and resources, nothing else.
        target_link_options(${gauge_name} PRIVATE ${GAUGE_DEF_FILE} -s)
        set_property(TARGET ${gauge_name} APPEND PROPERTY LINK_DEPENDS ${GAUGE_DEF_FILE})
    endif()
    if(NOT GAUGE_FIXTURE)
        # The finished modules, together, where panel builders pick them up
        # (cmake --install <tree> --prefix dist gives dist/gauges/).
        install(FILES $<TARGET_FILE:${gauge_name}> DESTINATION gauges)
    endif()
    if(NOT WIN32)
        target_link_options(${gauge_name} PRIVATE -Wl,--version-script=${GAUGE_MAP_FILE})
        set_property(TARGET ${gauge_name} APPEND PROPERTY LINK_DEPENDS ${GAUGE_MAP_FILE})
    endif()

    if(GAUGE_FIXTURE)
        set_property(GLOBAL APPEND PROPERTY GAUGE_FIXTURE_NAMES ${gauge_name})
    else()
        set_property(GLOBAL APPEND PROPERTY GAUGE_MODULE_NAMES ${gauge_name})
    endif()
    set_property(GLOBAL PROPERTY GAUGE_BITMAPS_${gauge_name} "${bitmap_table}")
    set_property(GLOBAL PROPERTY GAUGE_BITMAP_DIR_${gauge_name} "${bitmap_dir}")
    set_property(GLOBAL PROPERTY GAUGE_FILE_VERSION_${gauge_name} "${GAUGE_FILE_VERSION}")
    set_property(GLOBAL PROPERTY GAUGE_INSTRUMENT_${gauge_name} "${GAUGE_INSTRUMENT}")
    string(JOIN ", " bitmap_records ${bitmap_records})
    set_property(GLOBAL PROPERTY GAUGE_BITMAP_RECORDS_${gauge_name} "${bitmap_records}")
    set_property(GLOBAL PROPERTY GAUGE_ART_${gauge_name} "${GAUGE_ART}")
    set_property(GLOBAL PROPERTY GAUGE_FACE_CAPTION_${gauge_name} "${GAUGE_FACE_CAPTION}")
    set_property(GLOBAL PROPERTY GAUGE_SOURCE_DIR_${gauge_name} "${CMAKE_CURRENT_SOURCE_DIR}")
    foreach(art_source IN LISTS GAUGE_ART_SOURCES)
        get_filename_component(art_source ${art_source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        set_property(GLOBAL APPEND PROPERTY GAUGE_ART_SOURCES ${art_source})
    endforeach()
endfunction()
