#pragma once

#include <QStringList>
#include <QTextStream>

namespace lumo::cli {

class Program;

// "vcf DOSYA|KLASÖR ...": the mobile numbers of phone contact files (a folder: its .vcf files),
// one line each, then their count, as the phone-file window's "Aktar" writes them.
int vcardCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace lumo::cli
