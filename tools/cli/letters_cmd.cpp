#include "letters_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "absence/letters.h"
#include "contacts/selection.h"
#include "core/errors.h"
#include "core/tableview.h"
#include "core/values.h"
#include "messaging/gateway.h"
#include "messaging/sendrun.h"

#include <memory>

namespace lumo::cli {

namespace {
const QString Usage = QStringLiteral("Kullanım: lumosms-cli letters list|send MEKTUP(1-3) [--from GÜN --to GÜN] [--yes]");

// Gives the fallback when the option is absent, and an empty optional when its value is no whole
// number or lies outside 0 to LetterBoundMax.
std::optional<int> bound(const Parsed &a, const QString &name, int fallback)
{
    if (!a.has(name))
        return fallback;
    bool ok = false;
    const int v = a.value(name).toInt(&ok);
    if (!ok || v < 0 || v > absence::LetterBoundMax)
        return std::nullopt;
    return v;
}
} // namespace

int lettersCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {QStringLiteral("from"), QStringLiteral("to")}, {QStringLiteral("yes")});
    const QString verb = a.words.value(0);
    bool numberOk = false;
    const int letter = a.words.value(1).toInt(&numberOk) - 1;
    if (a.words.size() != 2 || (verb != u"list" && verb != u"send") || !numberOk || letter < 0 ||
        letter >= absenceLetters().size())
        throw UsageError{Usage};
    const AbsenceLetter &chosen = absenceLetters().at(letter);
    const auto lower = bound(a, QStringLiteral("from"), chosen.lower);
    const auto upper = bound(a, QStringLiteral("to"), chosen.upper);
    if (!lower || !upper) {
        err << QStringLiteral("Gün aralığı 0 ile 300 arasında tam sayı olmalıdır.") << Qt::endl;
        return BadInput;
    }

    p.openDatabase();
    const AccountValues account = p.account();
    const auto http = std::make_unique<HttpClient>(HttpClient::timeoutSetting(*p.settings));
    Gateway gw(*http, *p.settings);
    SendRun run(gw, p.store.mesajlar(), p.clock, p.prompter);
    p.prompter.setAssumeYes(a.has(QStringLiteral("yes")));
    const auto sendChecks = p.sendChecks(p.prompter);
    run.setChecks(sendChecks.get());
    Secim secim(p.store, p.prompter, p.clock);
    AbsenceLetters letters(p.store, secim, *p.settings, p.prompter, account, run);
    try {
        const AbsenceLetters::Listing l = letters.list(letter, *lower, *upper);
        if (!l.listed)
            return BadInput;
        TableView &students = p.store.teldefteri();
        for (students.first(); !students.eof(); students.next())
            out << students.text(u"ogrencino") << u';' << students.text(u"AdiSoyadi") << u';'
                << displayText(students.value(u"ozursuzDevamsizlik")) << Qt::endl;
        if (verb == u"list")
            return Ok;
        if (!l.templateText)
            return BadInput;
        const AbsenceLetters::Outcome o = letters.send(*l.templateText, SenderText{true, account.gonderen, true});
        if (!o.requested && p.prompter.declined())
            err << MsgUseYes << Qt::endl;
        if (!o.requested)
            return o.notified == 0 ? BadInput : Transport;
        return o.accepted ? Ok : Refused;
    } catch (const DataError &e) {
        p.prompter.info(e.message());
        return DataFailure;
    }
}

} // namespace lumo::cli
