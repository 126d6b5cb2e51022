#pragma once

#include <QString>

namespace lumo {

class DegerDeposu;
class Prompter;
class Store;
struct AccountValues;

namespace login {
inline const QString MsgUnknownUser = QStringLiteral("Kullanıcı adı yada şifre hatalı...");
inline const QString MsgWrongPassword = QStringLiteral("Yanlış şifre girdiniz.\rLütfen tekrar deneyiniz...");
inline const QString MsgPasswordsDiffer = QStringLiteral("Yeni şifre ile tekrarı aynı değil");
inline const QString MsgPasswordChanged = QStringLiteral(
    "Kullanıcı adını ve şifreniz değiştirildi, Bir sonraki açılışta sizden bu kullanıcı adı ve şifreyle açmanız "
    "istenecektir.");
inline const QString MsgNotHidden = QStringLiteral(
    "Size kapalı sınıfların öğrencileri gizlenemediği için giriş yapılmadı.\r");
inline const QString MsgNotReturned = QStringLiteral(
    "Gizlenmiş öğrencilerin bir kısmı geri getirilemedi, bu öğrenciler şimdilik gizli kalıyor.\r");
} // namespace login

// The opening password: users are rows of `kullanicilar`; the first row decides whether it is
// asked. A login makes the user's row the source of the account values and hides the classes
// named in the user's `yasak` by moving their students into `teldefteri2`.
class Login {
public:
    Login(Store &store, DegerDeposu &settings, Prompter &prompter);

    // Whether the first users row has a password.
    bool required();

    enum class Result { Stay, LoggedIn, EndProgram };
    // "Tamam": user names are found without regard to case, passwords must match exactly; the
    // fourth wrong password of a run ends the program.
    Result tamam(const QString &user, const QString &password, AccountValues &account);

    // "Değiştir" of the opening-password page: the logged-in user's row (found without regard to
    // case) gets the new name and password; without such a row a new one is added.
    enum class ChangeResult { Changed, Differ };
    ChangeResult changePassword(const QString &loggedInUser, const QString &newUser, const QString &password,
                                const QString &repeat);

    bool loggedIn() const { return m_loggedIn; }
    int wrongPasswords() const { return m_wrong; }

    // Moves students between `teldefteri` and `teldefteri2` so that none of the classes in
    // `yasak` (class names separated by ";") shows, and every other hidden one comes back. A
    // waiting student who is in `teldefteri` again yields to that row (filling only its empty
    // columns). A failed return is reported and leaves those students hidden; a failed hiding
    // rolls back and throws DataError.
    void hideClasses(const QString &yasak);

private:
    Store &m_store;
    DegerDeposu &m_settings;
    Prompter &m_prompter;
    bool m_loggedIn = false;
    int m_wrong = 0;
};

} // namespace lumo
