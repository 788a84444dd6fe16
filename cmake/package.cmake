# The Debian package (make deb): the installed layout under /usr, its
# library dependencies worked out from the programs themselves.
set(DESK_PACKAGE_MAINTAINER "Deskwatch maintainers <deskwatch@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME deskwatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Deskwatch")
set(CPACK_PACKAGE_CONTACT ${DESK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multi-user support-desk tracker for text terminals")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DESK_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# CPack puts the summary in front as the synopsis and indents these lines;
# an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Deskwatch records the problems reported to a support desk as assignments
(date, network, document number, priority, customer, trouble code,
problem, solution, time taken and a free-text explanation), together with
the clients and the trouble codes. Several people work on the same data
at once; a record changed meanwhile at another station is detected when
it is saved.

deskmain is the keyboard-driven tracking program; deskprnt prints five
reports to a printer, a file or an on-screen viewer, and also runs them,
or exports the data as CSV, from scripts and cron without a terminal.")

include(CPack)
