// lumosms-cli: the command-line companion of Lumo SMS, on the same program folder and rules as
// the windows.
#include "cli.h"
#include "core/settings.h"
#include "core/startup.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    lumo::startup::settleLocalTimeZone();
    QCoreApplication app(argc, argv);
    // The same names as the program: without --home both use the same per-user program folder.
    QCoreApplication::setOrganizationName(lumo::DegerDeposu::MakerName);
    QCoreApplication::setApplicationName(lumo::DegerDeposu::ProgramName);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = lumo::cli::run(args, out, err, QCoreApplication::applicationDirPath());
    out.flush();
    err.flush();
    return code;
}
