#pragma once

#include "simtools.h"
#include "support/qtprint.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace lumo::test {

inline const QString User = QStringLiteral("okul");
inline const QString Password = QStringLiteral("gizli+1"); // "+" must survive form and query encoding

// One simulator per test, started with `simArgs()`.
class SimTest : public ::testing::Test {
protected:
    virtual QStringList simArgs() const { return {QStringLiteral("--user"), User, QStringLiteral("--password"), Password}; }
    void SetUp() override
    {
        sim = std::make_unique<GatewaySim>(simArguments(simArgs()));
        ASSERT_TRUE(sim->start()) << sim->error().toStdString();
    }
    void TearDown() override { sim.reset(); }

    // Posts a plain send and returns the answer text.
    QString sendPlain(const QString &msjj, const QString &to, const Fields &overrides = {})
    {
        return sim->post(QStringLiteral("/zzz_get60.php"), plainSend(msjj, to, overrides)).text();
    }

    std::unique_ptr<GatewaySim> sim;
};

} // namespace lumo::test
