// Lumo SMS: start-up sequence and event loop.
#include "contacts/demo.h"
#include "core/backup.h"
#include "core/context.h"
#include "core/errors.h"
#include "core/installation.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "messaging/gateway.h"
#include "ui/qtseams.h"
#include "ui/qttranslations.h"
#include "ui/readysignal.h"
#include "ui/uihelpers.h"
#include "ui/tfanamenu.h"
#include "ui/tfara.h"
#include "ui/tfdevam.h"
#include "ui/tfmektup.h"
#include "ui/tfdevamilk.h"
#include "ui/tfbiriktir.h"
#include "ui/tfceptel.h"
#include "ui/tflogin.h"
#include "ui/tform1.h"
#include "ui/tform2.h"
#include "ui/tfexcel.h"
#include "ui/tform64.h"
#include "ui/tfdiger.h"
#include "ui/tfgrup.h"
#include "ui/tfogrenci.h"
#include "ui/tfpersonel.h"
#include "ui/tftekrar.h"
#include "ui/tfserbestex.h"
#include "ui/tsmsform.h"
#include "ui/web/tform5.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace lumo;

namespace {
// Sites that the demo's simulator serves, when the school has not set its own.
void pointDemoSitesAt(DegerDeposu &settings, const QString &gatewayUrl)
{
    for (const QString &name : {setting::MakerSite, setting::SmsServiceSite, setting::WebPanel, setting::ProductSite,
                                setting::HelpSite})
        if (settings.setting(name).isEmpty())
            settings.overrideForRun(name, gatewayUrl);
}
} // namespace

