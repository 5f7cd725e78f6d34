# Faster cold builds: precompiled headers and unity batches, both switchable off for
# debugging. scripts/check-standalone.sh builds with both off, so that every file keeps
# including what it uses.
option(WORDLARK_PCH "Precompile the Qt, QCoro and JSON headers, once per kind of target" ON)
option(WORDLARK_UNITY_BUILD "Compile the libraries and programs in unity batches" ON)

if(WORDLARK_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

set(wordlark_pch_core
  <algorithm> <chrono> <functional> <map> <memory> <optional> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer>
  <QRegularExpression> <QString> <QStringList> <QTimer> <QUrl>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)
set(wordlark_pch_widgets ${wordlark_pch_core}
  <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPainterPath> <QPushButton>
  <QVBoxLayout> <QVariantAnimation> <QWidget>)
set(wordlark_pch_tests ${wordlark_pch_widgets} <QSignalSpy> <QTest>)
# Tests read better with plain string literals; QtTest's per-folder build directory macro
# would make the tests' header differ in every folder (and QFINDTESTDATA is not used).
# Test code itself needs no speed: unoptimised, it compiles in about half the time of -O2.
set(wordlark_test_compile_options -UQT_NO_CAST_FROM_ASCII -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR -O0)

# A precompiled header is only valid for targets compiled with the same flags and the same
# Qt module macros, so each kind gets a small carrier library whose header the targets of
# that kind reuse.
function(wordlark_pch_carrier kind)
  set(carrier wordlark_pch_${kind})
  file(WRITE ${CMAKE_BINARY_DIR}/pch/${kind}.cpp "// Carries the ${kind} precompiled header.\n")
  add_library(${carrier} STATIC ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  target_link_libraries(${carrier} PRIVATE ${ARGN})
  target_precompile_headers(${carrier} PRIVATE ${wordlark_pch_${kind}})
  set_target_properties(${carrier} PROPERTIES AUTOMOC OFF)
endfunction()

if(WORDLARK_PCH)
  wordlark_pch_carrier(core Qt6::Core Qt6::Concurrent QCoro6::Core nlohmann_json::nlohmann_json)
  wordlark_pch_carrier(widgets Qt6::Widgets Qt6::PrintSupport Qt6::Network Qt6::WebSockets Qt6::Concurrent
                       QCoro6::Core nlohmann_json::nlohmann_json)
  wordlark_pch_carrier(tests Qt6::Widgets Qt6::PrintSupport Qt6::Network Qt6::WebSockets Qt6::Concurrent
                       Qt6::Test QCoro6::Core nlohmann_json::nlohmann_json)
  target_compile_options(wordlark_pch_tests PRIVATE ${wordlark_test_compile_options})
endif()

# Gives TARGET the precompiled header of KIND (core, widgets or tests) and unity batches.
function(wordlark_precompile target kind)
  if(WORDLARK_PCH)
    target_precompile_headers(${target} REUSE_FROM wordlark_pch_${kind})
    # Every file includes its own moc output, so the file AUTOMOC gathers the rest into is
    # nearly always empty: loading the precompiled header would cost more than compiling it.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(WORDLARK_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    # Coroutine frames of one batch's file may hold another file's anonymous types.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
