#pragma once

// Pieces shared by the workbook readers; not part of the public interface.

#include "sheetreader.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lumo {

// The stream over one zip part of a workbook (.xlsx, .ods); fails once the part or the
// workbook's total goes over its cap, so an inflating part costs no more than the limits.
class CappedDevice : public QIODevice {
public:
    CappedDevice(QIODevice *source, qint64 partCap, qint64 *total = nullptr, qint64 totalCap = 0)
        : m_source(source), m_partCap(partCap), m_total(total ? total : &m_ownTotal), m_totalCap(total ? totalCap : partCap)
    {
        open(QIODevice::ReadOnly);
    }
    bool exceeded() const { return m_exceeded; }
    bool failed() const { return m_failed; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_exceeded || m_failed)
            return -1;
        const qint64 n = m_source->read(data, maxSize);
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        m_read += n;
        *m_total += n;
        if (m_read > m_partCap || *m_total > m_totalCap) {
            m_exceeded = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_source;
    qint64 m_partCap;
    qint64 *m_total;
    qint64 m_totalCap;
    qint64 m_read = 0;
    qint64 m_ownTotal = 0;
    bool m_exceeded = false;
    bool m_failed = false;
};

// Texts back to back in one string, for the many short texts of a sheet or a shared table.
struct TextTable {
    QString chars;
    std::vector<quint32> ends;

    size_t size() const { return ends.size(); }
    quint32 begin(size_t i) const { return i ? ends[i - 1] : 0; }
    bool isEmpty(size_t i) const { return ends[i] == begin(i); }
    QString at(size_t i) const { return QString(chars.constData() + begin(i), qsizetype(ends[i] - begin(i))); }
    void append(QStringView text)
    {
        chars.append(text);
        ends.push_back(quint32(chars.size()));
    }
};

// A sheet trimmed to its used range: row 0 is the heading row.
class SheetSource {
public:
    virtual ~SheetSource() = default;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual Cell cell(int row, int column) const = 0;
    // Row number of row 0 as Excel shows it (1 for a sheet that starts on the first row).
    virtual int firstSheetRow() const = 0;
};

class WorkbookBackend {
public:
    virtual ~WorkbookBackend() = default;
    virtual QStringList sheetNames() const = 0;
    // index into sheetNames()
    virtual std::unique_ptr<SheetSource> openSheet(int index) = 0;
};

std::unique_ptr<WorkbookBackend> openXlsBackend(const QString &path, const SheetLimits &limits);
std::unique_ptr<WorkbookBackend> openXlsxBackend(const QString &path, const SheetLimits &limits);
// flat: a .fods (one XML document) rather than a zip package holding content.xml.
std::unique_ptr<WorkbookBackend> openOdsBackend(const QString &path, const SheetLimits &limits, bool flat);
// A zip holding content.xml and no [Content_Types].xml: an OpenDocument package, not an .xlsx.
bool isOpenDocumentPackage(const QString &path);

// The Turkish messages, one place for each text.
namespace sheetmsg {
QString fileLabel(const QString &path); // the file name the messages show
QString notFound(const QString &path);
QString unreadable(const QString &path);
QString notWorkbook(const QString &path);
QString oldFormat(const QString &path);
QString damaged(const QString &path);
QString passwordProtected(const QString &path);
QString passwordProtectedOds(const QString &path);
QString tooLarge(const QString &path, const SheetLimits &limits);
QString rangeTooWide(const QString &path, const QString &sheet, int rows, int columns, const SheetLimits &limits);
QString unsafeXml(const QString &path);
QString tooDeep(const QString &path);
QString noSheet(const QString &path, const QString &sheet, const QStringList &names);
QString noSheets(const QString &path);
QString noColumn(const QString &sheet, const QString &column);
QString noPosition(const QString &sheet, int position);
QString noRow(const QString &sheet);
QString notInteger(const QString &value, const QString &sheet, int row, const QString &column);
QString notNumber(const QString &value, const QString &sheet, int row, const QString &column);
} // namespace sheetmsg

// Why a zip-based workbook (.xlsx, .ods) cannot be read: thrown inside a reader as ZipReadFailure,
// told at its surface as the message of the kind.
enum class ZipFailure { Damaged, TooLarge, UnsafeXml, TooDeep, NotWorkbook, Encrypted };
struct ZipReadFailure {
    ZipFailure kind;
};
[[noreturn]] inline void failZip(ZipFailure kind)
{
    throw ZipReadFailure{kind};
}
[[noreturn]] void throwZipFailure(ZipFailure kind, const QString &path, const SheetLimits &limits);

// "C5" for zero-based row 4, column 2.
QString cellReference(int row, int column);

} // namespace lumo
