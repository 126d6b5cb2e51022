/*
 * Runs the command-line program: run() separates the global options from the command, looks the
 * command up in a table and calls its handler with a Program, the remaining words and two streams.
 * The handlers here cover the account, settings, sending, credit, originators and delivery states;
 * the others come from their own headers. Those that reach the gateway open the database first,
 * since the account values are checked before a request. Gateway answers go to `out` and
 * explanations to `err`. Handlers return an exit code or throw, and run() turns the known
 * exceptions into a message and a code.
 */
#include "cli.h"
#include "absence_cmd.h"
#include "paste_cmd.h"
#include "serbest_cmd.h"
#include "letters_cmd.h"
#include "stoplist_cmd.h"
#include "vcard_cmd.h"
#include "db_cmd.h"
#include "cliprogram.h"
#include "secretinput.h"
#include "import_cmd.h"
#include "tablefile_cmd.h"
#include "backup_cmd.h"

#include "messaging/answers.h"
#include "messaging/composechecks.h"
#include "messaging/gateway.h"
#include "messaging/numbers.h"
#include "messaging/sendrun.h"
#include "messaging/sentlog.h"
#include "messaging/sentlogview.h"
#include "messaging/testsend.h"
#include "messaging/textrules.h"

#include "core/database.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/paths.h"
#include "core/seams.h"
#include "core/settings.h"
#include "messaging/connectioncheck.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/textfile.h"

#if __has_include("imports/sheetcommand.h")
#include "imports/sheetcommand.h"
// Set when the sheet command's header is present in the build. Without it run() still knows the
// word "sheet" but answers that this build does not have it.
#define LUMO_CLI_HAS_SHEET 1
#endif

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <cstdio>
#include <functional>
#include <optional>

namespace lumo::cli {

namespace {

// Goes with each message of sendCommand as the `ack` field of the request.
const QString Description = QStringLiteral("Komut satırı");

// Prints an answer as it came; line ends shown as line breaks.
void printAnswer(QTextStream &out, const QString &answer)
{
    QString s = answer;
    // The pair has to be replaced before the single carriage return, or each "\r\n" would end up
    // as two line breaks. "A\r\nB\rC" becomes three lines.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    out << s;
    // An answer without a final line break gets one, so whatever is printed next starts on its own
    // line. An empty answer prints as an empty line.
    if (!s.endsWith(u'\n'))
        out << u'\n';
    out.flush();
}

int accountCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    // "--password" with no value (last, or before another option) reads it like "--password -".
    QStringList words = args;
    // Puts a "-" where the value should be, so parse() sees a complete option: "--password
    // --sender S" becomes "--password - --sender S". It follows that a password beginning with
    // "--" cannot be given as a separate word; it has to come from standard input.
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i] == u"--password" && (i + 1 == words.size() || words[i + 1].startsWith(QStringLiteral("--"))))
            words.insert(i + 1, QStringLiteral("-"));
    const Parsed a = parse(words, {QStringLiteral("user"), QStringLiteral("password"), QStringLiteral("sender")}, {});
    if (a.words != QStringList{QStringLiteral("set")} || !a.has(QStringLiteral("user")) || !a.has(QStringLiteral("password")))
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli account set --user U --password [-|P] [--sender S]")};
    // Refused before the password is asked for: it would go where the template points.
    if (const QString refusal = startup::accountWriteRefusal(*p.settings); !refusal.isEmpty()) {
        p.prompter.info(refusal);
        return DataFailure;
    }
    QString password = a.value(QStringLiteral("password"));
    // A "-" means that the password is read from standard input. If no line can be read the
    // command stops before the database is opened, so the stored account stays as it was.
    if (password == u"-") {
        const auto line = readSecretLine(QStringLiteral("SMS hesabının şifresi: "));
        if (!line)
            throw UsageError{QStringLiteral("Şifre standart girişten okunamadı.")};
        password = *line;
    } else {
        err << QStringLiteral("Uyarı: komut satırına yazılan şifreyi bu bilgisayarın öteki kullanıcıları da görebilir "
                              "(ps). Şifreyi --password yazıp değerini vermeden, standart girişten giriniz.")
            << Qt::endl;
    }
    p.openDatabase();
    TableView &k = p.store.kullanicilar();
    // The account is kept in the first row of this table. An empty table gets a new row and
    // otherwise the first one is edited, so setting the account again changes it instead of adding
    // a second.
    if (k.isEmpty())
        k.append();
    else {
        k.first();
        k.edit();
    }
    try {
        k.setValue(u"nilosms_kullaniciAdi", a.value(QStringLiteral("user")));
        k.setValue(u"nilosms_sifresi", password);
        // The stored sender is left as it is unless "--sender" was given.
        if (a.has(QStringLiteral("sender")))
            k.setValue(u"Gonderen", a.value(QStringLiteral("sender")));
        k.post();
    } catch (...) {
        // Leaves the append or edit state when a value or the post fails, so no half-filled row
        // stays pending in the view. The exception goes on to run(), which prints it and picks the
        // exit code.
        k.cancel();
        throw;
    }
    out << QStringLiteral("Hesap ayarları kaydedildi: kullanıcı adı ") << a.value(QStringLiteral("user"));
    if (a.has(QStringLiteral("sender")))
        out << QStringLiteral(", gönderen tanımı ") << a.value(QStringLiteral("sender"));
    out << Qt::endl;
    return Ok;
}

