// The template list of the EU project print from frmUE.ini, and the template names it accepts.

#include "multiyear/euprint/EuReportList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarvo::multiyear;

namespace {

// Opening for writing empties the file, so the cases can share one folder and name without
// leftovers from the case before. The bytes go out unchanged, with their \r\n. The QFile closes
// when the function returns, so the content is on disk before the caller reads it.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("frmUE.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

TEST(EuReportList, RowsOfBothSections)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray ini;
        std::vector<std::tuple<int, QString, QString, TEuReportKind>> rows;
    };
    const auto P = TEuReportKind::Projects;
    const auto W = TEuReportKind::Expenditure;
    // Numbering starts at 0 in each section, with the FUE rows first. Frf3 is dropped because Frf2
    // is absent. Entry 0 is exempt from the stop: it gives a row even when empty, and reading goes
    // on to Frf1.
    const Case cases[] = {
        {"both sections; reading stops at the first empty name",
         "[FUE]\r\nFrf0=UE/ProjektyUE\r\nFrf_o0=Projekty\r\nFrf1=UE/Inny\r\nFrf_o1=Inny\r\nFrf3=UE/Pominiety\r\n"
         "[FUEWydatki]\r\nFrf0=UE/WydatkiUE\r\nFrf_o0=Wydatki\r\n",
         {{0, "UE/ProjektyUE", "Projekty", P}, {1, "UE/Inny", "Inny", P}, {0, "UE/WydatkiUE", "Wydatki", W}}},
        {"an empty first name still gives its row",
         "[FUE]\r\nFrf0=\r\nFrf1=Drugi\r\n",
         {{0, "", "", P}, {1, "Drugi", "", P}, {0, "", "", W}}},
        {"no file content: one empty row of each kind", "", {{0, "", "", P}, {0, "", "", W}}},
    };
    for (const Case& c : cases) {
        const std::vector<TEuReportListRow> rows = ReadEuReportList(writeIni(dir, c.ini));
        std::vector<std::tuple<int, QString, QString, TEuReportKind>> got;
        for (const TEuReportListRow& r : rows) got.emplace_back(r.id, r.plik, r.opis, r.typ);
        EXPECT_EQ(got, c.rows) << c.name;
    }
    // A file that does not exist gives the same as an empty one: a row of each kind.
    const std::vector<TEuReportListRow> missing = ReadEuReportList(QDir(dir.path()).filePath(QStringLiteral("brak.ini")));
    EXPECT_EQ(missing.size(), 2u);
}

TEST(EuReportList, TemplatesOnlyFromTheReportFolder)
{
    const QString folder = QStringLiteral("/raporty");
    struct Case {
        const char* plik;
        QString path;
    };
    // Accepted names are trimmed, get "/" for "\" and the ending .fr3, and may lead into a
    // subfolder. An empty name, a step upwards anywhere in the path, a leading slash or a drive
    // letter gives an empty path.
    const Case cases[] = {
        {"ProjektyUE", QStringLiteral("/raporty/ProjektyUE.fr3")},
        {" WydatkiUE ", QStringLiteral("/raporty/WydatkiUE.fr3")},
        {"UE/ProjektyUE", QStringLiteral("/raporty/UE/ProjektyUE.fr3")},
        {"UE\\WydatkiUE", QStringLiteral("/raporty/UE/WydatkiUE.fr3")},
        {"", QString()},
        {"..\\poza", QString()},
        {"../poza", QString()},
        {"UE/../../poza", QString()},
        {"/etc/poza", QString()},
        {"C:poza", QString()},
        {"..", QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(EuTemplatePath(folder, QString::fromLatin1(c.plik)), c.path) << c.plik;
}

}  // namespace
