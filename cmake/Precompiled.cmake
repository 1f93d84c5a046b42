# Precompiled headers for CI's clean builds (-DBK_PCH=ON): most of a file's compile time is
# spent parsing the standard library, Qt and GoogleTest. Every target reuses one of two
# precompiled sets; ccache cannot cache such builds, so day-to-day builds leave it off.

function(bk_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    bk_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(bk_precompile_everything)
  set(common <algorithm> <cmath> <functional> <map> <memory> <optional> <string> <vector>
      <QString> <QObject> <QRectF> <QImage> <QPainter> <QPainterPath> <QWidget>)
  file(WRITE ${PROJECT_BINARY_DIR}/pch/empty.cpp "")
  add_library(bk_pch STATIC ${PROJECT_BINARY_DIR}/pch/empty.cpp)
  target_link_libraries(bk_pch PRIVATE Qt6::Widgets)
  target_precompile_headers(bk_pch PRIVATE ${common})
  add_library(bk_test_pch STATIC ${PROJECT_BINARY_DIR}/pch/empty.cpp)
  target_link_libraries(bk_test_pch PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
  target_precompile_headers(bk_test_pch PRIVATE ${common} <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_options(bk_test_pch PRIVATE ${BK_TEST_OPTIMIZE})  # as the tests it serves

  bk_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "STATIC_LIBRARY|EXECUTABLE" OR t MATCHES "^bk_(test_)?pch$")
      continue()
    endif()
    # A precompiled header is only taken where Qt's own definitions match the ones it was
    # made with, so every target sees the same Qt modules.
    target_link_libraries(${t} PRIVATE Qt6::Widgets)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs MATCHES "GTest::")
      target_precompile_headers(${t} REUSE_FROM bk_test_pch)
    else()
      target_precompile_headers(${t} REUSE_FROM bk_pch)
    endif()
  endforeach()
endfunction()
