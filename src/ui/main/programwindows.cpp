#include "ui/main/programwindows.h"

#include "ui/main/tfanamenu.h"
#include "ui/main/tfara.h"
#include "ui/compose/tfbiriktir.h"
#include "ui/imports/tfceptel.h"
#include "ui/absence/tfdevam.h"
#include "ui/absence/tfdevamilk.h"
#include "ui/records/tfdiger.h"
#include "ui/imports/tfexcel.h"
#include "ui/records/tfgrup.h"
#include "ui/main/tflogin.h"
#include "ui/absence/tfmektup.h"
#include "ui/records/tfogrenci.h"
#include "ui/main/tform1.h"
#include "ui/settings/tform2.h"
#include "ui/compose/tform64.h"
#include "ui/records/tfpersonel.h"
#include "ui/imports/tfserbestex.h"
#include "ui/records/tftekrar.h"
#include "ui/compose/tsmsform.h"

#include <QDialog>

namespace lumo {

ProgramWindows::ProgramWindows() = default;

ProgramWindows::~ProgramWindows()
{
    close();
}

bool ProgramWindows::open(AppContext &ctx, Gateway &gateway, const Steps &steps)
{
    // All exist before the main menu shows.
    menu = std::make_unique<TFAnaMenu>(ctx, gateway);
    form1 = std::make_unique<TForm1>(ctx, menu.get());
    if (form1->mustEnd())
        return false;
    if (steps.afterMainWindow)
        steps.afterMainWindow(*this);
    form64 = std::make_unique<TForm64>(ctx, gateway, form1.get());
    ara = std::make_unique<TFAra>(ctx, form1.get());
    form1->setSearchWindow(ara.get());
    menu->setWindows(form1.get(), nullptr, form64.get());
    form1->setSentLogWindow(form64.get());
    excel = std::make_unique<TFexcel>(ctx, form1.get(), form1.get());
    form1->setImportWindow(excel.get());
    biriktir = std::make_unique<TfBiriktir>(ctx, form1.get());
    form1->setCollectorWindow(biriktir.get());
    ceptel = std::make_unique<Tfceptel>(ctx, form1.get());
    form1->setPhoneFileWindow(ceptel.get());
    if (steps.eokulWindow) {
        eokul = steps.eokulWindow(ctx, form1.get());
        form1->setEokulWindow(eokul.get());
    }

    // The opening password, when the first user has one; no login, no program.
    {
        TFLogin login(ctx);
        if (login.login().required()) {
            if (!(steps.login ? steps.login(login) : login.run()))
                return false;
            form1->afterLogin();
        }
    }

    // The record forms come after the login, which may hide classes from the student form's view.
    ogrenci = std::make_unique<TFOgrenci>(ctx, form1.get());
    personel = std::make_unique<TFPersonel>(ctx, form1.get());
    diger = std::make_unique<TFDiger>(ctx, form1.get());
    grup = std::make_unique<TFGrup>(ctx, form1.get());
    tekrar = std::make_unique<TFTekrar>(ctx, form1->secim(), form1.get());
    form1->setRecordForms({ogrenci.get(), personel.get(), diger.get(), grup.get(), tekrar.get()});

    if (steps.showMenu)
        menu->show();

    form2 = std::make_unique<TForm2>(ctx, form1.get());
    form1->setSettingsWindow(form2.get());
    menu->setSettingsWindow(form2.get());
    sms = std::make_unique<TsmsForm>(ctx, gateway, form1.get());
    form1->setComposeWindow(sms.get());
    form64->setComposeWindow(sms.get());
    menu->setWindows(form1.get(), sms.get(), form64.get());
    sms->enableFieldMenus(true, false);
    // One sending run for every window: a sending never starts while another one works.
    devamIlk = std::make_unique<TfDevamIlk>(ctx, sms->sendRun(), form1.get(), form1.get());
    devam = std::make_unique<TFdevam>(ctx, sms->sendRun(), form1.get(), form1.get());
    form1->setAbsenceWindows(devamIlk.get(), devam.get());
    mektup = std::make_unique<TFMektup>(ctx, sms->sendRun(), form1.get(), form1.get());
    menu->setLetterWindow(mektup.get());
    serbestEx = std::make_unique<TFSerbestEx>(ctx, gateway, form1.get());
    form1->setSerbestExWindow(serbestEx.get());
    menu->setSerbestExWindow(serbestEx.get());
    return true;
}

// A window goes before the windows it was given.
void ProgramWindows::close()
{
    serbestEx.reset();
    mektup.reset();
    devam.reset();
    devamIlk.reset();
    sms.reset();
    form2.reset();
    tekrar.reset();
    grup.reset();
    diger.reset();
    personel.reset();
    ogrenci.reset();
    eokul.reset();
    ceptel.reset();
    biriktir.reset();
    excel.reset();
    ara.reset();
    form64.reset();
    form1.reset();
    menu.reset();
}

} // namespace lumo
