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

// Compares a text with its golden file (any path); TARVO_UPDATE_GOLDEN=1 writes the file instead.
inline void ExpectGoldenText(const QString& path, const QString& actual)
{
    QFile f(path);
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), actual.toStdString()) << "golden file " << path.toStdString();
}

}  // namespace tarvo::test
