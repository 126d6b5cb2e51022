#pragma once

// The gateway side of the sending figures: one gateway-sim for the whole benchmark program, and
// the baseline of every sending figure, the same request bytes that HttpClient sends posted by
// curl, one process a request.

#include "benchmain.h"
#include "messaging/pieces.h"
#include "support/gatewaysim.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace lumo::bench {

// Started on first use, with credit enough for every run and no journal; stopped by the
// program's main before Qt goes.
struct BenchSim {
    static test::GatewaySim::Options options()
    {
        test::GatewaySim::Options o;
        o.credit = 1'000'000'000'000LL;
        o.journal = false;
        return o;
    }
    test::GatewaySim sim{options()};
    bool up = sim.start();
};

inline BenchSim &sim()
{
    return shared<BenchSim>();
}

class CurlPosts {
public:
    bool available() const { return !m_curl.isEmpty(); }

    // A request made of `pieces`, encoded as HttpClient encodes it.
    void add(const Pieces &pieces, const QString &url)
    {
        const auto c = test::GatewaySim::captureRequest(pieces);
        addBody(c.body, c.contentType, url);
    }
    void addBody(const QByteArray &body, const QByteArray &contentType, const QString &url)
    {
        const QString file = m_dir.filePath(QStringLiteral("body%1.bin").arg(m_calls.size()));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(body);
        m_bytes += body.size();
        m_calls.append({QStringLiteral("-s"), QStringLiteral("-H"),
                        QStringLiteral("Content-Type: ") + QString::fromLatin1(contentType), QStringLiteral("-H"),
                        QStringLiteral("Expect:"), QStringLiteral("--data-binary"), u'@' + file, url});
    }

    // Posts every request in order; returns the last answer.
    QString postAll() const
    {
        QString last;
        for (const QStringList &args : m_calls) {
            QProcess p;
            p.start(m_curl, args);
            p.waitForFinished(120000);
            last = QString::fromUtf8(p.readAllStandardOutput());
        }
        return last;
    }

    int count() const { return int(m_calls.size()); }
    qsizetype bytes() const { return m_bytes; }

private:
    QString m_curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QTemporaryDir m_dir;
    QList<QStringList> m_calls;
    qsizetype m_bytes = 0;
};

} // namespace lumo::bench
