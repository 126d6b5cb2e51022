# Installation layout and the Debian package. The package is made by CPack from a tree that is
# already built (scripts/package.sh, tests/packaging), so installing never builds the tests and
# benchmarks first: the install step takes the programs as they are.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(LUMO_APP_ID tr.com.lumoyazilim.lumosms)
set(LUMO_PACKAGE_MAINTAINER "Lumo Yazılım <destek@lumoyazilim.com.tr>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")

if(UNIX AND NOT APPLE)
  set(pkg ${PROJECT_SOURCE_DIR}/packaging)
  install(FILES ${pkg}/${LUMO_APP_ID}.desktop DESTINATION share/applications)
  install(FILES ${pkg}/${LUMO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${pkg}/icons/lumosms.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(DIRECTORY ${pkg}/icons/hicolor/ DESTINATION share/icons/hicolor FILES_MATCHING PATTERN "*.png")
  install(FILES ${pkg}/copyright DESTINATION share/doc/lumosms)
  # Debian wants the changelog and the manual pages compressed at the highest level and without
  # a time stamp.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
  foreach(f changelog man/lumosms.1 man/lumosms-cli.1 man/gateway-sim.1)
    get_filename_component(name ${f} NAME)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pkg}/${f})
    execute_process(COMMAND gzip -9 -n -c ${pkg}/${f} OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/${name}.gz
                    RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${pkg}/${f}")
    endif()
    if(name STREQUAL "changelog")
      install(FILES ${PROJECT_BINARY_DIR}/packaging/${name}.gz DESTINATION share/doc/lumosms)
    else()
      install(FILES ${PROJECT_BINARY_DIR}/packaging/${name}.gz DESTINATION share/man/man1)
    endif()
  endforeach()
endif()

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR ZIP)
endif()
set(CPACK_PACKAGE_NAME lumosms)
set(CPACK_PACKAGE_VENDOR "Lumo Yazılım")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulk and personal SMS for schools (Turkish)")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumo SMS sends text messages to parents, staff and other contacts of a Turkish\n\
school through an HTTP SMS gateway: one message or a message personalised per\n\
recipient, now or at a chosen time, daily absence notices from e-Okul reports,\n\
spreadsheet messages, a sent log, delivery reports and the account's credit.\n\
.\n\
The package holds the program (lumosms), its command-line companion\n\
(lumosms-cli) and the gateway simulator used for trying it out (gateway-sim).")
set(CPACK_PACKAGE_CONTACT "${LUMO_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Linked libraries come from dpkg-shlibdeps; Qt loads the SQLite driver, the window system plugins
# and its Turkish texts (qt6-translations-l10n) at run time, and the e-Okul window's browser runs its
# pages in QtWebEngineProcess, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, libqt6webenginecore6-bin, qt6-translations-l10n")
# A shared PostgreSQL server instead of the local database file.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
