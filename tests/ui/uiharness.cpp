#include "ui/uiharness.h"

#include "core/database.h"
#include "core/tableview.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <stdexcept>
#include <gtest/gtest.h>

namespace lumo::test {

UiHarness::UiHarness() : UiHarness(Options{}) {}

UiHarness::UiHarness(Options options)
{
    qApp->installEventFilter(&screenKeeper);
    {
        Database db(QStringLiteral("ui_seed"));
        ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        s.database = fx.folder().contactDatabase();
        db.open(s);
        if (options.account)
            db.exec(QStringLiteral("UPDATE kullanicilar SET Gonderen='ATATÜRK AL', nilosms_kullaniciAdi=?, "
                                   "nilosms_sifresi=?, KAdi='mudur'"),
                    {options.sim.user, options.sim.password});
        if (options.seed)
            options.seed(db);
        db.close();
    }
    if (options.beforeWindows)
        options.beforeWindows(fx.folder());
    if (options.withSimulator) {
        sim = std::make_unique<GatewaySim>(options.sim);
        if (!sim->start())
            qFatal("gateway-sim: %s", qPrintable(sim->error()));
    }
    if (sim && options.gatewaySettings) {
        fx.settings->setSetting(setting::GatewayUrl, sim->baseUrl());
        fx.settings->setSetting(setting::StatusUrl, sim->statusUrl());
        fx.settings->setSetting(setting::MakerSite, sim->baseUrl());
    }
    ctx = std::make_unique<AppContext>(fx.prompter, fx.shell, fx.clipboard, fx.clock, std::move(fx.settings));
    http = std::make_unique<HttpClient>(std::chrono::seconds(10));
    gateway = std::make_unique<Gateway>(*http, *ctx->settings);
    ProgramWindows::Steps steps;
    steps.eokulWindow = options.eokulWindow;
    steps.afterMainWindow = options.afterMainWindow;
    steps.showMenu = false;
    steps.login = [&options](TFLogin &login) {
        if (options.loginPassword.isEmpty()) {
            ADD_FAILURE() << "the opening password window opened";
            return false;
        }
        login.userBox()->setText(options.loginUser);
        login.passwordBox()->setText(options.loginPassword);
        login.TamamClick();
        return login.login().loggedIn();
    };
    if (!windows.open(*ctx, *gateway, steps))
        ADD_FAILURE() << "the program would end at its start";
}

void missingControl(const char *type, const QString &name, const QObject *parent)
{
    QString where = QStringLiteral("nothing");
    if (parent) {
        where = QString::fromLatin1(parent->metaObject()->className());
        if (!parent->objectName().isEmpty())
            where += QStringLiteral(" \"%1\"").arg(parent->objectName());
    }
    throw std::runtime_error(QStringLiteral("no %1 named \"%2\" in %3").arg(QLatin1String(type), name, where).toStdString());
}

void grabIfAsked(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("LUMO_GRAB");
    if (!folder.isEmpty())
        w->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
}

UiHarness::~UiHarness()
{
    windows.close();
    gateway.reset();
    http.reset();
    ctx.reset();
}

TableView &UiHarness::lastLog()
{
    // This is the store's own table, not a copy, so moving to the last row moves it for other
    // users as well.
    TableView &m = ctx->store.mesajlar();
    if (!m.isOpen())
        m.open();
    m.refresh();
    m.last();
    return m;
}

namespace {
// A Qt message handler is a plain function without user data, so the findings are kept here and
// shared by the checks alive at the same time.
QStringList g_modelFindings;
QtMessageHandler g_previousHandler = nullptr;
int g_modelChecks = 0;

void collectModelFindings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "qt.modeltest") == 0) {
        g_modelFindings << message;
        return;
    }
    // Other messages go on to the handler that was in place before.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

ModelCheck::ModelCheck(QAbstractItemModel *model)
{
    // The first living check clears the list and installs the handler; further ones just count.
    // This comes before the tester is made, because the tester already examines the model in its
    // constructor.
    if (g_modelChecks++ == 0) {
        g_modelFindings.clear();
        g_previousHandler = qInstallMessageHandler(collectModelFindings);
    }
    m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

ModelCheck::~ModelCheck()
{
    // The tester goes before the handler is put back, and the handler is put back when the last
    // check ends. The findings stay until a new first check clears them.
    m_tester.reset();
    if (--g_modelChecks == 0)
        qInstallMessageHandler(g_previousHandler);
}

const QStringList &ModelCheck::findings() const
{
    return g_modelFindings;
}

void whileModal(QDialog *dialog, const std::function<void()> &inside, const std::function<void()> &open)
{
    // The timer is queued before open blocks and fires in the dialog's own event loop. Closing the
    // dialog makes open return; it is skipped if inside has closed it already.
    QTimer::singleShot(0, dialog, [dialog, inside] {
        inside();
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    open();
}

void seedSchool(Database &db)
{
    struct S {
        int no;
        const char *name, *cls, *t1;
        double total;
    } students[] = {
        {101, "Ali Yılmaz", "9A", "05321112233", 3},    {102, "Ayşe Kaya", "9A", "5441112233", 0},
        {103, "Zeynep Şahin", "10B", "05051112200", 2}, {104, "Mehmet Öz", "10B", "", 0},
        {105, "Elif Çelik", "11C", "905551112299", 1},  {106, "Ömer Işık", "9A", "0312 444 55 66", 4},
    };
    for (const auto &s : students)
        db.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, AdiSoyadi, Sinifi, Telefon1, toplamDevamsizlik, "
                               "ozursuzDevamsizlik) VALUES (?,?,?,?,?,?)"),
                {s.no, QString::fromUtf8(s.name), QString::fromUtf8(s.cls),
                 *s.t1 ? QVariant(QString::fromUtf8(s.t1)) : QVariant(), s.total, s.total});
    db.exec(QStringLiteral("INSERT INTO personel (AdiSoyadi, Bransi, Gorevi, Telefonlar) VALUES "
                           "('Veli Hoca', 'Matematik', 'Öğretmen', '05321110000;05441110000'),"
                           "('Nur Hoca', 'Fizik', 'Öğretmen', '05051110000')"));
    db.exec(QStringLiteral("INSERT INTO diger (adisoyadi, grubu, Telefonlar) VALUES ('Servisçi', 'Servis', '05321119999')"));
    db.exec(
        QStringLiteral("INSERT INTO gruplar (Grupadi, Telefonlar, telAdedi) VALUES ('Veliler', '05321112233;5441112233;', 2),"
                       "('Servis', '05321119999;', 1)"));
}

} // namespace lumo::test
