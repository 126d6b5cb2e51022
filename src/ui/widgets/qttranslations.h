// Qt's own texts (file dialogs, standard buttons, context menus) in Turkish.
#pragma once

#include <QStringList>

class QCoreApplication;

namespace lumo {

// Folders searched for "qtbase_tr.qm": Qt's translations folder, then "translations" beside the
// executable (a copied Windows installation).
QStringList qtTranslationFolders();

// Installs Qt's Turkish translations whatever the machine's locale, since the program's own texts
// are Turkish everywhere. Returns false when no translation file was found.
bool installQtTurkish(QCoreApplication &app);

} // namespace lumo
