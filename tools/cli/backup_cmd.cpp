/*
 * Makes, lists and restores backups of the program folder from the command line. Both commands
 * parse their words, build a backup::Backups over the program's store and open the contact
 * database through open() before they use it. A PostgreSQL connection takes another path: a new
 * backup becomes a copy of the server's rows made by serverCopy, while listing and restoring are
 * turned down by open(). Errors thrown on the way are left to the caller.
 */
#include "backup_cmd.h"

#include "cli.h"
#include "cliprogram.h"
#include "core/backup.h"
#include "core/database.h"
#include "core/errors.h"
#include "core/serverdb.h"
#include "core/startup.h"
#include "core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace lumo::cli {

namespace {
QString line(const backup::Info &b)
{
    // The four tab-separated fields follow the heading that backupCommand prints, so a change of
    // order has to be made in both places.
    return QLocale(QLocale::Turkish).toString(b.made, QStringLiteral("dd.MM.yyyy HH:mm:ss")) + u'\t' + b.why() + u'\t' +
        b.countsText() + u'\t' + QDir::toNativeSeparators(b.path);
}

// The contact database opened as the program opens it; on PostgreSQL the server's own backups
// apply, whether or not the server answers now. A file that does not open is left to the
// command: a damaged one can still be listed against and restored over.
bool open(Program &p, QTextStream &err)
{
    // The connection text is parsed to learn the driver before anything is opened. For QPSQL the
    // function returns false without trying the server, and its callers end with DataFailure.
    const ConnectionSettings s = ConnectionSettings::parse(startup::connectionText(*p.settings, p.prompter));
    if (s.driver == u"QPSQL") {
        err << textfile::toLf(backup::MsgPostgres) << Qt::endl;
        return false;
    }
    try {
        p.store.contacts().open(s);
    } catch (const DataError &) {}
    return true;
}
} // namespace

// On a server: the school's rows copied into a program folder of its own, as `db copy --to` does.
int serverCopy(Program &p, const Parsed &a, QTextStream &out, const ConnectionSettings &s)
{
    // "--to" names the parent folder here; the copy goes into a new folder below it. At 09:03:07
    // on 5 January 2026 that folder is sunucu-kopyasi_2026-01-05_09-03-07.
    const QString base = a.has(QStringLiteral("to")) ? a.value(QStringLiteral("to"))
                                                     : p.settings->folder().file(QStringLiteral("yedekler"));
    const QString dir = QDir(base).filePath(QStringLiteral("sunucu-kopyasi_") +
                                            p.clock.now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    // The name is exact to the second, so a second copy started within the same second meets the
    // first one's folder. It is stopped here before the server is opened, and no existing copy is
    // written into.
    if (QFileInfo::exists(dir))
        throw DataError(
            QStringLiteral("%1 klasörü zaten var; biraz sonra yeniden deneyiniz.").arg(QDir::toNativeSeparators(dir)));
    // The server is opened as a Database of its own, apart from the databases in p.store.
    Database server(QStringLiteral("lumo_backup_server"));
    server.open(s);
    int total = 0;
    for (const auto &c : serverdb::copyToFolder(server, dir, p.store.workstation())) {
        out << c.table << QStringLiteral(": ") << c.rows << QStringLiteral(" kayıt") << Qt::endl;
        total += c.rows;
    }
    p.prompter.info(backup::MsgServerCopy.arg(QDir::toNativeSeparators(dir)));
    return Ok;
}

int backupCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {QStringLiteral("to")}, {});
    const bool listing = a.words == QStringList{QStringLiteral("list")};
    if (!listing && !a.words.isEmpty())
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli backup [--to KLASÖR] | backup list")};
    // This has to come before open(), which turns every PostgreSQL connection away. Listing skips
    // the branch, so "backup list" on a server ends with the message from open().
    if (!listing) {
        const ConnectionSettings s = ConnectionSettings::parse(startup::connectionText(*p.settings, p.prompter));
        if (s.driver == u"QPSQL")
            return serverCopy(p, a, out, s);
    }
    backup::Backups backups(p.store, *p.settings, p.clock, p.prompter);
    if (!open(p, err))
        return DataFailure;
    if (listing) {
        const QList<backup::Info> all = backups.list();
        out << QStringLiteral("tarih\tneden\tkayıtlar\tklasör") << Qt::endl;
        for (const backup::Info &b : all)
            out << line(b) << Qt::endl;
        return Ok;
    }
    // A.value gives an empty folder when "--to" is absent, and the choice of place is then left to
    // make().
    const backup::Info made = backups.make(backup::Kind::Manual, {}, a.value(QStringLiteral("to")));
    out << QStringLiteral("Yedek alındı ve denetlendi:") << Qt::endl << line(made) << Qt::endl;
    return Ok;
}

int restoreCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {}, {});
    if (a.words.size() != 1)
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli restore YEDEK_KLASÖRÜ")};
    backup::Backups backups(p.store, *p.settings, p.clock, p.prompter);
    if (!open(p, err))
        return DataFailure;
    const auto chosen = backup::read(a.words.first());
    const auto present = backups.restore(a.words.first());
    out << QStringLiteral("Yedek geri yüklendi:") << Qt::endl << line(*chosen) << Qt::endl;
    // `present` describes the backup of the state before the restore and is printed just when
    // restore() returned one. Its path is what the user needs to go back.
    if (present)
        out << QStringLiteral("Geri yüklemeden önceki durumun yedeği:") << Qt::endl << line(*present) << Qt::endl;
    return Ok;
}

} // namespace lumo::cli
