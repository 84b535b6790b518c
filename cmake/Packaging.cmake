# The packages that CPack makes (cpack in a build directory, as scripts/package.sh runs it): on
# Linux a Debian package of the finder program and one of the component for developers; in the
# Windows build a zip of finder.exe and its readme.

# A package holds programs and libraries only, which scripts/package.sh builds: CPack need not
# build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_PACKAGE_NAME kvnfind)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL finder)
  # Unpacked, the files stand in a folder of the zip's name.
  set(CPACK_PACKAGE_FILE_NAME korvane-file-finder-${PROJECT_VERSION}-win32)
  set(CPACK_ARCHIVE_FINDER_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL finder development)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvane File Finder developers <finder@korvane.invalid>")
  set(CPACK_DEBIAN_FINDER_PACKAGE_NAME korvane-file-finder)
  set(CPACK_DEBIAN_FINDER_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_FINDER_DESCRIPTION
      "desktop file finder by name and content\nA window that finds files by name and by the text they contain, on the drives\nand in the directories that the user names.")
  # The Qt 6 libraries come from what the program links; the window's face is fonts-wine's.
  set(CPACK_DEBIAN_FINDER_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FINDER_PACKAGE_DEPENDS fonts-wine)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkvnfind-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "file search component TKvnFind, for developers\nThe search component and its host layer as static libraries, with their\nheaders and a CMake package: find_package(KvnFind) and link KvnFind::search.")
endif()

include(CPack)
