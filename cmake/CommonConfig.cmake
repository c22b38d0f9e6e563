# Settings every target of the project shares.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Each target's sources are compiled in batches of one translation unit each: most of a
# compilation is parsing the same Qt headers, so a batch costs little more than one of its files.
# A file that cannot share a batch (it defines what another file of its folder defines too) is
# mended, or marked with SKIP_UNITY_BUILD_INCLUSION where it must stay on its own.
option(VESK_UNITY "Compile the sources of a target in batches" ON)
set(CMAKE_UNITY_BUILD ${VESK_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16 CACHE STRING "Source files per batch")

# Fast to build on two cores, still quick enough for the benchmarks.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Dev CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_FLAGS_DEV "-O1" CACHE STRING "")
set(CMAKE_C_FLAGS_DEV "-O1" CACHE STRING "")

# lld links the programs and test programs in a fraction of the time of the default linker; on
# one thread each, since the build runs the links side by side (its own threads cost more than
# they save here).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VESK_HAVE_LLD)
if(VESK_HAVE_LLD)
  add_link_options(-fuse-ld=lld -Wl,--threads=1)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The targets share precompiled headers; ccache takes such compilations only with these
  # sloppiness settings (without them every compilation is a miss). Paths below the source
  # folder count relative to it, so that a checkout in another folder (CI's clone) finds what
  # this one compiled (for the batched sources only when both lie in the same folder: a batch
  # names its files by their full paths). Depend mode takes the headers from the compiler's own
  # dependency list instead of running the preprocessor once more for every compilation, and the
  # inode cache keeps the hashes of the headers (the precompiled ones are hundreds of megabytes)
  # instead of reading them again each time.
  set(launcher env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_DEPEND=true CCACHE_INODECACHE=true
      "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

option(VESK_WERROR "Treat compiler warnings as errors" ON)

add_library(vesk_common INTERFACE)
# __FILE__ (in the test macros) names the source relative to the source folder, as the compiler
# cache's base folder does for the command lines.
target_compile_options(vesk_common INTERFACE -pipe -Wall -Wextra $<$<BOOL:${VESK_WERROR}>:-Werror>
  "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
target_compile_definitions(vesk_common INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_DEPRECATED_WARNINGS
  QT_USE_QSTRINGBUILDER)
# The allocator's settings of the suite, compiled into every target that builds on vesk_common.
target_sources(vesk_common INTERFACE ${CMAKE_SOURCE_DIR}/platform/core/keepfreedmemory.cpp)

# Precompiled Qt headers, built once and shared by every target of one kind.
# kind "core" (QtCore only) or "widgets" (QtCore, QtGui, QtWidgets); the target links what its
# header needs. Always use the keyword form of target_link_libraries on these targets.
function(vesk_use_pch target kind)
  # The moc output of a target's headers is included by their sources (#include "moc_x.cpp"),
  # so its mocs_compilation.cpp is empty: without the header it compiles in no time.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(kind STREQUAL "widgets")
    target_link_libraries(${target} PUBLIC Qt5::Core Qt5::Gui Qt5::Widgets)
    target_precompile_headers(${target} REUSE_FROM vesk_pch_widgets)
  else()
    target_link_libraries(${target} PUBLIC Qt5::Core)
    target_precompile_headers(${target} REUSE_FROM vesk_pch_core)
  endif()
endfunction()

# Moc only rescans when one of its known inputs changes; a file added to a globbed folder is not
# one of them. When the glob result differs from the last configure, moc's stamp is removed so it
# runs again.
function(vesk_autogen_tracks_sources target sources)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" content "${sources}")
  set(old_content "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old_content)
  endif()
  if(NOT old_content STREQUAL "${content}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${list_file} "${content}\n")
  endif()
endfunction()

# moc through cmake/moc-wrapper.sh.in (see there); vesk_moc_wrapper() points every target of the
# project at it, once all targets exist.
function(vesk_moc_wrapper)
  get_target_property(moc Qt5::moc IMPORTED_LOCATION)
  set(skipped "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND skipped "|\"-I${dir}\"")
  endforeach()
  if(NOT moc OR skipped STREQUAL "")
    return()
  endif()
  string(SUBSTRING "${skipped}" 1 -1 VESK_MOC_SKIPPED)
  set(VESK_MOC "${moc}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-wrapper.sh.in ${CMAKE_BINARY_DIR}/moc-wrapper/moc @ONLY)
  file(COPY ${CMAKE_BINARY_DIR}/moc-wrapper/moc DESTINATION ${CMAKE_BINARY_DIR}/moc-wrapper/bin
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  vesk_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    if(automoc)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc-wrapper/bin/moc)
    endif()
  endforeach()
endfunction()

# vesk_targets_below(<dir> <out-var>): the targets of a folder and its sub-folders.
function(vesk_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vesk_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vesk_glob_library(<name> <core|widgets> [LIBS <libraries> ...])
# One static library from every .cpp/.h/.qrc file of the current folder (not its sub-folders).
# New files are picked up at the next build without editing this folder's CMakeLists.txt.
function(vesk_glob_library name kind)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${sources})
  vesk_autogen_tracks_sources(${name} "${sources}")
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC vesk_common ${L_LIBS})
  vesk_use_pch(${name} ${kind})
endfunction()

# vesk_program(<target> [<sub-folder>]): the program is built straight into the program folder.
function(vesk_program target)
  set(folder ${VESK_PROGRAM_FOLDER})
  if(ARGC GREATER 1)
    set(folder ${VESK_PROGRAM_FOLDER}/${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
  target_link_libraries(${target} PRIVATE vesk_common)
endfunction()
