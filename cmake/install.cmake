# The installed layout: the programs in bin/, the help file in
# share/deskwatch/ (where the programs look when the data directory has
# none), the terminal set-up files in share/deskwatch/terminals/ (named by
# the tracking program's start-up notice), the manual pages gzip-compressed in share/man/, and the copyright
# and changelog in share/doc/deskwatch/.
include(GNUInstallDirs)

install(TARGETS deskmain deskprnt deskmove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/help/DESK.HLP DESTINATION ${CMAKE_INSTALL_DATADIR}/deskwatch)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/terminals/ DESTINATION ${CMAKE_INSTALL_DATADIR}/deskwatch/terminals
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# gzip -n keeps the compressed files free of names and times, so two builds
# of the same sources give the same bytes.
set(desk_compressed_docs)
function(desk_compress source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(desk_compressed_docs ${desk_compressed_docs} ${output} PARENT_SCOPE)
endfunction()

set(desk_doc_dir ${CMAKE_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${desk_doc_dir})
foreach(page deskmain.1 deskprnt.1 deskmove.1 deskwatch.5)
  desk_compress(${CMAKE_SOURCE_DIR}/docs/${page} ${desk_doc_dir}/${page}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${desk_doc_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
desk_compress(${CMAKE_SOURCE_DIR}/docs/changelog ${desk_doc_dir}/changelog.gz)
add_custom_target(desk_docs ALL DEPENDS ${desk_compressed_docs})

install(FILES ${CMAKE_SOURCE_DIR}/docs/copyright ${desk_doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/deskwatch)
