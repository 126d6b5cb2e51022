// Test entry point: a QApplication when the tests link QtWidgets, else a QCoreApplication.
#include "pgcluster.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef LUMO_TEST_GUI
#include <QApplication>
using App = QApplication;
#else
using App = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
#ifdef LUMO_TEST_GUI
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // as the program does, for its browser
#endif
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The PostgreSQL cluster, when a test started one, stops with the tests.
    struct StopCluster : ::testing::Environment {
        void TearDown() override { lumo::test::PgCluster::shutdown(); }
    };
    ::testing::AddGlobalTestEnvironment(new StopCluster);
    return RUN_ALL_TESTS();
}
