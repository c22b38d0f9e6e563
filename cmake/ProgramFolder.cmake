# Lays out the program folder as an installation has it: the programs are built straight into it
# (see the program targets), this adds the data files, platform.ini and the schema files.
add_custom_target(programfolder ALL
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DPROGRAM_FOLDER=${VESK_PROGRAM_FOLDER}
          -DSHARED_DIR=${VESK_SHARED_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/LayoutProgramFolder.cmake
  COMMENT "Laying out the program folder ${VESK_PROGRAM_FOLDER}"
  VERBATIM)
