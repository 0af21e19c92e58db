# gauge_bitmap_command(<gauge> <id> <width> <height> <depth> <output .bmp>)
# Produces one bitmap of a module at its exact id, size and depth.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(gauge_bitmap_command gauge_name id width height depth output)
    add_custom_command(OUTPUT ${output}
        COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/placeholder_bitmap.py ${output} ${width} ${height} ${depth}
        DEPENDS ${CMAKE_SOURCE_DIR}/tools/placeholder_bitmap.py
        COMMENT "Bitmap ${id} of ${gauge_name}"
        VERBATIM)
endfunction()
