#pragma once

#include "simprocess.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// gateway-sim for the sending figures: one for the whole program, started on first use, with
// credit enough for every run and no journal.
struct BenchSim {
    static lumo::test::GatewaySim::Options options()
    {
        lumo::test::GatewaySim::Options o;
        o.credit = 1'000'000'000'000LL;
        o.journal = false;
        return o;
    }
    lumo::test::GatewaySim sim{options()};
    bool up = sim.start();
};

inline BenchSim &sim()
{
    static BenchSim s;
    return s;
}

// The curl baseline of the sending figures: request bodies captured from the program's own HTTP
// client, each posted to the same address by its own curl process.
class CurlPosts {
public:
    explicit CurlPosts(QString url) : m_url(std::move(url)), m_curl(QStandardPaths::findExecutable(QStringLiteral("curl"))) {}

    bool available() const { return !m_curl.isEmpty(); }
    void add(const lumo::test::GatewaySim::Captured &c)
    {
        const QString bodyFile = m_dir.filePath(QStringLiteral("body%1.bin").arg(m_calls.size()));
        QFile f(bodyFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(c.body);
        m_bytes += c.body.size();
        m_calls.append({QStringLiteral("-s"), QStringLiteral("-H"),
                        QStringLiteral("Content-Type: ") + QString::fromLatin1(c.contentType), QStringLiteral("-H"),
                        QStringLiteral("Expect:"), QStringLiteral("--data-binary"), QLatin1Char('@') + bodyFile, m_url});
    }
    // Posts every body once; the last answer.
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
    QString m_url;
    QString m_curl;
    QTemporaryDir m_dir;
    QList<QStringList> m_calls;
    qsizetype m_bytes = 0;
};