// Tells which setting must not be shown. settingsCommand asks it for both "list" and "get"; "set"
// does not ask, so the value can be written but not read back.
bool isSecret(const QString &name)
{
    return name.compare(setting::DatabasePassword, Qt::CaseInsensitive) == 0;
}

// Returns null for a name that is not in the list. The caller here uses the result as a yes/no
// test and does not read through the pointer.
const setting::Known *knownSetting(const QString &name)
{
    for (const auto &k : setting::known())
        if (k.name == name)
            return &k;
    return nullptr;
}

int settingsCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {}, {});
    const QString verb = a.words.value(0);
    if (verb == u"list" && a.words.size() == 1) {
        for (const auto &k : setting::known()) {
            // The default is hidden together with the value, so the line of a secret setting shows
            // its name and meaning and nothing that could be used.
            const bool secret = isSecret(k.name);
            out << k.name << u'\t' << k.meaning << QStringLiteral("\tvarsayılan: ")
                << (secret ? QStringLiteral("(gizli)") : k.defaultValue) << QStringLiteral("\tdeğer: ")
                << (secret ? QStringLiteral("(gizli)") : p.settings->setting(k.name)) << Qt::endl;
        }
        return Ok;
    }
    if ((verb == u"get" && a.words.size() == 2) || (verb == u"set" && a.words.size() == 3)) {
        const QString name = a.words[1];
        // Checked for both "get" and "set", so a mistyped name is reported instead of being stored
        // as a setting that nothing reads.
        if (!knownSetting(name)) {
            err << QStringLiteral("Bilinmeyen ayar adı: %1 (ayarların listesi: lumosms-cli settings list)").arg(name)
                << Qt::endl;
            return BadInput;
        }
        if (verb == u"get") {
            if (isSecret(name)) {
                err << QStringLiteral("%1 değeri güvenlik nedeniyle gösterilmez.").arg(name) << Qt::endl;
                return BadInput;
            }
            out << p.settings->setting(name) << Qt::endl;
            return Ok;
        }
        // Service addresses are checked before they are saved; a rejected one leaves the old
        // address in place.
        if (connection::serviceAddressSettings().contains(name)) {
            if (const QString problem = connection::addressProblem(a.words[2]); !problem.isEmpty()) {
                p.prompter.info(problem);
                return BadInput;
            }
        }
        // A blank value passes without the number check, which lets the user clear the test number
        // again.
        if (name == setting::TestNumber && !a.words[2].trimmed().isEmpty()) {
            if (const QString problem = testsend::numberProblem(a.words[2]); !problem.isEmpty()) {
                p.prompter.info(problem);
                return BadInput;
            }
        }
        p.settings->setSetting(name, a.words[2]);
        out << QStringLiteral("%1 ayarı kaydedildi.").arg(name) << Qt::endl;
        return Ok;
    }
    if (verb == u"test" && a.words.size() == 1) {
        // The settings window's "Bağlantıyı Dene".
        p.openDatabase();
        const AccountValues acc = p.account();
        HttpClient http(HttpClient::timeoutSetting(*p.settings));
        const connection::Outcome outcome = connection::tryGateway(http, p.settings->setting(setting::GatewayUrl),
                                                                   acc.kullaniciAdi, acc.sifre);
        p.prompter.info(outcome.message);
        // Any outcome that is not ok ends with Refused, also when no connection came about; the
        // printed message tells the cases apart.
        return outcome.ok ? Ok : Refused;
    }
    throw UsageError{QStringLiteral("Kullanım: lumosms-cli settings list | get AD | set AD DEĞER | test")};
}

