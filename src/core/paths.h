#pragma once

#include <QString>

namespace lumo {

// Resolves `relative` (components separated by "/" or "\") below `base`, matching every
// component that exists without regard to letter case. Components that do not exist keep the
// case given. Never leaves `base`: ".." and absolute components are refused (empty result).
QString resolvePath(const QString &base, const QString &relative);

// Creates `path` when missing, its last folder readable by the owner only (missing parents get
// the usual mode); an existing folder keeps its mode. True when the folder exists afterwards.
bool makePrivateDir(const QString &path);

// The program folder (`anadizin`) and the fixed paths below it.
class ProgramFolder {
public:
    ProgramFolder() = default;
    explicit ProgramFolder(const QString &root);

    const QString &root() const { return m_root; }
    bool isNull() const { return m_root.isEmpty(); }

    // anadizin + relative, resolved without regard to case.
    QString file(const QString &relative) const;
    QString dataDir() const { return file(QStringLiteral("veriler")); }
    QString dataFile(const QString &name) const { return file(QStringLiteral("veriler/") + name); }
    QString contactDatabase() const { return file(QStringLiteral("veriler/1/vt.db")); }
    QString absenceDatabase() const { return file(QStringLiteral("vt1.db")); }

    // --home DIR, else LUMOSMS_HOME, else the executable's folder when it holds "veriler",
    // else the per-user data folder.
    static QString choose(const QString &homeOption, const QString &executableDir);
    // The folder a start with neither --home nor LUMOSMS_HOME takes.
    static QString defaultFor(const QString &executableDir);

private:
    QString m_root;
};

} // namespace lumo
