# The MQTT client library of --mqtt, Eclipse's libmosquitto, as the target Mosquitto::Client.
# Linux: Debian's libmosquitto-dev (scripts/setup installs it), found with pkg-config. The
# program loads Debian's libmosquitto.so.1 only when --mqtt asks for it
# (src/broker/mosquitto_library_posix.cpp), so it takes only the headers, Mosquitto::Headers;
# tests that subscribe through the library themselves link Mosquitto::Client.
# Windows: Debian ships no mingw build of it, so the static library is cross-built from Debian's
# own source package (2.0.11 with Debian's patches), fetched once per build folder from the
# package mirror by scripts/fetch-mosquitto-source; source and library stay in
# <build>/mosquitto/, never in the repository.
include_guard(GLOBAL)

if(NOT WIN32)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(TOLVEK_MOSQUITTO REQUIRED IMPORTED_TARGET GLOBAL libmosquitto)
    add_library(Mosquitto::Client ALIAS PkgConfig::TOLVEK_MOSQUITTO)
    add_library(tolvek_mosquitto_headers INTERFACE)
    target_include_directories(tolvek_mosquitto_headers INTERFACE
        $<TARGET_PROPERTY:PkgConfig::TOLVEK_MOSQUITTO,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_options(tolvek_mosquitto_headers INTERFACE
        $<TARGET_PROPERTY:PkgConfig::TOLVEK_MOSQUITTO,INTERFACE_COMPILE_OPTIONS>)
    add_library(Mosquitto::Headers ALIAS tolvek_mosquitto_headers)
    return()
endif()

include(ExternalProject)

set(TOLVEK_MOSQUITTO_ROOT ${CMAKE_BINARY_DIR}/mosquitto)
set(TOLVEK_MOSQUITTO_INCLUDE_DIR ${TOLVEK_MOSQUITTO_ROOT}/include)
set(TOLVEK_MOSQUITTO_LIBRARY ${TOLVEK_MOSQUITTO_ROOT}/build/lib/libmosquitto_static.a)

# Only the client library: no TLS (Debian has no mingw OpenSSL), no broker, tools, plugins,
# documentation, cJSON, SRV lookups or Unix sockets; threads from mingw's winpthreads, so that
# mosquitto_loop_start works. Each step's output goes to a log, shown only when it fails.
ExternalProject_Add(tolvek_mosquitto
    PREFIX ${TOLVEK_MOSQUITTO_ROOT}
    SOURCE_DIR ${TOLVEK_MOSQUITTO_ROOT}/source
    BINARY_DIR ${TOLVEK_MOSQUITTO_ROOT}/build
    DOWNLOAD_COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-mosquitto-source <SOURCE_DIR>
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release
        -DWITH_TLS=OFF -DWITH_CJSON=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF
        -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF -DWITH_LIB_CPP=OFF
        -DWITH_STATIC_LIBRARIES=ON -DWITH_SHARED_LIBRARIES=OFF -DWITH_THREADING=ON
        -DWITH_SRV=OFF -DWITH_UNIX_SOCKETS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target libmosquitto_static
    BUILD_BYPRODUCTS ${TOLVEK_MOSQUITTO_LIBRARY}
    # The headers go to a folder of their own, which exists from configure time on (an imported
    # target's include folder must).
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_directory <SOURCE_DIR>/include
        ${TOLVEK_MOSQUITTO_INCLUDE_DIR}
    LOG_DOWNLOAD ON
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_INSTALL ON
    LOG_OUTPUT_ON_FAILURE ON)

file(MAKE_DIRECTORY ${TOLVEK_MOSQUITTO_INCLUDE_DIR})
add_library(Mosquitto::Client STATIC IMPORTED GLOBAL)
set_target_properties(Mosquitto::Client PROPERTIES
    IMPORTED_LOCATION ${TOLVEK_MOSQUITTO_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TOLVEK_MOSQUITTO_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS LIBMOSQUITTO_STATIC
    # Winsock for the sockets, winpthreads for the network thread.
    INTERFACE_LINK_LIBRARIES "ws2_32;pthread")
# Whatever links the library is built after it (and after its headers are in place).
add_dependencies(Mosquitto::Client tolvek_mosquitto)
