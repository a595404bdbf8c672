# Installing on Linux (`cmake --install`) and the Debian package (`scripts/package`, CPack).
# Included from the top-level CMakeLists.txt once the program and the simulator are defined.
#   bin/tolvek1s, bin/tolvek1s-scale-sim     the program and the scale simulator
#   share/applications/tolvek1s.desktop      the menu entry (Categories=Utility;)
#   share/icons/hicolor/*/apps/tolvek1s.*    the icon: SVG and PNGs from 16 to 256 pixels
#   share/man/man1/*.1.gz                    manual pages made from each program's --help
#   share/doc/tolvek1s/                      README, performance notes, copyright, changelog
# The version is the project's, the one `tolvek1s --version` prints.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(TOLVEK_GZIP gzip REQUIRED)

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(generated ${CMAKE_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tolvek1s)

# The icon theme's files, drawn from the program's one icon picture (src/icon/).
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_files ${generated}/icons/tolvek1s.svg)
foreach(size IN LISTS icon_sizes)
    list(APPEND icon_files ${generated}/icons/tolvek1s-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/src/icon/make_icons.py ${icon_files}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/icon/make_icons.py ${PROJECT_SOURCE_DIR}/src/icon/icon_picture.py
    COMMENT "Drawing the Linux icon" VERBATIM)

# Manual pages from the programs' own --help, so they list exactly the options the programs
# take; make_man_linux.py adds the hand-written sections after them.
function(tolvek_manual_page name summary program extra)
    add_custom_command(OUTPUT ${generated}/man/${name}.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/man
        COMMAND Python3::Interpreter ${packaging_dir}/make_man_linux.py ${generated}/man/${name}.1
            ${name} ${PROJECT_VERSION} ${summary} ${extra} $<TARGET_FILE:${program}> ${ARGN}
        COMMAND ${TOLVEK_GZIP} -9nf ${generated}/man/${name}.1
        DEPENDS ${program} ${packaging_dir}/make_man_linux.py ${extra}
        COMMENT "Writing the manual page of ${name}" VERBATIM)
endfunction()
tolvek_manual_page(tolvek1s "republish a weighing scale's reading as a text file" tolvek1s
    ${packaging_dir}/man_tolvek1s_linux.roff)
tolvek_manual_page(tolvek1s-scale-sim "simulate a weighing scale on a serial line" scale-sim
    ${packaging_dir}/man_scale_sim_linux.roff scale-sim)

# Debian keeps the changelog compressed, without a time stamp inside.
add_custom_command(OUTPUT ${generated}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging_dir}/changelog_linux ${generated}/changelog
    COMMAND ${TOLVEK_GZIP} -9nf ${generated}/changelog
    DEPENDS ${packaging_dir}/changelog_linux VERBATIM)

add_custom_target(tolvek_linux_install_files ALL DEPENDS ${icon_files}
    ${generated}/man/tolvek1s.1.gz ${generated}/man/tolvek1s-scale-sim.1.gz
    ${generated}/changelog.gz)

install(TARGETS tolvek1s RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulator keeps its short name in the build tree and gets the program's prefix when
# installed; install(PROGRAMS) does not strip, so a stripping install strips it here.
install(PROGRAMS $<TARGET_FILE:scale-sim> DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME tolvek1s-scale-sim)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tolvek1s-scale-sim\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")
install(FILES ${packaging_dir}/tolvek1s_linux.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME tolvek1s.desktop)
install(FILES ${generated}/icons/tolvek1s.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS icon_sizes)
    install(FILES ${generated}/icons/tolvek1s-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME tolvek1s.png)
endforeach()
install(FILES ${generated}/man/tolvek1s.1.gz ${generated}/man/tolvek1s-scale-sim.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/PERFORMANCE.md
    ${generated}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${packaging_dir}/copyright_linux DESTINATION ${doc_dir} RENAME copyright)
install(FILES ${packaging_dir}/lintian_overrides_linux
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tolvek1s)

# The Debian package: build/tolvek1s_<version>_<arch>.deb. dpkg-shlibdeps finds what the
# binaries link (Qt, the C++ runtime); libmosquitto1, which the program loads only for --mqtt,
# is named here (the functions it calls are all there from 1.6 on). desktop-file-utils and the
# icon theme update the menu and the icon cache through their own triggers, so the package has
# no scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvek1s)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT
    "Tolvek1s developers <maintainers@users.noreply.c-seed-7d57d1b1.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "republish a weighing scale's reading as a text file")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvek1s sits beside a weighing scale on a serial port and republishes the
scale's reading as a tiny text file, Peso.txt, which other programs (invoicing,
label printing, an ERP) read. Once a second it re-reads its port settings from
ConfigPorta.txt, takes what the scale sent, shows it in a small window and
saves the weight. It only listens to the scale. The scale simulator comes with
it as tolvek1s-scale-sim.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmosquitto1 (>= 1.6)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