std::unique_ptr<HttpClient> httpFor(const DegerDeposu &settings)
{
    // The time-out is read when the client is made, so a changed setting counts from the next
    // client on. The caller owns the result and has to keep it for as long as the Gateway built on
    // it is used.
    return std::make_unique<HttpClient>(HttpClient::timeoutSetting(settings));
}

// The account values a request needs, with the compose window's checks and messages.
bool requireAccount(Program &p, const AccountValues &acc, bool needPassword)
{
    const ComposeChecks checks(p.store, p.clock, p.prompter);
    // The password is looked at after the account has passed, so a failing account is told once
    // and not followed by a second message.
    return checks.account(acc) && (!needPassword || checks.password(acc));
}

int sendCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args,
                           {QStringLiteral("to"), QStringLiteral("message"), QStringLiteral("originator"),
                            QStringLiteral("at")},
                           {QStringLiteral("turkish"), QStringLiteral("optout"), QStringLiteral("yes"),
                            QStringLiteral("once"), QStringLiteral("test")});
    // --test: "Önce bana gönder", the message to the school's own phone (testNumarasi) alone.
    const bool test = a.has(QStringLiteral("test"));
    // Either "--to" or "--test" is enough. When both are given the test number is used further
    // down and the list is not looked at.
    if (!a.words.isEmpty() || (!a.has(QStringLiteral("to")) && !test) || !a.has(QStringLiteral("message")))
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli send --to LİSTE|--test --message METİN [--originator "
                                        "BAŞLIK] [--at GGAAYYYYSSDD] [--turkish] [--optout] [--once] [--yes]")};
    QString message = textfile::toCrLf(a.value(QStringLiteral("message")));
    // Tested on the trimmed text, so a message of spaces or line breaks counts as empty. The text
    // itself is not trimmed for sending.
    if (message.trimmed().isEmpty()) {
        err << QStringLiteral("Mesaj metni boş, gönderilmedi.") << Qt::endl;
        return BadInput;
    }
    // Such fields are filled from a row of data, and this command has none, so the recipients
    // would get the raw markers.
    if (message.contains(textrules::PlaceholderOpen)) {
        err << QStringLiteral("Kişiye özel alanlı (<# ... #>) mesajlar komut satırından gönderilemez.") << Qt::endl;
        return BadInput;
    }
    std::optional<QString> ilktarih;
    QDateTime when;
    if (a.has(QStringLiteral("at"))) {
        when = QDateTime::fromString(a.value(QStringLiteral("at")), QStringLiteral("ddMMyyyyHHmm"));
        // The length is tested as well as the parse, so all twelve digits have to be there:
        // 251220260930 is 25 December 2026, 09:30.
        if (!when.isValid() || a.value(QStringLiteral("at")).size() != 12) {
            err << QStringLiteral("Gönderim zamanı GGAAYYYYSSDD biçiminde olmalıdır (örnek: 251220260930).") << Qt::endl;
            return BadInput;
        }
        ilktarih = gateway::ilktarih(when, p.clock);
    }

    const bool turkish = a.has(QStringLiteral("turkish"));
    if (!turkish) {
        // The replaced text is what goes out, so it is printed in full before the sending. When
        // nothing changes there is no notice, and with "--turkish" the step is skipped.
        const QString replaced = degis(message);
        if (replaced != message) {
            err << QStringLiteral("Mesajdaki Türkçe karakterler değiştirildi (Türkçe karakterli göndermek için "
                                  "--turkish), gönderilen metin:")
                << Qt::endl
                << replaced << Qt::endl;
            message = replaced;
        }
    }
    const bool optOut = a.has(QStringLiteral("optout"));
    // Done after the letter replacement, so the text added here does not pass through degis(), and
    // before the repeat check, which therefore compares the message as it will be sent.
    if (optOut)
        message = setOptOut(message, true);

    // The compose window's checks, in its order.
    if (!p.store.contacts().isOpen()) // resend-undelivered opened it already
        p.openDatabase();
    const AccountValues acc = p.account();
    const ComposeChecks checks(p.store, p.clock, p.prompter);
    // Each failing check ends with BadInput before the gateway is asked anything. The password is
    // tested further down, after the number list, to keep the window's order of messages.
    if (!checks.account(acc))
        return BadInput;
    std::optional<QString> testNumber;
    if (test) {
        // Without a usable test number the command stops; it does not fall back to the list in
        // "--to".
        testNumber = testsend::number(*p.settings, p.prompter);
        if (!testNumber)
            return BadInput;
    }
    const NumbersCheck box = checks.numbersBox(test ? *testNumber : a.value(QStringLiteral("to")), 0);
    if (!checks.password(acc))
        return BadInput;
    // The checks are chained: beforeSend gets the list as numbersBox left it, and valid.list is
    // the one that is compared with earlier sendings and sent.
    const NumbersCheck valid = checks.beforeSend(box.list, 0);
    // The window's user sees the changed list before pressing again; a script cannot, so a list
    // that lost entries is not sent.
    if (!valid.ok || box.dropped)
        return BadInput;
    // Set before the first question that "--yes" may answer, the one about a repeated message. It
    // also holds for the questions of the run below, since they go through the same prompter.
    p.prompter.setAssumeYes(a.has(QStringLiteral("yes")));
    // A test message is meant to be sent again and again, so the question about repeats is left
    // out for it. The hint about "--yes" is printed when a question was declined, not when a check
    // failed for another reason.
    if (!test && !checks.notRepeated(message, valid.list)) {
        if (p.prompter.declined())
            err << MsgUseYes << Qt::endl;
        return BadInput;
    }

    const auto http = httpFor(*p.settings);
    Gateway gw(*http, *p.settings);
    QString originator = a.value(QStringLiteral("originator"));
    if (!a.has(QStringLiteral("originator"))) {
        // As the compose window does: the first name of the account's originator list.
        try {
            // value(0) gives an empty string when the list is empty. A transport failure also
            // leaves the originator empty and does not stop the command, so the send itself
            // decides the outcome.
            originator = answer::originatorNames(gw.originators(acc.kullaniciAdi, acc.sifre)).value(0);
        } catch (const TransportError &) {
            originator.clear();
        }
    }
    // Told before the run starts, so the planned time stands above the questions of the run.
    if (ilktarih)
        p.prompter.info(gateway::scheduledMessage(when));

    gateway::PlainSend r;
    r.kadi = acc.kullaniciAdi;
    r.sf = acc.sifre;
    r.gonderen = originator;
    r.ack = Description;
    r.optOut = optOut;
    r.msjj = message;
    r.to = valid.list;
    // An empty string stands for a message without a planned time.
    r.ilktarih = ilktarih.value_or(QString());
    r.turkish = turkish;
    // The compose window's sending: parts, log rows, time-outs and answers, told on standard error.
    SendRun run(gw, p.store.mesajlar(), p.clock, p.prompter);
    const auto sendChecks = p.sendChecks(p.prompter);
    // Off by default, so a number listed twice is sent to twice unless "--once" is given.
    sendChecks->setOncePerNumber(a.has(QStringLiteral("once")));
    run.setChecks(sendChecks.get());
    // The test path goes through testsend::plain with the same run, so the checks set above and
    // the handling of the result below hold for both.
    const SendResult result = test ? testsend::plain(run, r, *testNumber, message) : run.plain(r, message);
    // A declined run ends here, before any answer, credit or log number is reported.
    if (result.declined) {
        if (p.prompter.declined())
            err << MsgUseYes << Qt::endl;
        return BadInput;
    }
    // Parts without an answer, such as those that got none from the gateway, print nothing on
    // `out`. The log numbers go to `err` in a loop of their own, so they do not mix with the
    // answers.
    for (const PartResult &part : result.parts)
        if (!part.answer.isEmpty())
            printAnswer(out, part.answer);
    // The credit file is rewritten when the result carries a balance and otherwise keeps its last
    // value.
    if (result.credit)
        startup::writeCreditFile(p.folder.root(), *result.credit);
    for (const PartResult &part : result.parts)
        if (part.logId > 0)
            err << QStringLiteral("Gönderim kaydı: %1").arg(part.logId) << Qt::endl;
    if (result.allAccepted())
        return Ok;
    // Refused needs at least one refused part and none that is unsent or unknown. One accepted and
    // two refused parts give Refused; one refused and one unknown give Transport, because the list
    // may then have gone out in part without an answer.
    return result.count(PartState::Refused) > 0 && result.count(PartState::NotSent) + result.count(PartState::Unknown) == 0
        ? Refused
        : Transport;
}

