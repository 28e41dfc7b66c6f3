#pragma once
// The text of a PDF the program wrote, by pdftotext -layout (poppler-utils), for comparisons of
// printed pages as text.

#include <QFile>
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

// Compares a printed text with the golden file `path`; TARVO_UPDATE_GOLDEN=1 writes the file
// instead (after a deliberate change of the print).
inline void ExpectGoldenText(const QString& path, const QString& actual)
{
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(actual.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), actual.toStdString()) << "golden file " << path.toStdString();
}

}  // namespace tarvo::test
