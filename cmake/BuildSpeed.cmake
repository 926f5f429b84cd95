# What lets a fresh two-core machine build the four trees of `bash setup.sh test` in minutes.

# No library or test program generates a header that another one's moc step reads, so a target's
# files compile while the libraries it links are still being built, which keeps both cores busy.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# lld links the test programs several times faster than the default linker; it is used where it is
# installed (setup.sh installs it).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMARU_LINKS_WITH_LLD)
if(VELMARU_LINKS_WITH_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# ccache caches a file that uses a precompiled header only with these; the launcher given on the
# command line is kept.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Each library and test program compiles its files in batches: a batch parses the Qt and GoogleTest
# headers and instantiates their templates once. Helpers in anonymous namespaces therefore need
# names of their own within a folder. -DVELMARU_UNITY_BUILD=OFF compiles file by file.
option(VELMARU_UNITY_BUILD "Compile the libraries and test programs in batches of files" ON)
set(VELMARU_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build")

# The standard and Qt headers that most files of every library include; precompiled once per target
# (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns them off).
set(velmaru_common_headers
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <memory> <mutex>
  <optional> <string> <thread> <utility> <vector>
  <QByteArray> <QDir> <QFile> <QList> <QObject> <QString> <QStringList>)

# What most files of the window layer and of the tests include besides.
set(velmaru_widget_headers
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit>
  <QMessageBox> <QPushButton> <QSlider> <QToolButton> <QVBoxLayout> <QWidget>)
set(velmaru_test_headers <gtest/gtest.h> <QCoreApplication> <QTemporaryDir> <QProcess>)

# velmaru_build_fast(<target> [<header>...]): batches and the precompiled common headers, with the
# target's own heavy headers added.
function(velmaru_build_fast target)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ${VELMARU_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${VELMARU_UNITY_BATCH_SIZE})
  if(VELMARU_UNITY_BUILD)
    # In a batch every source file is an included one, so GCC takes a class of a source file that
    # uses that file's anonymous namespace (a test fixture, a pimpl) for one of a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  target_precompile_headers(${target} PRIVATE ${velmaru_common_headers} ${ARGN})
endfunction()
