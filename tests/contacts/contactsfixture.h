/*
 * Gives the contact tests a filled database with open views and a selection object wired to them.
 * Rows are inserted straight into the tables first and the views opened afterwards, so the views
 * start out with them. Rows a test adds later by SQL need a refresh before a view shows them. Two
 * helpers read back the marks and the recipient list, and the latest count label of each tab is
 * kept for checking.
 */
#pragma once

#include "contacts/selection.h"
#include "core/store.h"
#include "support/programfixture.h"
#include "support/marking.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace lumo::test {

// A small school: two classes and a few more, staff and others, the views open.
class ContactsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.openContacts();
        // The phones cover the cases the tests rely on: with and without a leading zero, with
        // country code, a landline with spaces, and none. A null birth date or an empty phone is
        // stored as NULL.
        struct S {
            int no;
            const char *name, *cls, *t1, *t2;
            double total;
            const char *born;
        } students[] = {
            {101, "Ali Yılmaz", "9A", "05321112233", "", 3, "2010-12-15 00:00:00"},
            {102, "Ayşe Kaya", "9A", "5441112233", "05051112233", 0, "2011-03-01 00:00:00"},
            {103, "Zeynep Şahin", "10B", "0312 444 55 66", "", 2.5, nullptr},
            {104, "Mehmet Öz", "10B", "", "05331112233", 0, "2009-12-15 00:00:00"},
            {105, "Elif Çelik", "11C", "905551112233", "", 1, "2010-06-30 00:00:00"},
        };
        for (const auto &s : students)
            fx.exec(QStringLiteral("INSERT INTO teldefteri (ogrencino, \"AdiSoyadi\", \"Sinifi\", \"Telefon1\", "
                                   "\"Telefon2\", \"toplamDevamsizlik\", dogumgunu) VALUES (?,?,?,?,?,?,?)"),
                    {s.no, QString::fromUtf8(s.name), QString::fromUtf8(s.cls),
                     *s.t1 ? QVariant(QString::fromUtf8(s.t1)) : QVariant(),
                     *s.t2 ? QVariant(QString::fromUtf8(s.t2)) : QVariant(), s.total,
                     s.born ? QVariant(QString::fromUtf8(s.born)) : QVariant()});
        // One staff field can hold several numbers separated by semicolons, with or without one at
        // the end: Veli has two, Nur one and Can none.
        fx.exec(QStringLiteral("INSERT INTO personel (\"AdiSoyadi\", \"Bransi\", \"Gorevi\", \"Telefonlar\") VALUES "
                               "('Veli Hoca', 'Matematik', 'Öğretmen', '05321110000;05441110000'),"
                               "('Nur Hoca', 'Fizik', 'Öğretmen', '05051110000;'),"
                               "('Can Bey', 'Fizik', 'Müdür', '')"));
        fx.exec(QStringLiteral("INSERT INTO diger (adisoyadi, grubu, \"Telefonlar\") VALUES "
                               "('Servisçi Ahmet', 'Servis', '05321119999'), ('Kantin', 'Kantin', '')"));
        for (TableView *v : {&fx.store->teldefteri(), &fx.store->personel(), &fx.store->diger()})
            v->open();
        // The tab value is used as an index into labels, so it must stay below 4.
        QObject::connect(&secim, &Secim::countChanged, [this](ContactTab tab, const QString &l) { labels[int(tab)] = l; });
    }
    // Returns the keys of the marked rows in ascending order: the student number for teldefteri,
    // the table's row key for others. The table name must be one the schema knows.
    QVariantList marked(const QString &table)
    {
        return fx.store->contacts().firstColumn(
            QStringLiteral("SELECT ") +
            (table == u"teldefteri" ? QStringLiteral("ogrencino") : fx.store->contacts().rowKey(*schema::find(table))) +
            QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + markedHere(fx.store->contacts(), table) +
            QStringLiteral(" ORDER BY 1"));
    }
    // The list the compose window would receive.
    QString composeList(const std::function<void(const Secim::ComposeOpener &)> &build)
    {
        // Stays as it is when the builder never calls the opener, which a test can then tell from
        // a window opened with an empty list.
        QString got = QStringLiteral("<not opened>");
        build([&](const QString &l) { got = l; });
        return got;
    }

    // Must be declared before secim, which is built from its store, prompter and clock.
    ProgramFixture fx;
    Secim secim{*fx.store, fx.prompter, fx.clock};
    QString labels[4];
};

} // namespace lumo::test