// Opens the folder, checks the account and asks the gateway once. Empty on a missing account or a
// transport failure (its message and the platform's text on standard error, and `code` set).
std::optional<QString> askGateway(Program &p, QTextStream &err, const QString &failure, int &code,
                                  const std::function<QString(Gateway &, const AccountValues &)> &ask)
{
    // `code` is written when the result is empty and left untouched on success, so callers set it
    // to Ok first and return it if they get nothing back.
    p.openDatabase();
    const AccountValues acc = p.account();
    // Asks for the account check without the password check, for both commands that come through
    // here.
    if (!requireAccount(p, acc, false)) {
        code = BadInput;
        return std::nullopt;
    }
    const auto http = httpFor(*p.settings);
    Gateway gw(*http, *p.settings);
    try {
        return ask(gw, acc);
    } catch (const TransportError &e) {
        // First the caller's own sentence, then the platform's reason. Both pass through toLf
        // because these texts can hold carriage returns, as the one from originatorsCommand does.
        err << textfile::toLf(failure) << Qt::endl << textfile::toLf(e.message()) << Qt::endl;
        code = Transport;
        return std::nullopt;
    }
}

int creditCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty())
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli credit")};
    int code = Ok;
    const auto a =
        askGateway(p, err, QStringLiteral("kalan sms adediniz alınamadı, lütfen internet bağlantınızın olduğundan emin olun"),
                   code, [](Gateway &gw, const AccountValues &acc) { return gw.credit(acc.kullaniciAdi); });
    if (!a)
        return code;
    // Printed before it is read as a number, so an answer that holds no balance can still be seen
    // next to the error message.
    printAnswer(out, *a);
    const auto credit = answer::creditBalance(*a);
    if (!credit) {
        err << QStringLiteral("KALAN SMS bilgisi alınamadı(hataNO:754859)!!!") << Qt::endl;
        return Refused;
    }
    // Reached with a readable balance, so an error answer from the gateway does not overwrite the
    // last known credit.
    startup::writeCreditFile(p.folder.root(), *credit);
    return Ok;
}

int originatorsCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty())
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli originators")};
    int code = Ok;
    const auto a = askGateway(p, err,
                              QStringLiteral("Kullanılabilir başlık listesi alınmadı\rLütfen internet bağlantınızın "
                                             "olduğundan emin olunuz yada başlığınızı sol üst köşeye el ile kendiniz "
                                             "yazınız"),
                              code, [](Gateway &gw, const AccountValues &acc) {
                                  return gw.originators(acc.kullaniciAdi, acc.sifre);
                              });
    if (!a)
        return code;
    printAnswer(out, *a);
    // An empty answer counts as Ok, as an account without originators. Text that is neither empty
    // nor starts with the expected prefix is taken as a refusal.
    return a->trimmed().isEmpty() || a->startsWith(answer::OriginatorPrefix) ? Ok : Refused;
}

// The sent-log view on row `id`; false (told) when there is none.
bool openLogRow(TableView &log, qint64 id, QTextStream &err)
{
    // The view has to be open before it can be searched. On success it stays on the found row, and
    // the callers' later log.text calls read from there.
    log.open();
    if (log.locate(QStringLiteral("id"), QVariant(id)))
        return true;
    err << QStringLiteral("%1 numaralı gönderim kaydı bulunamadı.").arg(id) << Qt::endl;
    return false;
}

int statusCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    bool ok = false;
    // Text that is not a whole number, such as "12x", or one too large for 64 bits leaves `ok`
    // false. Zero and negative numbers are refused too, before the database is opened.
    const qint64 id = args.size() == 1 ? args[0].toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli status KAYIT_NO")};
    p.openDatabase();
    const AccountValues acc = p.account();
    if (!requireAccount(p, acc, true))
        return BadInput;
    TableView &log = p.store.mesajlar();
    if (!openLogRow(log, id, err))
        return BadInput;
    const auto http = httpFor(*p.settings);
    Gateway gw(*http, *p.settings);
    DeliveryChecks checks(gw, log);
    // The account has to be set before the first check, since each check puts its own request to
    // the gateway.
    checks.setAccount(acc.kullaniciAdi, acc.sifre);
    try {
        for (const DeliveryCheck c :
             {DeliveryCheck::Delivered, DeliveryCheck::Waiting, DeliveryCheck::Closed, DeliveryCheck::Failed}) {
            // The answers are printed one by one as they come. If the connection fails at the
            // third state, the first two are already on `out`, the summary line is left out and
            // the exit code is Transport.
            const QString a = checks.check(c);
            out << deliveryCheckDef(c).durum << u' ' << deliveryCheckDef(c).countField << QStringLiteral(": ");
            printAnswer(out, a);
        }
    } catch (const TransportError &e) {
        err << textfile::toLf(e.message()) << Qt::endl;
        return Transport;
    }
    // Read from the view after the four checks, which were given the same view, so the line shows
    // the row as it stands after them.
    out << QStringLiteral("durumu: %1, iletilen: %2, bekleyen: %3, hatali: %4, kapali: %5")
               .arg(log.text(u"durumu"), log.text(u"iletilen"), log.text(u"bekleyen"), log.text(u"hatali"),
                    log.text(u"kapali"))
        << Qt::endl;
    return Ok;
}

