# Installs the engine and the host layer as a CMake package, so that another program can
#   find_package(KvnFind) and link KvnFind::search.
include(CMakePackageConfigHelpers)

install(TARGETS rtl search EXPORT KvnFindTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT KvnFindTargets NAMESPACE KvnFind::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KvnFind)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KvnFindConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/KvnFindConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KvnFind)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KvnFindConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KvnFindConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/KvnFindConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/KvnFind)
