#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lumo::test {

// Writes an .xlsx whose sheet `sheet` holds `rows` (the first is the heading row). A value made
// of digits only (no leading zero), or with one decimal point, goes in as a number cell, as
// Excel stores a typed mark; everything else, phone numbers with their leading 0 included, as
// text. An empty value leaves the cell out.
void writeTableSheet(const QString &path, const QList<QStringList> &rows, const QString &sheet = QStringLiteral("Sayfa1"));

} // namespace lumo::test
