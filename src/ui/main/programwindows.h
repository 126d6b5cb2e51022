#pragma once
// The program's windows, made and wired once: the program's start and the window tests share it.

#include <QtGlobal>
#include <functional>
#include <memory>

class QDialog;

namespace lumo {

class Gateway;
class TFAnaMenu;
class TFAra;
class TFDiger;
class TFGrup;
class TFLogin;
class TFMektup;
class TFOgrenci;
class TFPersonel;
class TFSerbestEx;
class TFTekrar;
class TFdevam;
class TFexcel;
class TForm1;
class TForm2;
class TForm64;
class TfBiriktir;
class TfDevamIlk;
class Tfceptel;
class TsmsForm;
struct AppContext;

// Every window the program starts with, in its creation order, with the links between them. The
// windows live as long as this object; they are made by `open`.
class ProgramWindows {
public:
    struct Steps {
        // Runs once the main window has opened the database, before the other windows (the
        // program's daily backup).
        std::function<void(ProgramWindows &)> afterMainWindow;
        // Answers the opening password window; true when a user logged in. None: it is shown.
        std::function<bool(TFLogin &)> login;
        // The main menu shows as soon as the windows it opens exist, and asks the gateway for the
        // credit once it has painted. The window tests keep it hidden (and that request unsent)
        // unless a test shows it.
        bool showMenu = true;
        // Makes the e-Okul browser window (a library of its own); none: the program has no such
        // window.
        std::function<std::unique_ptr<QDialog>(AppContext &, TForm1 *)> eokulWindow;
    };

    ProgramWindows();
    ~ProgramWindows();
    Q_DISABLE_COPY_MOVE(ProgramWindows)

    // Makes and wires the windows and shows the main menu. False when the program is to end
    // instead: the main window said so, or the opening password was not given.
    bool open(AppContext &ctx, Gateway &gateway, const Steps &steps);

    std::unique_ptr<TFAnaMenu> menu;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm64> form64;
    std::unique_ptr<TFAra> ara;
    std::unique_ptr<TFexcel> excel;
    std::unique_ptr<TfBiriktir> biriktir;
    std::unique_ptr<Tfceptel> ceptel;
    std::unique_ptr<QDialog> eokul;
    std::unique_ptr<TFOgrenci> ogrenci;
    std::unique_ptr<TFPersonel> personel;
    std::unique_ptr<TFDiger> diger;
    std::unique_ptr<TFGrup> grup;
    std::unique_ptr<TFTekrar> tekrar;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TsmsForm> sms;
    std::unique_ptr<TfDevamIlk> devamIlk;
    std::unique_ptr<TFdevam> devam;
    std::unique_ptr<TFMektup> mektup;
    std::unique_ptr<TFSerbestEx> serbestEx;

    // Deletes the windows in the reverse of their creation order.
    void close();
};

} // namespace lumo
