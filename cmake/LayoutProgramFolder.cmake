# Script mode: copies data/programfolder/ and the schema files into the program folder.
# Files the user may have changed there (vesk.ini, the databases) are only copied when missing.
file(MAKE_DIRECTORY ${PROGRAM_FOLDER})
file(MAKE_DIRECTORY ${PROGRAM_FOLDER}/vesk_transfer)

set(data_root ${SOURCE_DIR}/data/programfolder)
file(GLOB_RECURSE data_files RELATIVE ${data_root} ${data_root}/*)
foreach(rel IN LISTS data_files)
  set(target ${PROGRAM_FOLDER}/${rel})
  get_filename_component(dir ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  if(rel MATCHES "^(vesk\\.ini|pwd|db_con|.*\\.db)$" AND EXISTS ${target})
    continue()
  endif()
  file(COPY_FILE ${data_root}/${rel} ${target} ONLY_IF_DIFFERENT)
endforeach()

if(EXISTS ${SHARED_DIR}/xsd)
  file(GLOB xsd_files ${SHARED_DIR}/xsd/*.xsd)
  file(MAKE_DIRECTORY ${PROGRAM_FOLDER}/xsd_files)
  foreach(f IN LISTS xsd_files)
    get_filename_component(n ${f} NAME)
    file(COPY_FILE ${f} ${PROGRAM_FOLDER}/xsd_files/${n} ONLY_IF_DIFFERENT)
  endforeach()
  # The practice program reads the release 4.0 schemas from the program folder itself.
  foreach(n MDInvoiceRequest_400.xsd InvoiceReminderRequest_400.xsd)
    if(EXISTS ${SHARED_DIR}/xsd/${n})
      file(COPY_FILE ${SHARED_DIR}/xsd/${n} ${PROGRAM_FOLDER}/${n} ONLY_IF_DIFFERENT)
    endif()
  endforeach()
endif()

# The German hyphenation patterns (Debian's hyphen-de, ISO 8859-1) beside the transfer program.
if(EXISTS /usr/share/hyphen/hyph_de_DE.dic)
  file(COPY_FILE /usr/share/hyphen/hyph_de_DE.dic ${PROGRAM_FOLDER}/vesk_transfer/hyph_de_DE.dic
       ONLY_IF_DIFFERENT)
endif()

# The transfer program copies its schema files from medidata440/xsd_files (two levels above its
# created folder) into the folders of created and sent XML files.
if(EXISTS ${SHARED_DIR}/xsd)
  file(GLOB xsd_files ${SHARED_DIR}/xsd/*.xsd)
  file(MAKE_DIRECTORY ${PROGRAM_FOLDER}/medidata440/xsd_files)
  foreach(f IN LISTS xsd_files)
    get_filename_component(n ${f} NAME)
    file(COPY_FILE ${f} ${PROGRAM_FOLDER}/medidata440/xsd_files/${n} ONLY_IF_DIFFERENT)
  endforeach()
endif()
