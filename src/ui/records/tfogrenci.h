#pragma once

#include "ui/widgets/recordform.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumo {

// "Öğrenci Kaydı...": the student form over the current row of the student view. Created once
// after the login; keeps its preset class between openings.
class TFOgrenci : public RecordForm {
    Q_OBJECT
public:
    TFOgrenci(AppContext &ctx, QWidget *parent = nullptr);

    // "Yeni Öğrenci Kişi Ekle" / "Öğrenci Ekle": a new row, "Ekle ve Devam Et (F12)" shown.
    int yeniOgrenci();
    // "Bilgi Değiştir/Düzelt": the current row, "Ekle ve Devam Et (F12)" hidden.
    int ogrenciDegistir();
    // A new row, with the preset class when one is chosen.
    void yenikayit();
    // A class chosen in "Sonraki kayıtlar için sınıf seçiniz".
    void ComboBox1Change();
    // The class box and the preset box from "siniflar.mts".
    void reloadClasses();

    void EkleDevamClick();
    void EkleKapatClick();
    void KapatClick();
    // Leaving a phone box.
    void TelefonExit(QLineEdit *box);

private:
    QLineEdit *edit(const QString &objectName);
    // The boxes into the row and the row posted; a refused row is told and cancelled.
    // BoxRefused: the form stays open (also when the other PC's values were kept); Dropped: the
    // row was deleted on another PC and let go.
    enum class Saved { Yes, BoxRefused, RowRefused, Dropped };
    Saved saveRow();
    // The preset class into the class box and the row being entered, when one is chosen.
    void presetClass();

    QLineEdit *m_no;
    QComboBox *m_class;
    QLineEdit *m_phones[3];
    QComboBox *m_preset;
    QPushButton *m_continue;
};

} // namespace lumo
