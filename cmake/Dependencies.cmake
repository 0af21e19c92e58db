# Every third-party library of the tree, found once and offered as a target:
#
#   third_party::cli11   CLI11 (header-only)
#   third_party::json    nlohmann-json (header-only)
#   third_party::stb     stb_truetype and stb_image_write (header-only)
#   third_party::xxhash  xxHash (header-only, inlined)
#   third_party::zlib    zlib (the win32 tree's from the MinGW-w64 package, linked statically)
#   cpp_httplib          cpp-httplib (single header, from Debian's source package)
#   GTest::gtest, GTest::gtest_main
#   third_party::art     Cairo, cairo-ft, FreeType and libimagequant (native only, for gauge-art)
#   third_party::pixman  pixman (native, optional: the benchmark)
#
# The header-only libraries are Debian packages of the build machine. The
# cross compiler must not see the rest of /usr/include, so each library is
# reached through a folder of the build tree holding only a link to it.
include_guard(GLOBAL)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(gauge_header_only_library target header)
    string(REGEX REPLACE "/.*" "" top ${header})
    find_path(GAUGE_${target}_ROOT ${header} PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(include_dir ${CMAKE_BINARY_DIR}/third_party/${target})
    file(MAKE_DIRECTORY ${include_dir})
    if(NOT EXISTS ${include_dir}/${top})
        file(CREATE_LINK ${GAUGE_${target}_ROOT}/${top} ${include_dir}/${top} SYMBOLIC)
    endif()
    add_library(third_party_${target} INTERFACE)
    target_include_directories(third_party_${target} SYSTEM INTERFACE ${include_dir})
    add_library(third_party::${target} ALIAS third_party_${target})
endfunction()

gauge_header_only_library(cli11 CLI/CLI.hpp)
gauge_header_only_library(json nlohmann/json.hpp)
gauge_header_only_library(xxhash xxhash.h)
find_path(GAUGE_STB_INCLUDE_DIR stb_truetype.h PATH_SUFFIXES stb PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(third_party_stb INTERFACE)
target_include_directories(third_party_stb SYSTEM INTERFACE ${GAUGE_STB_INCLUDE_DIR})
add_library(third_party::stb ALIAS third_party_stb)

# zlib compresses the bench's pictures. Statically linked in the win32 tree,
# so that the program needs no DLL beside it.
if(CMAKE_CROSSCOMPILING)
    find_library(GAUGE_ZLIB_LIBRARY NAMES libz.a REQUIRED)
    find_path(GAUGE_ZLIB_INCLUDE_DIR zlib.h REQUIRED)
    add_library(third_party_zlib INTERFACE)
    target_link_libraries(third_party_zlib INTERFACE ${GAUGE_ZLIB_LIBRARY})
    target_include_directories(third_party_zlib SYSTEM INTERFACE ${GAUGE_ZLIB_INCLUDE_DIR})
else()
    find_package(ZLIB REQUIRED)
    add_library(third_party_zlib INTERFACE)
    target_link_libraries(third_party_zlib INTERFACE ZLIB::ZLIB)
endif()
add_library(third_party::zlib ALIAS third_party_zlib)

# cpp-httplib is fetched from Debian's source package by
# scripts/fetch-sources.sh into a folder of its own (so, like the ones above,
# it brings no other header of the build machine to the cross compiler).
set(GAUGE_HTTPLIB_DIR ${CMAKE_SOURCE_DIR}/build/sources/cpp-httplib CACHE PATH "folder holding cpp-httplib's httplib.h")
if(NOT EXISTS ${GAUGE_HTTPLIB_DIR}/httplib.h)
    message(FATAL_ERROR "${GAUGE_HTTPLIB_DIR}/httplib.h is missing: scripts/install-dependencies.sh fetches it")
endif()
add_library(cpp_httplib INTERFACE)
target_include_directories(cpp_httplib SYSTEM INTERFACE ${GAUGE_HTTPLIB_DIR})
if(WIN32)
    target_compile_definitions(cpp_httplib INTERFACE _WIN32_WINNT=0x0A00)
    target_link_libraries(cpp_httplib INTERFACE ws2_32)
else()
    find_package(Threads REQUIRED)
    target_link_libraries(cpp_httplib INTERFACE Threads::Threads)
endif()

if(GAUGE_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        # No GoogleTest of the target system is installed: it is built from
        # the sources Debian's libgtest-dev ships.
        find_path(GAUGE_GOOGLETEST_SOURCE_DIR CMakeLists.txt PATH_SUFFIXES googletest PATHS /usr/src
                  NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED
                  DOC "The GoogleTest sources the cross build compiles")
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
        add_subdirectory(${GAUGE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    else()
        find_package(GTest CONFIG REQUIRED)
    endif()
endif()

if(NOT CMAKE_CROSSCOMPILING)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(GAUGE_ART_LIBS REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2 imagequant)
    add_library(third_party_art INTERFACE)
    target_link_libraries(third_party_art INTERFACE PkgConfig::GAUGE_ART_LIBS)
    add_library(third_party::art ALIAS third_party_art)

    # Only the benchmark needs pixman; without it the benchmark is left out.
    pkg_check_modules(GAUGE_PIXMAN QUIET IMPORTED_TARGET pixman-1)
    if(GAUGE_PIXMAN_FOUND)
        add_library(third_party_pixman INTERFACE)
        target_link_libraries(third_party_pixman INTERFACE PkgConfig::GAUGE_PIXMAN)
        add_library(third_party::pixman ALIAS third_party_pixman)
    endif()
endif()
