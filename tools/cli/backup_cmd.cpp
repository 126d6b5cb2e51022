#include "backup_cmd.h"

#include "cli.h"
#include "cliprogram.h"
#include "core/backup.h"
#include "core/database.h"
#include "core/startup.h"
#include "core/textfile.h"

#include <QDir>
#include <QLocale>

namespace lumo::cli {

namespace {
QString line(const backup::Info &b)
{
    return QLocale(QLocale::Turkish).toString(b.made, QStringLiteral("dd.MM.yyyy HH:mm:ss")) + u'\t' + b.why() + u'\t' +
           b.countsText() + u'\t' + QDir::toNativeSeparators(b.path);
}

// The store opened as the program opens it; on PostgreSQL the server's own backups apply,
// whether or not the server answers now.
bool open(Program &p, backup::Backups &backups, QTextStream &err)
{
    const bool server =
        ConnectionSettings::parse(startup::connectionText(*p.settings, p.prompter)).driver == u"QPSQL";
    if (!server) {
        p.openDatabase();
        if (backups.available())
            return true;
    }
    err << textfile::toLf(backup::MsgPostgres) << Qt::endl;
    return false;
}
} // namespace

int backupCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {QStringLiteral("to")}, {});
    const bool listing = a.words == QStringList{QStringLiteral("list")};
    if (!listing && !a.words.isEmpty())
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli backup [--to KLASÖR] | backup list")};
    backup::Backups backups(p.store, *p.settings, p.clock, p.prompter);
    if (!open(p, backups, err))
        return DataFailure;
    if (listing) {
        const QList<backup::Info> all = backups.list();
        out << QStringLiteral("tarih\tneden\tkayıtlar\tklasör") << Qt::endl;
        for (const backup::Info &b : all)
            out << line(b) << Qt::endl;
        return Ok;
    }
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
    if (!open(p, backups, err))
        return DataFailure;
    const auto chosen = backup::read(a.words.first());
    const auto present = backups.restore(a.words.first());
    out << QStringLiteral("Yedek geri yüklendi:") << Qt::endl << line(*chosen) << Qt::endl;
    if (present)
        out << QStringLiteral("Geri yüklemeden önceki durumun yedeği:") << Qt::endl << line(*present) << Qt::endl;
    return Ok;
}

} // namespace lumo::cli
