#pragma once

#include <QString>
#include <QStringList>

namespace lumo::test {

// One run of a command-line program with its home, configuration and data folders inside
// `isolatedHome`, so it never reads or writes the user's settings.
struct ProcessResult {
    int code = -1; // -1 when it did not end normally
    QString out, err;
    QStringList outLines() const;
};
// The personal values every command-line test starts from in `isolatedHome` (the program's
// fixture's own): sendings go without the cost question unless a test writes the setting itself.
void presetIsolatedSettings(const QString &isolatedHome);
// Runs with `presetIsolatedSettings` done once for the home.
ProcessResult runIsolated(const QString &program, const QStringList &args, const QString &isolatedHome,
                          const QByteArray &input = {});

} // namespace lumo::test
