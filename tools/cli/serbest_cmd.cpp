#include "serbest_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "core/errors.h"
#include "core/textfile.h"
#include "imports/serbestexcel.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"

namespace lumo::cli {

namespace {
const QString Usage = QStringLiteral(
    "Kullanım: lumosms-cli serbest-excel DOSYA [--sheet SAYFA] [--match ALAN=SÜTUN[,SÜTUN2] [--space]] --number ÖĞE "
    "--message METİN [--signature METİN [--front]] [--preview SATIR | --send [--originator BAŞLIK] [--yes]]");

// CR and LF shown as \r and \n, so one message stays on one line.
QString oneLine(QString s)
{
    return s.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// Chooses between two sources of fields. With --match, sheet rows are matched to program records
// and the items of both are offered; without it, only the sheet's own items are.
SerbestOptions optionsFrom(const Parsed &a, const SheetRows &rows)
{
    SerbestOptions o;
    if (a.has(QStringLiteral("match"))) {
        const QString match = a.value(QStringLiteral("match"));
        const qsizetype eq = match.indexOf(u'=');
        // Refuses a missing "=", an empty field and an empty column. In "ogrencino=no" the sign is
        // at index 9 of 12 characters, so both sides have text.
        if (eq <= 0 || eq == match.size() - 1)
            throw UsageError{QStringLiteral("--match ALAN=SÜTUN biçiminde olmalıdır (örnek: ogrencino=no).")};
        const QStringList columns = match.mid(eq + 1).split(u',');
        o.path = SerbestOptions::Path::Matching;
        o.programField = match.left(eq);
        // value() gives an empty string for a column that was not named, so "ogrencino=no" leaves
        // secondColumn empty.
        o.matchColumn = columns.value(0);
        o.secondColumn = columns.value(1);
        o.spaceBetween = a.has(QStringLiteral("space"));
        o.items = programItems() + excelItems(rows);
    } else {
        o.path = SerbestOptions::Path::File;
        o.items = excelItems(rows);
    }
    o.numberItem = a.value(QStringLiteral("number"));
    o.templateText = templateText(a.value(QStringLiteral("message")));
    o.addSignature = a.has(QStringLiteral("signature"));
    o.signature = a.value(QStringLiteral("signature"));
    o.signatureAtEnd = !a.has(QStringLiteral("front"));
    return o;
}
} // namespace

int serbestCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args,
                           {QStringLiteral("sheet"), QStringLiteral("match"), QStringLiteral("number"),
                            QStringLiteral("message"), QStringLiteral("signature"), QStringLiteral("originator"),
                            QStringLiteral("preview")},
                           {QStringLiteral("space"), QStringLiteral("front"), QStringLiteral("send"), QStringLiteral("yes")});
    if (a.words.size() != 1 || !a.has(QStringLiteral("number")) || !a.has(QStringLiteral("message")) ||
        (a.has(QStringLiteral("preview")) && a.has(QStringLiteral("send"))))
        throw UsageError{Usage};
    int previewRow = -1;
    if (a.has(QStringLiteral("preview"))) {
        bool ok = false;
        previewRow = a.value(QStringLiteral("preview")).toInt(&ok);
        if (!ok || previewRow < 0)
            throw UsageError{QStringLiteral("--preview bir satır numarası ister (ilk satır 0).")};
    }

    // Errors of the file and of the data layer reach run() and are told there.
    const OpenedSheet sheet = openSerbestSheet(a.words[0], a.value(QStringLiteral("sheet")));
    const SerbestOptions o = optionsFrom(a, *sheet.rows);
    std::unique_ptr<StudentBook> book;
    if (o.path == SerbestOptions::Path::Matching || isProgramItem(o.numberItem)) {
        p.openDatabase();
        book = std::make_unique<StudentBook>(StudentBook::read(p.store.contacts(), studentFieldsFor(o)));
    }

    if (previewRow >= 0) {
        out << previewSerbestRow(*sheet.rows, book.get(), o, previewRow, p.prompter).replace(u'\r', u'\n') << Qt::endl;
        return Ok;
    }
    const SerbestRun run = buildSerbestRun(*sheet.rows, book.get(), o, p.prompter);
    if (run.stopped)
        return BadInput;
    if (!a.has(QStringLiteral("send"))) {
        for (int i = 0; i < run.count(); ++i)
            out << run.numbers[i] << u'\t' << oneLine(run.messages[i]) << Qt::endl;
        err << QStringLiteral("%1 satır okundu, %2 mesaj hazır.").arg(run.rowsRead).arg(run.count()) << Qt::endl;
        if (!run.notice().isEmpty())
            p.prompter.info(run.notice());
        return Ok;
    }

    if (run.count() == 0) {
        p.prompter.info(serbest::MsgNothingToSend);
        return BadInput;
    }
    if (const QString notice = run.notice(); !notice.isEmpty()) {
        if (!a.has(QStringLiteral("yes"))) {
            p.prompter.info(notice);
            err << MsgUseYes << Qt::endl;
            return BadInput;
        }
    }
    if (!book)
        p.openDatabase();
    p.prompter.setAssumeYes(a.has(QStringLiteral("yes")));
    if (!askBeforeRepeat(p.store, p.clock, p.prompter, o.templateText, run.numbers)) {
        if (p.prompter.declined())
            err << MsgUseYes << Qt::endl;
        return BadInput;
    }
    const AccountValues acc = p.account();
    const auto http = std::make_unique<HttpClient>(HttpClient::timeoutSetting(*p.settings));
    Gateway gw(*http, *p.settings);
    // As the window does: the first name of the account's originator list, unless one is given.
    const QString originator = a.has(QStringLiteral("originator"))
        ? a.value(QStringLiteral("originator"))
        : originatorList(gw, acc.kullaniciAdi, acc.sifre, p.prompter).value(0);
    SendRun sender(gw, p.store.mesajlar(), p.clock, p.prompter);
    const auto sendChecks = p.sendChecks(p.prompter);
    sender.setChecks(sendChecks.get());
    const SendResult result = sender.list(serbestSending(run, acc, originator, o.templateText));
    if (result.declined) {
        if (p.prompter.declined())
            err << MsgUseYes << Qt::endl;
        return BadInput;
    }
    if (result.credit)
        startup::writeCreditFile(p.folder.root(), *result.credit);
    if (result.allAccepted())
        return Ok;
    return result.count(PartState::Refused) > 0 ? Refused : Transport;
}

} // namespace lumo::cli
