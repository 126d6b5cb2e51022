#pragma once

// A small pull scanner for the two bulk parts of an .xlsx (worksheets and shared strings) and an
// OpenDocument spreadsheet's content.
// QXmlStreamReader alone costs several times what the whole read may take on a large sheet;
// these parts use a handful of elements, so a strict UTF-8 scanner over raw bytes does the job.
// It checks well-formedness (matching tags, quoted attributes, known entities), refuses any DTD,
// caps the nesting depth and the size of one text node, and never resolves anything.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <cstring>
#include <string>
#include <vector>

namespace lumo {

class FastXml {
public:
    enum Token { StartElement, EndElement, Text, EndOfDocument };
    enum class Error { Damaged, UnsafeXml, TooDeep, TooLarge };
    struct Failure {
        Error error;
    };

    // Reads from the device (UTF-8; a byte-order mark is skipped); throws Failure.
    FastXml(QIODevice *device, int maxDepth, qint64 maxTextBytes);

    Token next();
    // Local name (without prefix) of the current start or end element.
    QByteArrayView name() const { return m_name; }
    // Whether the current element's local name is the given one.
    template <size_t N>
    bool is(const char (&literal)[N]) const
    {
        return m_name.size() == qsizetype(N - 1) && std::memcmp(m_name.data(), literal, N - 1) == 0;
    }
    // Entity-decoded value of the current start element's attribute, by local name; empty view
    // when absent.
    QByteArrayView attribute(QByteArrayView localName) const;
    // Entity-decoded character data of the current Text token.
    QByteArrayView text() const { return m_text; }
    // The name with its prefix ("table:table-row") of the current start or end element.
    QByteArrayView qualifiedName() const { return m_qualified; }
    // The current start element's attributes in document order, namespace declarations included;
    // the value entity-decoded.
    int attributeCount() const { return int(m_attributes.size()); }
    QByteArrayView attributeName(int i) const;
    QByteArrayView attributeValue(int i) const;
    // Entity-decoded value of the attribute with that name and prefix; a null view when absent
    // (an empty value is an empty view that is not null).
    QByteArrayView qualifiedAttribute(QByteArrayView qualifiedName) const;

private:
    bool fill(qsizetype wanted); // makes at least wanted bytes available after m_pos
    qsizetype find(char c, qsizetype from);
    qsizetype findSequence(QByteArrayView s, qsizetype from);
    void decode(QByteArrayView raw, std::string &out);
    Token readTag();
    [[noreturn]] static void fail(Error e);

    QIODevice *m_device;
    int m_maxDepth;
    qint64 m_maxText;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_started = false;  // root element seen
    bool m_finished = false; // root element closed
    bool m_pendingEnd = false;

    QByteArrayView m_name;
    QByteArrayView m_qualified;
    QByteArrayView m_text;
    std::string m_textStore;
    std::string m_nameStore;
    std::string m_stack;               // qualified names of open elements, back to back
    std::vector<size_t> m_stackStarts; // where each begins in m_stack
    struct Attribute {
        size_t nameBegin, nameEnd, valueBegin, valueEnd; // into m_attrStore
    };
    std::vector<Attribute> m_attributes;
    std::string m_attrStore;
};

} // namespace lumo
