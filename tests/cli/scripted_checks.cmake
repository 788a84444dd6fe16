# Checks of the build, install and packaging, run by CTest as scripts. They
# build or package a whole tree, so they run once, in the unsanitized build.
if(NOT DESK_SANITIZE)
  set(desk_checks ${CMAKE_SOURCE_DIR}/tests/cli)
  # The trial build compiles through the same launcher as this tree, else ccache when there is one.
  set(desk_launcher ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(NOT desk_launcher)
    find_program(DESK_CCACHE ccache)
    if(DESK_CCACHE)
      set(desk_launcher ${DESK_CCACHE})
    endif()
  endif()

  add_test(NAME product_build_without_test_libraries
           COMMAND sh ${desk_checks}/check_product_build.sh ${CMAKE_SOURCE_DIR} ${CMAKE_GENERATOR}
                   ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${desk_launcher})
  # Alone, so that its compiling cannot slow the timed terminal tests beside it.
  set_tests_properties(product_build_without_test_libraries PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)

  add_test(NAME install_layout COMMAND sh ${desk_checks}/check_install.sh ${CMAKE_BINARY_DIR})
  add_test(NAME debian_package COMMAND sh ${desk_checks}/check_deb.sh ${CMAKE_BINARY_DIR})
  add_test(NAME man_pages_lint COMMAND sh ${desk_checks}/check_man_pages.sh ${CMAKE_SOURCE_DIR}/docs)
  set_tests_properties(install_layout debian_package man_pages_lint PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # Packaging installs the tree, which must not run while another check does.
  set_tests_properties(install_layout debian_package PROPERTIES RESOURCE_LOCK desk_install_tree)
endif()