// The sent-messages window's "İletilmeyenlere tekrar gönder": the row's recipients the gateway
// did not report delivered, sent again through `send` and so through all of its checks.
int resendUndeliveredCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Parsed a = parse(args, {}, {QStringLiteral("yes")});
    bool ok = false;
    const qint64 id = a.words.size() == 1 ? a.words[0].toLongLong(&ok) : 0;
    if (!ok || id <= 0)
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli resend-undelivered KAYIT_NO [--yes]")};
    p.openDatabase();
    const AccountValues acc = p.account();
    if (!requireAccount(p, acc, true))
        return BadInput;
    TableView &log = p.store.mesajlar();
    if (!openLogRow(log, id, err))
        return BadInput;
    const auto http = httpFor(*p.settings);
    Gateway gw(*http, *p.settings);
    // Needed before sentlog::undelivered, which can ask questions through this prompter.
    p.prompter.setAssumeYes(a.has(QStringLiteral("yes")));
    const QString pusId = log.text(u"pus_id");
    // The gateway query is handed over as a function, so sentlog::undelivered decides if and when
    // it is made. A TransportError from it is not caught here; run() reports it.
    const auto taken = sentlog::undelivered(
        log.text(u"kime"), log.text(u"mesaj"), log.text(u"durumu"), pusId,
        [&] { return gw.deliveryState(acc.kullaniciAdi, acc.sifre, pusId, gateway::StateDelivered); }, p.prompter);
    if (!taken) {
        if (p.prompter.declined())
            err << MsgUseYes << Qt::endl;
        return BadInput;
    }
    // The words are built as if typed, so sendCommand parses and checks them like any other call.
    // It turns the line ends back to "\r\n" itself. No originator is passed, so the resend goes
    // out under the first name of the account's list, whatever the logged row used.
    QStringList send{QStringLiteral("--to"), taken->numbers, QStringLiteral("--message"), textfile::toLf(taken->message)};
    // The log keeps the text as it went: Turkish letters in it went as they stand.
    if (degis(taken->message) != taken->message)
        send << QStringLiteral("--turkish");
    // Has to be passed on, because sendCommand sets the prompter's answer again from its own words
    // and would otherwise go back to declining.
    if (a.has(QStringLiteral("yes")))
        send << QStringLiteral("--yes");
    return sendCommand(p, send, out, err);
}

} // namespace

