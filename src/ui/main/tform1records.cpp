// The main window's record-editing, export and re-import commands.
#include "ui/main/tform1.h"

#include "ui/records/tfdiger.h"
#include "ui/records/tfgrup.h"
#include "ui/records/tfogrenci.h"
#include "ui/records/tfpersonel.h"
#include "ui/records/tftekrar.h"

#include "contacts/records.h"
#include "contacts/tablefile.h"
#include "core/context.h"
#include "core/tableview.h"

#include <QFileInfo>

namespace lumo {

namespace {
const QString MsgRegistrationForm = QStringLiteral(
    "Excel dosyası açılacak!!! kayıtları girdikten sonra belgeyi istediğiniz bir yere kayıt edin.Tekrar programa "
    "girdiğinizde E-okul Aktarım modülünden kayırları içeri aktarabilirsiniz.");
const QString MsgNoRegistrationForm = QStringLiteral(
    "Kayıt formu \"%1\" bulunamadı.\rProgramı yeniden kurarak ya da okulunuzun bilgi işlem sorumlusundan dosyayı "
    "isteyerek veriler klasörüne koyunuz.");
const QString MsgNumbersFixed = QStringLiteral("%1 öğrencinin cep telefonu numarası Telefon1 alanına aktarıldı.");
} // namespace

void TForm1::tabloyuKaydetExcel(TableView &table)
{
    guarded([&] { tablefile::tabloyuKaydetExcel(table, m_ctx.prompter, m_ctx.shell.documentsDir()); });
}

void TForm1::tabloyuAlCSV(TableView &table)
{
    // The counts and the class menu follow the rows, also after a stop half-way.
    auto recount = [&] {
        if (&table == &m_ctx.store.teldefteri()) {
            m_secim->label1iYenile();
            fillClassMenu();
        } else {
            m_secim->label8iYenile();
        }
    };
    guarded([&] {
        try {
            tablefile::tabloyuAlCSV(table, m_ctx.prompter, m_ctx.shell.documentsDir());
        } catch (...) {
            guarded(recount);
            throw;
        }
        recount();
    });
}

void TForm1::newStudent()
{
    if (!m_forms.ogrenci)
        return;
    guarded([&] {
        m_forms.ogrenci->yeniOgrenci();
        m_secim->label1iYenile();
        fillClassMenu();
    });
}

void TForm1::changeStudent()
{
    if (!m_forms.ogrenci)
        return;
    guarded([&] {
        m_forms.ogrenci->ogrenciDegistir();
        fillClassMenu();
    });
}

namespace {
RecordForm *formOf(const RecordForms &f, ContactTab tab)
{
    switch (tab) {
    case ContactTab::Staff:
        return f.personel;
    case ContactTab::Groups:
        return f.grup;
    case ContactTab::Others:
        return f.diger;
    case ContactTab::Students:
        break;
    }
    return nullptr;
}
} // namespace

void TForm1::addRecord(ContactTab tab)
{
    if (tab == ContactTab::Students)
        return newStudent();
    RecordForm *form = formOf(m_forms, tab);
    if (!form)
        return;
    guarded([&] {
        form->runNew();
        if (tab == ContactTab::Staff)
            m_secim->label8iYenile();
        else if (tab == ContactTab::Others)
            m_secim->label9uYenile();
    });
}

void TForm1::changeRecord(ContactTab tab)
{
    if (tab == ContactTab::Students)
        return changeStudent();
    RecordForm *form = formOf(m_forms, tab);
    if (form)
        guarded([&] { form->runChange(); });
}

void TForm1::deleteRecords(ContactTab tab)
{
    guarded([&] {
        Store &s = m_ctx.store;
        switch (tab) {
        case ContactTab::Students:
            kayit::seciliOgrencileriSil(s.teldefteri(), m_ctx.prompter);
            m_secim->label1iYenile();
            fillClassMenu();
            break;
        case ContactTab::Staff:
            kayit::seciliPersoneliSil(s.personel(), m_ctx.prompter);
            m_secim->label8iYenile();
            break;
        case ContactTab::Groups:
            kayit::aktifKaydiSil(s.gruplar(), QStringLiteral("Grupadi"), m_ctx.prompter);
            break;
        case ContactTab::Others:
            kayit::aktifKaydiSil(s.diger(), QStringLiteral("adisoyadi"), m_ctx.prompter);
            m_secim->label9uYenile();
            break;
        }
    });
}

void TForm1::changeClassOfMarked()
{
    guarded([&] {
        if (kayit::sinifDegistir(m_ctx.store.teldefteri(), m_ctx.prompter) >= 0) {
            m_secim->label1iYenile();
            fillClassMenu();
        }
    });
}

void TForm1::fixStudentNumbers()
{
    guarded([&] { m_ctx.prompter.info(MsgNumbersFixed.arg(kayit::ogrenciNumaralariniDuzenle(m_ctx.store.teldefteri()))); });
}

void TForm1::fixStaffNumbers()
{
    guarded([&] { kayit::personelNumaralariniDuzenle(m_ctx.store.personel(), m_ctx.prompter); });
}

void TForm1::newGroupFromMarked()
{
    if (!m_forms.grup)
        return;
    guarded([&] {
        kayit::yeniGrupBaslat(m_ctx.store);
        m_forms.grup->runPrepared();
        showTab(2);
    });
}

void TForm1::openRegistrationForm()
{
    m_ctx.prompter.info(MsgRegistrationForm);
    const QString path = m_ctx.folder().dataFile(QStringLiteral("SMSKayit.xls"));
    if (!QFileInfo::exists(path)) {
        m_ctx.prompter.info(MsgNoRegistrationForm.arg(QFileInfo(path).fileName()));
        return;
    }
    m_ctx.shell.openPath(path);
}

void TForm1::showRepeatedNumbers()
{
    if (m_forms.tekrar)
        guarded([&] { m_forms.tekrar->tekrarlariGoster(); });
}

} // namespace lumo
