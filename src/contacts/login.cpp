#include "login.h"

#include "password.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"

namespace lumo {

Login::Login(Store &store, DegerDeposu &settings, Prompter &prompter)
    : m_store(store), m_settings(settings), m_prompter(prompter)
{
}

bool Login::required()
{
    TableView &k = m_store.kullanicilar();
    if (!k.isOpen())
        k.open();
    k.first();
    return !k.isEmpty() && !k.text(u"sifre").isEmpty();
}

Login::Result Login::tamam(const QString &user, const QString &password, AccountValues &account)
{
    TableView &k = m_store.kullanicilar();
    if (!k.isOpen())
        k.open();
    k.setFiltered(false);
    if (!k.locate(QStringLiteral("KAdi"), user)) {
        m_prompter.info(login::MsgUnknownUser);
        return Result::Stay;
    }
    const QString stored = k.text(u"sifre");
    if (!password::verify(stored, password)) {
        ++m_wrong;
        m_prompter.info(login::MsgWrongPassword);
        return m_wrong > 3 ? Result::EndProgram : Result::Stay;
    }
    m_loggedIn = true;
    if (!password::isHashed(stored)) { // an older database: keep the digest from now on
        k.edit();
        k.setValue(u"sifre", password::hash(password));
        k.post();
    }
    m_settings.writeRegistry(QStringLiteral("kadi"), user);
    account.kadi = user;
    account.gonderen = k.text(u"Gonderen");
    account.kullaniciAdi = k.text(u"nilosms_kullaniciAdi");
    account.sifre = k.text(u"nilosms_sifresi");
    account.weburl = k.text(u"weburl");
    try {
        hideClasses(k.text(u"yasak"));
    } catch (const DataError &e) {
        m_prompter.info(e.message());
    }
    return Result::LoggedIn;
}

namespace {
void copyRow(const TableView &from, TableView &to)
{
    for (const QString &c : to.columnNames())
        if (from.columnIndex(c) >= 0)
            to.setValue(c, from.value(c));
}

// Moves every row of `from` (as filtered) into `to`, column by column of the same name.
void moveAll(TableView &from, TableView &to)
{
    from.first();
    while (!from.isEmpty()) {
        to.append();
        try {
            copyRow(from, to);
            to.post();
        } catch (...) {
            to.cancel();
            throw;
        }
        from.first();
        from.remove();
    }
}
} // namespace

void Login::hideClasses(const QString &yasak)
{
    QStringList hidden, shown;
    for (const QString &name : yasak.split(u';')) {
        if (name.isEmpty()) // a list ending in ";" names no class without a name
            continue;
        hidden << QStringLiteral("(sinifi=") + filter::quote(name) + u')';
        shown << QStringLiteral("(sinifi<>") + filter::quote(name) + u')';
    }
    TableView &students = m_store.teldefteri();
    TableView &side = m_store.teldefteri2();
    if (!students.isOpen())
        students.open();
    Database::Transaction tx(m_store.contacts());
    struct Finish {
        TableView &side, &students;
        ~Finish()
        {
            side.close();
            try {
                students.setFiltered(false);
                students.setFilter(QString());
            } catch (...) {
            }
        }
    } finish{side, students};
    side.open();
    if (!shown.isEmpty())
        side.applyFilter(u'(' + shown.join(QStringLiteral(" and ")) + u')');
    else
        side.setFiltered(false);
    moveAll(side, students);
    if (!hidden.isEmpty()) {
        side.setFiltered(false);
        students.applyFilter(hidden.join(QStringLiteral(" or ")));
        moveAll(students, side);
    }
    tx.commit();
}

Login::ChangeResult Login::changePassword(const QString &loggedInUser, const QString &newUser, const QString &password,
                                          const QString &repeat)
{
    if (password != repeat) {
        m_prompter.info(login::MsgPasswordsDiffer);
        return ChangeResult::Differ;
    }
    TableView &k = m_store.kullanicilar();
    if (!k.isOpen())
        k.open();
    k.setFiltered(false);
    const bool found = k.locate(QStringLiteral("KAdi"), loggedInUser);
    try {
        if (found)
            k.edit();
        else
            k.append();
        k.setValue(u"KAdi", newUser);
        k.setValue(u"sifre", password::hash(password));
        k.post();
    } catch (...) {
        k.cancel();
        throw;
    }
    m_prompter.info(login::MsgPasswordChanged);
    return ChangeResult::Changed;
}

} // namespace lumo
