/*
 * Prints the mobile numbers found in the named vCard files, then their count, and succeeds only
 * when there is at least one.
 */
#include "vcard_cmd.h"

#include "cli.h"
#include "cliprogram.h"

#include "imports/vcard.h"

#include <QFileInfo>

namespace lumo::cli {

int vcardCommand(Program &p, const QStringList &args, QTextStream &out, QTextStream &)
{
    const Parsed a = parse(args, {}, {});
    if (a.words.isEmpty())
        throw UsageError{QStringLiteral("Kullanım: lumosms-cli vcf DOSYA|KLASÖR ...")};
    QStringList files;
    // A folder is replaced by the files vcfFilesIn finds; other words pass unchecked, so the list
    // is empty only when the words are folders without such files.
    for (const QString &w : a.words)
        files << (QFileInfo(w).isDir() ? vcfFilesIn(w) : QStringList{w});
    if (files.isEmpty()) {
        p.prompter.info(vcard::MsgNoFiles);
        return BadInput;
    }
    const PhoneFileExtract e = extractMobileNumbers(files, p.prompter);
    for (const QString &l : e.lines)
        out << l << Qt::endl;
    out << e.count << Qt::endl;
    return e.count > 0 ? Ok : BadInput;
}

} // namespace lumo::cli
