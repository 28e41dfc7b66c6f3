#pragma once
// Shared by the report tests: small memory tables, the sample templates, and PDF text through
// pdftotext (poppler-utils), which the golden comparisons need.
#include "platform/data/MemTable.h"
#include "platform/report/Report.h"
#include "support/TestDatabase.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

namespace tarvo::report::test {

using data::FieldDef;
using data::FieldType;

inline std::unique_ptr<data::MemTable> makeTable(const QString& name, const std::vector<data::FieldDef>& fields,
                                                 const std::vector<QVariantList>& rows)
{
    auto t = std::make_unique<data::MemTable>(name);
    for (const auto& f : fields) t->AddField(f);
    t->Open();
    for (const auto& r : rows) {
        t->Append();
        for (int i = 0; i < r.size(); ++i) t->FieldAt(i).SetValue(r[i]);
        t->Post();
    }
    t->First();
    return t;
}

inline QVariant money(const char* text) { return QVariant::fromValue(*Decimal::parse(QString::fromLatin1(text), 4)); }

// This folder of the sources (the source root comes from the build, or TARVO_SOURCE_DIR).
inline QString testDir() { return tarvo::test::sourceDir() + QStringLiteral("/tests/platform/report"); }
inline QString templatePath(const QString& name) { return testDir() + QStringLiteral("/templates/") + name; }
inline QString goldenPath(const QString& name) { return testDir() + QStringLiteral("/golden/") + name; }

inline bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

#define TARVO_REQUIRE_PDFTOTEXT()                                                                        \
    if (!::tarvo::report::test::havePdfToText())                                                         \
    GTEST_SKIP() << "pdftotext (poppler-utils) is missing: install it with scripts/setup to run the PDF " \
                    "comparisons"

// Text of a PDF file by pdftotext (default: -layout); pages end with a form feed.
inline QString pdfText(const QString& pdf, const QStringList& mode = {QStringLiteral("-layout")})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), QStringList(mode) << pdf << QStringLiteral("-"));
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pageCountOf(const QString& layoutText) { return int(layoutText.count(QLatin1Char('\f'))); }

// Compares with the golden file; TARVO_UPDATE_GOLDEN=1 writes the file instead.
inline void expectGolden(const QString& name, const QString& actual)
{
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIntValue("TARVO_UPDATE_GOLDEN") == 1) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    const QString expected = QString::fromUtf8(f.readAll());
    EXPECT_EQ(expected.toStdString(), actual.toStdString()) << "golden file " << path.toStdString();
}

}  // namespace tarvo::report::test
