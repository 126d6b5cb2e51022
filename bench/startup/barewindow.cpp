// The start-up figures' baseline: a bare Qt Widgets program that opens one window and says so as
// the program does (LUMO_READY_SIGNAL, see src/ui/main/readysignal.h). With "students" and a database
// file as its argument it then shows the student table's first page in a bare QTableView: the row
// keys and the first page read by raw SQLite, as the shortest road to the same picture.
#include <QAbstractTableModel>
#include <QApplication>
#include <QMainWindow>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void whenIdle(QWidget *w, const std::function<void()> &then)
{
    QTimer::singleShot(0, w, [w, then] {
        if (w->isVisible() && !QApplication::activeModalWidget() && QThread::currentThread()->loopLevel() == 1)
            then();
        else
            QTimer::singleShot(1, w, [w, then] { whenIdle(w, then); });
    });
}

// Every row counted, the first page's texts held.
class FirstPage : public QAbstractTableModel {
public:
    FirstPage(const QString &path, QObject *parent) : QAbstractTableModel(parent)
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid FROM teldefteri ORDER BY rowid", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            m_keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "SELECT rowid,* FROM teldefteri ORDER BY rowid LIMIT 128", -1, &st, nullptr);
        m_columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < m_columns; ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            m_page << row;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_keys.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= m_page.size())
            return {};
        return m_page[index.row()].value(index.column());
    }

private:
    std::vector<sqlite3_int64> m_keys;
    QList<QStringList> m_page;
    int m_columns = 0;
};

class PaintSeen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            whenIdle(static_cast<QWidget *>(watched)->window(), [] { say("shown"); });
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow menu;
    menu.setWindowTitle(QStringLiteral("Bare window"));
    menu.resize(240, 700);
    menu.show();

    const QString mode = qEnvironmentVariable("LUMO_READY_SIGNAL");
    const QString database = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QMainWindow list;
    if (!mode.isEmpty())
        whenIdle(&menu, [&] {
            say("ready");
            if (mode != QLatin1String("students"))
                return;
            auto *view = new QTableView(&list);
            view->setModel(new FirstPage(database, view));
            list.setCentralWidget(view);
            list.resize(959, 625);
            view->viewport()->installEventFilter(new PaintSeen(view));
            list.show();
        });
    return app.exec();
}