// Nothing ties this text to the handler table in run(), so a new command or option needs its line
// here as well. The exit codes listed at the end are a promise to scripts that call the program.
QString usage()
{
    return QStringLiteral(
        "Kullanım: lumosms-cli [--home KLASÖR] [--gateway ADRES] [--status-url ADRES] KOMUT ...\n"
        "\n"
        "Komutlar:\n"
        "  account set --user U --password [-] [--sender S]  SMS hesabını kaydeder; şifre standart girişten (ekranda "
        "görünmeden) okunur\n"
        "  settings list                                     ayarları, varsayılanlarını ve anlamlarını listeler\n"
        "  settings get AD | settings set AD DEĞER           bir ayarı okur ya da yazar\n"
        "  settings test                                     SMS sunucusunu, kullanıcı adını ve şifreyi dener\n"
        "  send --to LİSTE --message METİN [--originator BAŞLIK] [--at GGAAYYYYSSDD] [--turkish] [--optout] [--once]\n"
        "       [--yes]                                      bir mesajı listedeki numaralara gönderir; tutacağı kontörü\n"
        "                                                    sorar ve --yes olmadan göndermez; --once: listede birden\n"
        "                                                    fazla geçen numaraya bir kez\n"
        "  credit                                            kalan SMS kontörünü sorar\n"
        "  originators                                       kullanılabilir başlıkları (gönderici adlarını) listeler\n"
        "  status KAYIT_NO                                   bir gönderim kaydının iletim durumlarını sorar\n"
        "  resend-undelivered KAYIT_NO [--yes]               bir gönderimin iletilmeyen alıcılarına yeniden gönderir\n"
        "  sheet DOSYA [--sheet SAYFA]                       bir Excel dosyasını programın okuduğu gibi gösterir\n"
        "  absence import DOSYA [--day YYYY-AA-GG] | absence list\n"
        "                                                    günlük ayrıntılı devamsızlık raporunu listeye aktarır / listeyi "
        "yazar\n"
        "  absence import DOSYA --kind inday [--types KOD,KOD...] [--template METİN] [--signature METİN | --no-signature]\n"
        "                [--front | --end] [--one-sms] [--send [--yes] [--new-only]]\n"
        "                                                    gün içi raporun bildirimlerini pencere gibi listeler / gönderir\n"
        "  letters list|send MEKTUP(1-3) [--from GÜN --to GÜN] [--yes]\n"
        "                                                    devamsızlık mektubu aralığındaki öğrencileri seçer / gönderir\n"
        "  paste --flow absence|students|parents|totals DOSYA [--day YYYY-AA-GG]\n"
        "                                                    PDF'ten kopyalanmış rapor metnini pencere gibi aktarır\n"
        "  import totals|registration|free|names|classlist DOSYA ...\n"
        "                                                    e-Okul ve Excel listelerini öğrenci/personel tablosuna "
        "aktarır (import --help)\n"
        "  export students|staff DOSYA                       öğrenci ya da personel listesini CSV dosyasına kaydeder\n"
        "  import students|staff DOSYA                       kaydedilmiş CSV dosyasındaki kayıtları listeye ekler\n"
        "  serbest-excel DOSYA [--sheet SAYFA] [--match ALAN=SÜTUN[,SÜTUN2] [--space]] --number ÖĞE --message METİN\n"
        "                [--signature METİN [--front]] [--preview SATIR | --send [--originator BAŞLIK] [--yes]]\n"
        "                                                    bir excel sayfasının kişiye özel mesajlarını listeler,\n"
        "                                                    bir satırını önizler ya da gönderir\n"
        "  vcf DOSYA|KLASÖR ...                              telefon rehberi (.vcf) dosyalarındaki cep numaralarını yazar\n"
        "  stoplist list | add NUMARA [--note NOT] | remove NUMARA | import DOSYA [--column SÜTUN] [--note NOT]\n"
        "           | export DOSYA                           mesaj almak istemeyen numaraların listesi; her gönderim\n"
        "                                                    bu numaraları atlar\n"
        "  backup [--to KLASÖR] | backup list                program klasörünün yedeğini alır (yedekler/ ya da KLASÖR) /\n"
        "                                                    yedekleri tarih, neden ve kayıt sayılarıyla listeler\n"
        "  restore YEDEK_KLASÖRÜ                             önce şimdiki durumun yedeğini alır, sonra yedeği geri yükler\n"
        "  db init [--url ADRES] [--password]                okulun PostgreSQL veri tabanında tabloları kurar ya da\n"
        "                                                    var olanları denetleyip farkları yazar\n"
        "  db copy --from KLASÖR | --to KLASÖR [--url ADRES] [--password]\n"
        "                                                    bir program klasörünün kayıtlarını sunucuya / sunucudakileri\n"
        "                                                    yeni bir program klasörüne kopyalar\n"
        "  db use --url ADRES | --host SUNUCU [--port P] --database VT --user K [--sslmode MOD] [--password] | --local\n"
        "                                                    bu bilgisayarı okul sunucusuna ya da kendi dosyalarına bağlar\n"
        "  db test [--url ADRES] [--password]                veri tabanı sunucusuna bağlanmayı dener\n"
        "                                                    (ADRES: postgresql://kullanici@sunucu:5432/vt?sslmode=require)\n"
        "\n"
        "--home verilmezse LUMOSMS_HOME, o da yoksa programın klasörü seçilir.\n"
        "--gateway ve --status-url kayıtlı sunucu adreslerinin yerine yalnız bu çalıştırmada kullanılır.\n"
        "Çıkış kodu: 0 kabul, 1 sunucu reddetti, 2 geçersiz giriş, 3 bağlantı hatası, 4 veri hatası.\n");
}

