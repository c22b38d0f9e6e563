# Outside libraries. Several ship no pkg-config or CMake files and are found by name.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Xml XmlPatterns Sql
             PrintSupport Test Script Svg Concurrent)
# Qt's test module puts the absolute build folder into every test's compile line; no test looks
# for data through it, and without it checkouts in other folders share the compiler cache.
get_target_property(_vesk_test_defs Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _vesk_test_defs EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_vesk_test_defs}")
find_package(PkgConfig REQUIRED)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(POPPLER_QT5 REQUIRED IMPORTED_TARGET poppler-qt5)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB_PC REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# libcrypto: the Ed25519 signature check of the program update package, and AES-CBC of the
# encrypted containers at the speed of the processor's AES instructions, and the keys of encrypted PDFs.
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)

find_library(HPDF_LIBRARY NAMES hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR NAMES hpdf.h REQUIRED)
add_library(vesk_hpdf INTERFACE)
target_link_libraries(vesk_hpdf INTERFACE ${HPDF_LIBRARY})
target_include_directories(vesk_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})

find_library(FBCLIENT_LIBRARY NAMES fbclient REQUIRED)
find_path(FBCLIENT_INCLUDE_DIR NAMES ibase.h PATH_SUFFIXES firebird REQUIRED)
add_library(vesk_fbclient INTERFACE)
target_link_libraries(vesk_fbclient INTERFACE ${FBCLIENT_LIBRARY})
target_include_directories(vesk_fbclient SYSTEM INTERFACE ${FBCLIENT_INCLUDE_DIR})

find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt5 REQUIRED)
add_library(vesk_qscintilla INTERFACE)
target_link_libraries(vesk_qscintilla INTERFACE ${QSCINTILLA_LIBRARY} Qt5::Widgets Qt5::PrintSupport)

find_library(HYPHEN_LIBRARY NAMES hyphen REQUIRED)
add_library(vesk_hyphen INTERFACE)
target_link_libraries(vesk_hyphen INTERFACE ${HYPHEN_LIBRARY})

find_program(XMLLINT_PROGRAM xmllint)
find_program(SQLITE3_PROGRAM sqlite3)
find_program(FONTFORGE_PROGRAM fontforge)

# Precompiled headers (see vesk_use_pch).
file(WRITE ${CMAKE_BINARY_DIR}/pch/pch_dummy.cpp "")
add_library(vesk_pch_core STATIC ${CMAKE_BINARY_DIR}/pch/pch_dummy.cpp)
target_link_libraries(vesk_pch_core PUBLIC vesk_common Qt5::Core)
target_precompile_headers(vesk_pch_core PRIVATE <QtCore>)
add_library(vesk_pch_widgets STATIC ${CMAKE_BINARY_DIR}/pch/pch_dummy.cpp)
target_link_libraries(vesk_pch_widgets PUBLIC vesk_common Qt5::Core Qt5::Gui Qt5::Widgets)
target_precompile_headers(vesk_pch_widgets PRIVATE <QtCore> <QtGui/QtGui> <QtWidgets>)
