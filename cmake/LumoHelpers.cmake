# Build time. Most of a file's compile time here is spent parsing the Qt (and GoogleTest)
# headers, so each group of targets parses them once into a precompiled header that its files
# reuse; the tests' own code is compiled without optimisation (the code under test keeps it).
option(LUMO_PCH "Precompile the Qt and GoogleTest headers" ON)
set(LUMO_PCH_CORE <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QList>
                  <QtCore/QHash> <QtCore/QDateTime> <functional> <memory> <optional> <vector>)
set(LUMO_PCH_WIDGETS <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QPushButton> <QtWidgets/QLabel>
                     <QtWidgets/QLineEdit> <QtWidgets/QBoxLayout> <QtWidgets/QTableView> <QtWidgets/QApplication>)
set(LUMO_PCH_GTEST <gtest/gtest.h>)

# lumo_precompile(TARGET HEADERS...) gives TARGET its own precompiled header;
# lumo_precompile(TARGET REUSE OTHER) makes it use OTHER's (same compile options needed).
function(lumo_precompile target)
  if(NOT LUMO_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "REUSE")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Test code: no optimisation, and the precompiled header of the test entry point.
function(lumo_test_code target gui)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-O0>)
  if(gui)
    lumo_precompile(${target} REUSE lumo_testmain_gui)
  else()
    lumo_precompile(${target} REUSE lumo_testmain)
  endif()
endfunction()

if(WIN32)
  set(LUMO_TEST_POSTGRES_DEFAULT OFF)
else()
  set(LUMO_TEST_POSTGRES_DEFAULT ON)
endif()
option(LUMO_TEST_POSTGRES "Run the database tests on PostgreSQL too (a cluster the tests start)"
       ${LUMO_TEST_POSTGRES_DEFAULT})

# lumo_add_test(NAME [GUI] [ONE_PROCESS] [DESKTOP] SOURCES ... LIBS ... [TIMEOUT s] [POSTGRES gtest-filter])
# One GoogleTest executable; every test case becomes a CTest test that runs offscreen. POSTGRES
# adds one more CTest test, NAME_postgres, that runs the filtered cases again on PostgreSQL
# (tests/support/pgcluster.h). ONE_PROCESS: the whole executable is one CTest test (for a costly
# start-up, e.g. a browser engine). DESKTOP: the whole executable is one CTest test run on an X
# server of its own with a window manager (tests/support/on_desktop.sh), for behaviour that needs
# the focus to really move between windows; it needs GUI.
function(lumo_add_test name)
  cmake_parse_arguments(ARG "GUI;ONE_PROCESS;DESKTOP" "TIMEOUT;POSTGRES" "SOURCES;LIBS" ${ARGN})
  if(ARG_GUI)
    set(main lumo_testmain_gui)
  else()
    set(main lumo_testmain)
  endif()
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:${main}>)
  target_link_libraries(${name} PRIVATE lumo_options lumo_testsupport GTest::gtest GTest::gmock ${ARG_LIBS})
  if(ARG_GUI)
    target_compile_definitions(${name} PRIVATE LUMO_TEST_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  lumo_test_code(${name} "${ARG_GUI}")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_DESKTOP)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/on_desktop.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=xcb")
    return()
  endif()
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
  if(ARG_POSTGRES AND LUMO_TEST_POSTGRES)
    add_test(NAME ${name}_postgres COMMAND ${name} --gtest_filter=${ARG_POSTGRES})
    set_tests_properties(${name}_postgres PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMO_TEST_ENGINE=postgres")
  endif()
endfunction()