// Takes the words after the program name and returns the process exit code. The streams are passed
// in, so output can go elsewhere than to the console.
int run(const QStringList &args, QTextStream &out, QTextStream &err, const QString &executableDir)
{
    try {
        // Global options may stand anywhere; the first other word is the command.
        QStringList rest;
        QStringList globals;
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &a = args[i];
            // Takes the option's name without its dashes and value: both "--home=/okul" and
            // "--home" give "home". For a word without the dashes it stays empty and matches
            // nothing.
            const QString name = a.startsWith(QStringLiteral("--")) ? a.mid(2).section(u'=', 0, 0) : QString();
            if (name == u"home" || name == u"gateway" || name == u"status-url") {
                globals << a;
                // Without "=" the next word is taken along as the value, so it is not mistaken for
                // the command. If the option is the last word it goes on alone, and parse() has to
                // deal with the absent value.
                if (!a.contains(u'=') && i + 1 < args.size())
                    globals << args[++i];
            } else {
                rest << a;
            }
        }
        const Parsed global = parse(globals,
                                    {QStringLiteral("home"), QStringLiteral("gateway"), QStringLiteral("status-url")}, {});
        // Answered before a Program exists, so help needs no program folder. A call without a
        // command prints the same text but ends with BadInput, so a script notices the empty call.
        if (rest.isEmpty() || rest.first() == u"--help" || rest.first() == u"-h" || rest.first() == u"help") {
            out << usage();
            return rest.isEmpty() ? BadInput : Ok;
        }
        const QString command = rest.takeFirst();
        // Kept out of the table because it works on a file alone: its function takes no Program,
        // and none is made for it.
        if (command == u"sheet") {
#ifdef LUMO_CLI_HAS_SHEET
            return runSheetCommand(rest, out, err);
#else
            err << QStringLiteral("sheet komutu bu derlemede yok.") << Qt::endl;
            return BadInput;
#endif
        }
        using Handler = int (*)(Program &, const QStringList &, QTextStream &, QTextStream &);
        // Built once, on the first call. All entries share one signature, so a new command needs a
        // function of this form and a line here.
        static const QHash<QString, Handler> handlers{
            {QStringLiteral("account"), &accountCommand},
            {QStringLiteral("settings"), &settingsCommand},
            {QStringLiteral("send"), &sendCommand},
            {QStringLiteral("credit"), &creditCommand},
            {QStringLiteral("originators"), &originatorsCommand},
            {QStringLiteral("status"), &statusCommand},
            {QStringLiteral("resend-undelivered"), &resendUndeliveredCommand},
            {QStringLiteral("absence"), &absenceCommand},
            {QStringLiteral("paste"), &pasteCommand},
            {QStringLiteral("export"), &exportCommand},
            {QStringLiteral("import"), &importCommand},
            {QStringLiteral("serbest-excel"), &serbestCommand},
            {QStringLiteral("letters"), &lettersCommand},
            {QStringLiteral("vcf"), &vcardCommand},
            {QStringLiteral("stoplist"), &stoplistCommand},
            {QStringLiteral("backup"), &backupCommand},
            {QStringLiteral("restore"), &restoreCommand},
            {QStringLiteral("db"), &dbCommand},
        };
        // QHash::value gives a null pointer for a word that is not in the table. The error is
        // thrown before the Program is made, so a mistyped command touches no folder.
        const Handler handler = handlers.value(command);
        if (!handler)
            throw UsageError{QStringLiteral("Bilinmeyen komut: %1").arg(command)};
        // Made inside the try block, so a failure while it starts up is reported like one from a
        // handler. The global options and the executable's folder reach the handlers through it.
        Program program(global, err, executableDir);
        return handler(program, rest, out, err);
    } catch (const UsageError &e) {
        // A wrong call gets the pointer to the help text; the other errors below are printed
        // without it.
        err << textfile::toLf(e.text) << Qt::endl << QStringLiteral("Yardım için: lumosms-cli --help") << Qt::endl;
        return BadInput;
    } catch (const DataError &e) {
        err << textfile::toLf(e.message()) << Qt::endl;
        return DataFailure;
    } catch (const FileError &e) {
        // A file error that no handler caught counts as a data failure. A command that sees the
        // file as plain input, as the absence import does, has to catch it itself to return
        // BadInput.
        err << textfile::toLf(e.message()) << Qt::endl;
        return DataFailure;
    } catch (const TransportError &e) {
        err << textfile::toLf(e.message()) << Qt::endl;
        return Transport;
    }
}

} // namespace lumo::cli
