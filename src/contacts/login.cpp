#include "login.h"

#include "password.h"

#include "core/errors.h"
#include "core/filter.h"
#include "core/seams.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/store.h"
#include "core/tableview.h"
#include "core/schema.h"
#include "core/database.h"

namespace lumo {

Login::Login(Store &store, DegerDeposu &settings, Prompter &prompter)
    : m_store(store), m_settings(settings), m_prompter(prompter)
{}

bool Login::required()
{
    // Without a connection there is no users row and no student to protect: start-up has
    // already said why, and the program goes on without the login.
    if (!m_store.contacts().isOpen())
        return false;
    TableView &k = m_store.kullanicilar();
    try {
        if (!k.isOpen())
            k.open();
        k.first();
        return !k.isEmpty() && !k.text(u"sifre").isEmpty();
    } catch (const DataError &e) {
        // The data can be reached but the lock cannot be read: ask rather than open it.
        m_prompter.info(e.message());
        return true;
    }
}

Login::Result Login::tamam(const QString &user, const QString &password, AccountValues &account)
{
    try {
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
        if (!password::isHashed(stored)) { // an older database: keep the digest from now on
            k.edit();
            k.setValue(u"sifre", password::hash(password));
            k.post();
        }
        const qint64 row = k.currentKey();
        AccountValues a;
        a.kadi = user;
        a.gonderen = k.text(u"Gonderen");
        a.kullaniciAdi = k.text(u"nilosms_kullaniciAdi");
        a.sifre = k.text(u"nilosms_sifresi");
        a.weburl = k.text(u"weburl");
        a.satir = row;
        // The user's classes are hidden before the user gets in, or the user does not get in.
        try {
            hideClasses(k.text(u"yasak"));
        } catch (const DataError &e) {
            m_prompter.info(login::MsgNotHidden + e.message());
            return Result::Stay;
        }
        m_loggedIn = true;
        m_settings.writeRegistry(QStringLiteral("kadi"), user);
        account = a;
        return Result::LoggedIn;
    } catch (const DataError &e) {
        m_prompter.info(e.message());
        return Result::Stay;
    }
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

bool isEmptyValue(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The waiting row of a student who is in `teldefteri` again (imported while the class was
// hidden) yields to the present row, which is the newer one; only the columns that the present
// row leaves empty take the waiting row's values, so nothing typed by hand is lost.
void yieldToPresent(Database &db, qint64 presentKey, const TableView &waiting)
{
    const TableDef &t = schema::teldefteri;
    const QString key = db.rowKey(t);
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << (c.stored() ? Database::quoteIdentifier(c.qname()) : QStringLiteral("NULL"));
    QVariantList present;
    db.query(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM teldefteri WHERE ") + key +
                 QStringLiteral("=?"),
             {presentKey}, [&](const SqlRow &r) {
                 for (int i = 0; i < r.count(); ++i)
                     present << r.value(i);
                 return false;
             });
    QStringList sets;
    QVariantList params;
    for (size_t i = 0; i < t.columns.size() && int(i) < present.size(); ++i) {
        const ColumnDef &c = t.columns[i];
        if (!c.stored() || waiting.columnIndex(c.qname()) < 0)
            continue;
        const QVariant mine = waiting.value(c.qname());
        if (!isEmptyValue(present[int(i)]) || isEmptyValue(mine))
            continue;
        sets << Database::quoteIdentifier(c.qname()) + QStringLiteral("=?");
        params << db.toWritten(c, mine);
    }
    if (sets.isEmpty())
        return;
    params << presentKey;
    db.exec(QStringLiteral("UPDATE teldefteri SET ") + sets.join(u',') + db.rowVersionBump(schema::teldefteri) +
                QStringLiteral(" WHERE ") + key + QStringLiteral("=?"),
            params);
}

// Step 2 of the login: the waiting rows of every class the user may see go back to the students.
void returnWaiting(Database &db, TableView &side, TableView &students)
{
    const QString key = db.rowKey(schema::teldefteri);
    bool updated = false;
    side.first();
    while (!side.isEmpty()) {
        const QVariant no = side.value(u"ogrencino");
        QVariant present;
        if (!no.isNull())
            present = db.scalar(QStringLiteral("SELECT ") + key + QStringLiteral(" FROM teldefteri WHERE \"ogrencino\"=?"),
                                {no});
        if (!present.isNull()) {
            yieldToPresent(db, present.toLongLong(), side);
            updated = true;
        } else {
            students.append();
            try {
                copyRow(side, students);
                students.post();
            } catch (...) {
                students.cancel();
                throw;
            }
        }
        side.first();
        side.remove();
    }
    if (updated)
        students.refresh();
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
    Database &db = m_store.contacts();
    TableView &students = m_store.teldefteri();
    TableView &side = m_store.teldefteri2();
    if (!students.isOpen())
        students.open();
    struct Finish {
        TableView &side, &students;
        ~Finish()
        {
            side.close();
            try {
                students.setFiltered(false);
                students.setFilter(QString());
            } catch (...) {}
        }
    } finish{side, students};
    // After a rollback the views drop the rows that never came to be.
    auto reread = [&] {
        try {
            students.setFiltered(false);
            students.refresh();
        } catch (...) {}
        side.close();
    };

    // The two moves are separate: when the return fails those students stay hidden, which is
    // safe; when the hiding fails the caller refuses the login.
    try {
        Database::Transaction tx(db);
        // Empty fields of present students filled from the waiting rows they read.
        db.lockForWriting(schema::teldefteri);
        side.open();
        if (!shown.isEmpty())
            side.applyFilter(u'(' + shown.join(QStringLiteral(" and ")) + u')');
        else
            side.setFiltered(false);
        returnWaiting(db, side, students);
        tx.commit();
    } catch (const DataError &e) {
        reread();
        m_prompter.info(login::MsgNotReturned + e.message());
    }
    if (hidden.isEmpty())
        return;
    try {
        Database::Transaction tx(db);
        side.open();
        side.setFiltered(false);
        students.applyFilter(hidden.join(QStringLiteral(" or ")));
        moveAll(students, side);
        tx.commit();
    } catch (const DataError &) {
        reread();
        throw;
    }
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
