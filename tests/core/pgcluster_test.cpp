#include "support/childprocess.h"
#include "support/pgcluster.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace lumo::test;

// Run by the next test in a second copy of this program, which dies with the server up.
TEST(PgCluster, ChildStartsTheClusterAndDies)
{
    if (!inChildRun())
        return;
    PgCluster &cluster = PgCluster::instance();
    QFile f(childReportPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(qint64(cluster.serverPid())) + '\n' + QFile::encodeName(cluster.folder()));
    f.close();
    dieNow();
}

TEST(PgCluster, TheServerEndsWithTheProgramThatStartedIt)
{
    if (testEngine() != Engine::Postgres)
        GTEST_SKIP() << "runs with the PostgreSQL tests";
    const ChildRun child = runChild(QStringLiteral("PgCluster.ChildStartsTheClusterAndDies"));
    ASSERT_TRUE(child.ended);
    ASSERT_EQ(child.report.size(), 2);
    const long pid = child.report.front().toLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(processEnds(pid, 30000));
    // The folder stays behind after such a death; this test removes it.
    QDir(child.report.back()).removeRecursively();
}
