#pragma once

#include "core/context.h"
#include "messaging/gateway.h"
#include "support/gatewaysim.h"
#include "support/programfixture.h"
#include "ui/main/programwindows.h"
#include "ui/main/tfanamenu.h"
#include "ui/main/tfara.h"
#include "ui/absence/tfdevam.h"
#include "ui/absence/tfdevamilk.h"
#include "ui/absence/tfmektup.h"
#include "ui/imports/tfexcel.h"
#include "ui/main/tflogin.h"
#include "ui/compose/tfbiriktir.h"
#include "ui/imports/tfceptel.h"
#include "ui/main/tform1.h"
#include "ui/settings/tform2.h"
#include "ui/compose/tform64.h"
#include "ui/records/tfdiger.h"
#include "ui/records/tfgrup.h"
#include "ui/records/tfogrenci.h"
#include "ui/records/tfpersonel.h"
#include "ui/records/tftekrar.h"
#include "ui/imports/tfserbestex.h"
#include "ui/compose/tsmsform.h"
#include "ui/widgets/uihelpers.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

namespace lumo::test {

// The program's windows, made and wired by the program's own `ProgramWindows`, on a fresh program
// folder with the test seams and the gateway simulator behind them.
class UiHarness {
public:
    struct Options {
        bool withSimulator = true;
        GatewaySim::Options sim;
        // Rows put into the contact database before the windows are made.
        std::function<void(Database &)> seed;
        bool account = true; // the gateway account in the first users row
        // Runs on the program folder after seeding, before the windows are made.
        std::function<void(const ProgramFolder &)> beforeWindows = {};
        // false: the simulator runs but its addresses are not in the settings (a new installation).
        bool gatewaySettings = true;
        // Makes the e-Okul browser window, as the program does; none: no such window.
        std::function<std::unique_ptr<QDialog>(AppContext &, TForm1 *)> eokulWindow = {};
        // What the user types into the opening password window, which start-up shows when the
        // first user has a password; without a password there, the test fails instead of waiting.
        QString loginUser = QStringLiteral("mudur");
        QString loginPassword = {};
        // Runs where the program makes its daily backup: the main window made, no login yet.
        std::function<void(ProgramWindows &)> afterMainWindow = {};
    };
    UiHarness();
    explicit UiHarness(Options options);
    ~UiHarness();

    ProgramFixture fx{true};
    ScreenKeeper screenKeeper; // installed as the program installs it
    std::unique_ptr<GatewaySim> sim;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<Gateway> gateway;
    ProgramWindows windows;
    std::unique_ptr<TFAnaMenu> &menu = windows.menu;
    std::unique_ptr<TForm1> &form1 = windows.form1;
    std::unique_ptr<TForm64> &form64 = windows.form64;
    std::unique_ptr<TFAra> &ara = windows.ara;
    std::unique_ptr<TForm2> &form2 = windows.form2;
    std::unique_ptr<TsmsForm> &sms = windows.sms;
    std::unique_ptr<TfDevamIlk> &devamIlk = windows.devamIlk;
    std::unique_ptr<TFdevam> &devam = windows.devam;
    std::unique_ptr<TFMektup> &mektup = windows.mektup;
    std::unique_ptr<TFexcel> &excel = windows.excel;
    std::unique_ptr<TFOgrenci> &ogrenci = windows.ogrenci;
    std::unique_ptr<TFPersonel> &personel = windows.personel;
    std::unique_ptr<TFDiger> &diger = windows.diger;
    std::unique_ptr<TFGrup> &grup = windows.grup;
    std::unique_ptr<TFTekrar> &tekrar = windows.tekrar;
    std::unique_ptr<TFSerbestEx> &serbestEx = windows.serbestEx;
    std::unique_ptr<TfBiriktir> &biriktir = windows.biriktir;
    std::unique_ptr<Tfceptel> &ceptel = windows.ceptel;

    TestPrompter &prompter() { return fx.prompter; }
    // The sent log read anew, on its last row.
    TableView &lastLog();
    Store &store() { return ctx->store; }
};

// Qt's model checker on `model` for as long as it lives; what it finds is collected (not only
// printed), so a test can fail on it.
class ModelCheck {
public:
    explicit ModelCheck(QAbstractItemModel *model);
    ~ModelCheck();
    const QStringList &findings() const;

private:
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Runs `inside` once `dialog` runs modally, then closes it; `open` starts the modal call.
void whileModal(QDialog *dialog, const std::function<void()> &inside, const std::function<void()> &open);

// LUMO_GRAB=folder: a picture of `w` as NAME.png there, for a look by eye.
void grabIfAsked(QWidget *w, const char *name);

// A small school used by the window tests.
void seedSchool(Database &db);

// Ends the test with a failure that names the control looked for (GoogleTest reports the
// exception), where a null pointer would crash it without a word.
[[noreturn]] void missingControl(const char *type, const QString &name, const QObject *parent);

// The control `name` of type T below `parent`; a missing one fails the test, naming it.
template <typename T>
T *child(const QObject *parent, const QString &name)
{
    if (parent)
        if (T *c = parent->findChild<T *>(name))
            return c;
    missingControl(T::staticMetaObject.className(), name, parent);
}

} // namespace lumo::test