namespace {
int runProgram(int argc, char **argv)
{
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Versiyon: %d\n", program::Version);
            return 0;
        }
    }

    // The e-Okul window's browser shares its graphics context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(DegerDeposu::MakerName);
    QApplication::setApplicationName(DegerDeposu::ProgramName);
    QApplication::setApplicationDisplayName(program::Title);
    // The installed menu entry and icon (packaging/): task bars match windows to them.
    QApplication::setDesktopFileName(QStringLiteral("tr.com.lumoyazilim.lumosms"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lumosms")));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    installQtTurkish(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(program::LongName);
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("Program klasörü."), QStringLiteral("DIR"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Boş bir program klasörünü deneme okuluyla doldurur."));
    const QCommandLineOption gatewayOpt(QStringLiteral("gateway"), QStringLiteral("Bu çalışma için SMS sunucusu adresi."),
                                        QStringLiteral("URL"));
    const QCommandLineOption statusOpt(QStringLiteral("status-url"),
                                       QStringLiteral("Bu çalışma için iletim durumu adresi."), QStringLiteral("URL"));
    const QCommandLineOption versionOpt(QStringLiteral("version"), QStringLiteral("Sürümü yazar."));
    parser.addOptions({home, demo, gatewayOpt, statusOpt, versionOpt});
    parser.process(app);

    QtPrompter prompter;
    QtShell shell;
    QtClipboard clipboard;
    SystemClock clock;

    const ProgramFolder folder(ProgramFolder::choose(parser.value(home), QCoreApplication::applicationDirPath()));
    try {
        prepareProgramFolder(folder);
    } catch (const FileError &e) {
        prompter.info(e.message());
        return 1;
    } catch (const DataError &e) {
        prompter.info(e.message());
        return 1;
    }

    if (const QString warning = startup::folderWarning(folder); !warning.isEmpty())
        prompter.info(warning);

    auto settings = std::make_unique<DegerDeposu>(folder, shell, prompter);
    if (parser.isSet(gatewayOpt))
        settings->overrideForRun(setting::GatewayUrl, parser.value(gatewayOpt));
    if (parser.isSet(statusOpt))
        settings->overrideForRun(setting::StatusUrl, parser.value(statusOpt));
    if (parser.isSet(demo)) {
        Database db(QStringLiteral("lumo_demo"));
        try {
            ConnectionSettings s;
            s.driver = QStringLiteral("QSQLITE");
            s.database = folder.contactDatabase();
            db.open(s);
            fillDemoSchool(db, clock.today());
        } catch (const DataError &e) {
            prompter.info(e.message());
        }
        db.close();
        if (parser.isSet(gatewayOpt))
            pointDemoSitesAt(*settings, parser.value(gatewayOpt));
    }

    AppContext ctx(prompter, shell, clipboard, clock, std::move(settings));
    HttpClient http(HttpClient::timeoutSetting(*ctx.settings));
    Gateway gateway(http, *ctx.settings);
    WheelToArrows wheel;
    app.installEventFilter(&wheel);
    ScreenKeeper screenKeeper;
    app.installEventFilter(&screenKeeper);

    // Windows in their creation order; all exist before the main menu shows.
    TFAnaMenu anaMenu(ctx, gateway);
    TForm1 form1(ctx, &anaMenu);
    if (form1.mustEnd())
        return 0;
    // The first start of the day leaves a checked backup; every bulk change makes one first.
    {
        backup::Backups backups(ctx.store, *ctx.settings, ctx.clock, ctx.prompter);
        backups.daily();
        backups.installBeforeChangeHook();
    }
    TForm64 form64(ctx, gateway, &form1);
    TFAra ara(ctx, &form1);
    form1.setSearchWindow(&ara);
    anaMenu.setWindows(&form1, nullptr, &form64);
    form1.setSentLogWindow(&form64);
    TFexcel fexcel(ctx, &form1, &form1);
    form1.setImportWindow(&fexcel);
    TfBiriktir biriktir(ctx, &form1);
    form1.setCollectorWindow(&biriktir);
    Tfceptel ceptel(ctx, &form1);
    form1.setPhoneFileWindow(&ceptel);
    TForm5 form5(ctx, &form1);
    form1.setEokulWindow(&form5);

    // The opening password, when the first user has one; no login, no program.
    {
        TFLogin login(ctx);
        if (login.login().required()) {
            if (!login.run())
                return 0;
            form1.afterLogin();
        }
    }

    // The record forms come after the login, which may hide classes from the student form's view.
    TFOgrenci ogrenci(ctx, &form1);
    TFPersonel personel(ctx, &form1);
    TFDiger diger(ctx, &form1);
    TFGrup grup(ctx, &form1);
    TFTekrar tekrar(ctx, form1.secim(), &form1);
    form1.setRecordForms({&ogrenci, &personel, &diger, &grup, &tekrar});

    anaMenu.show();

    TForm2 form2(ctx, &form1);
    form1.setSettingsWindow(&form2);
    anaMenu.setSettingsWindow(&form2);
    TsmsForm sms(ctx, gateway, &form1);
    form1.setComposeWindow(&sms);
    form64.setComposeWindow(&sms);
    anaMenu.setWindows(&form1, &sms, &form64);
    sms.enableFieldMenus(true, false);
    // One sending run for every window: a sending never starts while another one works.
    TfDevamIlk devamIlk(ctx, sms.sendRun(), &form1, &form1);
    TFdevam devam(ctx, sms.sendRun(), &form1, &form1);
    form1.setAbsenceWindows(&devamIlk, &devam);
    TFMektup mektup(ctx, sms.sendRun(), &form1, &form1);
    anaMenu.setLetterWindow(&mektup);
    TFSerbestEx serbestEx(ctx, gateway, &form1);
    form1.setSerbestExWindow(&serbestEx);
    anaMenu.setSerbestExWindow(&serbestEx);

    // A new installation: the settings window on the tab that start-up said must be filled.
    QTimer::singleShot(0, &form1, &TForm1::openFirstSetup);
    announceReadiness(&anaMenu);

    return app.exec();
}
} // namespace

int main(int argc, char **argv)
{
    // The last net: whatever a step lets through ends the program with a message, never with an
    // abort.
    lumo::startup::settleLocalTimeZone();
    try {
        return runProgram(argc, argv);
    } catch (const std::exception &e) {
        const QString what = QString::fromUtf8(e.what());
        std::fprintf(stderr, "%s\n", e.what());
        QApplication app(argc, argv);
        installQtTurkish(app);
        QtPrompter().info(QStringLiteral("Program beklenmeyen bir hata yüzünden kapanıyor:\r") + what);
        return 1;
    }
}
