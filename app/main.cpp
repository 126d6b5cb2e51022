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
#include "ui/main/programwindows.h"
#include "ui/widgets/qtseams.h"
#include "ui/widgets/qttranslations.h"
#include "ui/main/tform1.h"
#include "ui/widgets/uihelpers.h"
#include "ui/main/readysignal.h"
#include "ui/main/tfanamenu.h"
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
    for (const QString &name :
         {setting::MakerSite, setting::SmsServiceSite, setting::WebPanel, setting::ProductSite, setting::HelpSite})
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
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Boş bir program klasörünü deneme okuluyla doldurur."));
    const QCommandLineOption gatewayOpt(QStringLiteral("gateway"), QStringLiteral("Bu çalışma için SMS sunucusu adresi."),
                                        QStringLiteral("URL"));
    const QCommandLineOption statusOpt(QStringLiteral("status-url"), QStringLiteral("Bu çalışma için iletim durumu adresi."),
                                       QStringLiteral("URL"));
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

    ProgramWindows::Steps steps;
    // The first start of the day leaves a checked backup; every bulk change makes one first.
    steps.afterMainWindow = [&ctx](ProgramWindows &) {
        backup::Backups backups(ctx.store, *ctx.settings, ctx.clock, ctx.prompter);
        backups.daily();
        backups.installBeforeChangeHook();
    };
    steps.eokulWindow = [](AppContext &c, TForm1 *main) -> std::unique_ptr<QDialog> {
        return std::make_unique<TForm5>(c, main);
    };
    ProgramWindows windows;
    if (!windows.open(ctx, gateway, steps))
        return 0;

    // A new installation: the settings window on the tab that start-up said must be filled.
    QTimer::singleShot(0, windows.form1.get(), &TForm1::openFirstSetup);
    announceReadiness(windows.menu.get());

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
