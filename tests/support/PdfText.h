#pragma once
// The text of a PDF the program wrote, by pdftotext -layout (poppler-utils), for comparisons of
// printed pages as text.

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace tarvo::test {

inline QString PdfText(const QString& pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(-1));
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace tarvo::test
