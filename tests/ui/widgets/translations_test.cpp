// Qt's own dialogs speak Turkish whatever the machine's locale.
#include "ui/widgets/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace lumo;

TEST(QtTranslations, FileDialogAndButtonsAreTurkishUnderAnEnglishLocale)
{
    // Holds the default locale from before the test. English applies only while the translation is
    // installed, which shows that the choice of language does not follow the locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(installQtTurkish(*qApp)) << "qtbase_tr.qm not found in " << qtTranslationFolders().join(u' ').toStdString();
    QLocale::setDefault(before);

    // Made after the installation, since the buttons take their captions when they are created.
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("İptal"));
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("Tamam"));

    // The widget dialog, as the file dialog the secretary opens every morning is drawn here.
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    // A native dialog would have no Qt labels to look through.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        labels << l->text();
    // The ampersand in the second caption marks its shortcut letter and is part of the label's
    // text. "Look in:" is Qt's untranslated caption, which would still be there if the translation
    // had not reached the dialog.
    EXPECT_TRUE(labels.contains(QStringLiteral("Arama konumu:"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Dosya a&dı:"))) << labels.join(u'|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join(u'|').toStdString();
}
