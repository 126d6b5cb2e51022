#include "core/textfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumo;

TEST(TextFile, Placeholder) { EXPECT_EQ(textfile::toCrLf(QStringLiteral("a\nb")), QStringLiteral("a\r\nb")); }
