# Flags shared by every target of the tree.
if(WIN32)
    # SSE2 arithmetic so that narrowing to 32-bit floats happens where the
    # code says, not wherever the x87 stack spills.
    add_compile_options(-msse2 -mfpmath=sse)
    add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX)
    add_link_options(-static -static-libgcc -static-libstdc++)
    # No link time in the PE headers: two builds of one commit give the same
    # bytes, so a released file can be checked against its source.
    add_link_options(-Wl,--no-insert-timestamp)
    # One Wine prefix per build tree, kept in the user's cache folder so that
    # the checkout holds only what is under version control and build/.
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(cache_home $ENV{XDG_CACHE_HOME})
    else()
        set(cache_home $ENV{HOME}/.cache)
    endif()
    string(SHA1 tree_key ${CMAKE_BINARY_DIR})
    string(SUBSTRING ${tree_key} 0 12 tree_key)
    set(GAUGE_WINE_PREFIX ${cache_home}/zel-gauges/wine-${tree_key} CACHE PATH
        "The Wine prefix the tree's programs and tests run in")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/run-under-wine.in ${CMAKE_BINARY_DIR}/run-under-wine
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
                   @ONLY)
endif()

# The gauges' own code is plain records and callbacks: no exceptions, no RTTI.
set(GAUGE_FRAME_OPTIONS -fno-exceptions -fno-rtti)
# Records are filled with designated initialisers that leave host fields out
# on purpose, so missing initialisers are not warned about.
set(GAUGE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Werror -Wno-missing-field-initializers)
# Every target of ours links this one, so none builds without the warnings.
add_library(gauge_warnings INTERFACE)
target_compile_options(gauge_warnings INTERFACE ${GAUGE_WARNINGS})

if(GAUGE_SANITIZE)
    # float-cast-overflow is not part of "undefined" in GCC: a host value too
    # large for an integer must not pass unseen.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
