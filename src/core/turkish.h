#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

// Letter case and order the Turkish way, for searches and sorts in every engine path. The
// database gets these as SQL functions and collations (Database::open), so a filter, a locate
// and a title-click sort agree on what "the same letter" means.
namespace lumo::turkish {

// A letter as searches compare it: lower case the Turkish way, with the dotted and the dotless i
// taken as one letter (İ, I, i and ı all fold to i). 0 for a combining dot above, which a
// decomposed İ leaves behind and which searches drop.
char32_t fold(char32_t c);
// The whole text folded, letter by letter.
QString foldText(QStringView text);

// Order for sorting: the Turkish alphabet (… c ç d … g ğ h ı i j … o ö p … s ş t u ü v …),
// capitals and small letters together; texts equal in that order fall back to their code points
// so that the order is total.
int compareForSort(std::string_view utf8a, std::string_view utf8b);
// Appends the bytes of a key whose order (bytes compared, then the shorter first) is the order
// of compareForSort: a sort then reads each text once instead of decoding it at every comparison.
void appendSortKey(std::string_view utf8, std::string &key);
// The weight of one character in the order of compareForSort (the Turkish alphabet, capitals
// and small letters alike; signs and digits before letters).
char32_t sortWeightOf(char32_t c);
// Order for comparisons (=, <, >): folded letters in alphabet order; texts that differ only in
// letter case compare equal.
int compareFolded(std::string_view utf8a, std::string_view utf8b);

// SQL LIKE with letters compared folded: "%" any run of characters, "_" one character, `escape`
// (when not 0) makes the next pattern character stand for itself.
class LikePattern {
public:
    LikePattern(std::string_view utf8Pattern, char32_t escape);
    bool matches(std::string_view utf8Text) const;

private:
    enum Kind : char32_t { Literal, One, Run };
    struct Item {
        Kind kind;
        char32_t c;
    };
    std::vector<Item> m_items;
    // The common shapes take a short road: "abc%" and "%abc%".
    enum class Shape { General, Prefix, Contains } m_shape = Shape::General;
    std::u32string m_literal;
};

// The digits of a text, in order ("+90 (532) 111-22-33" gives "905321112233").
QString digitsOf(QStringView text);

} // namespace lumo::turkish
