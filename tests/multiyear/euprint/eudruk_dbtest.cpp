// The data of the EU project print on a real database: the template list of the shipped frmUE.ini,
// the amounts of a task by type of source each taken once (two rows of one source, three later
// years, a plan position's row and task versions around), the unit types as a parameter list, the
// level kinds with their mean depth from a level code stored padded, and the expenditure rows.
#include "multiyear/euprint/EuPrintFixture.h"

#include "multiyear/euprint/dtmUEDruk.h"
#include "platform/report/Report.h"

#include <QLocale>
#include <QMap>

#include <QFileInfo>

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::multiyear;

namespace {

class EuPrintData : public EuPrintFixture {
protected:
    // The rows of a dataset as "F1 F2 ..." texts of the fields named.
    static QStringList rows(data::DataSet& d, const QStringList& fields)
    {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next()) {
            QStringList cells;
            for (const QString& f : fields) {
                const data::Field& fld = d.FieldByName(f);
                cells << (fld.DataType() == data::FieldType::Float || fld.Value().typeId() == QMetaType::Double
                              ? (fld.IsNull() ? QStringLiteral("null") : QString::number(fld.AsFloat()))
                              : fld.AsString().trimmed());
            }
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }
    static const QStringList& sums()
    {
        static const QStringList f{QStringLiteral("KWAL"), QStringLiteral("KWOTAP"), QStringLiteral("KWOTA"), QStringLiteral("KWOTAN1"),
                                   QStringLiteral("KWOTAN2")};
        return f;
    }
};

TEST_F(EuPrintData, TemplateListOfTheShippedFileByKind)
{
    TdtmUEDruk m(*dm, reportFolder());
    EXPECT_EQ(rows(m.memFrf, {QStringLiteral("ID"), QStringLiteral("PLIK")}), QStringList{QStringLiteral("0 UE/ProjektyUE")});
    EXPECT_TRUE(QFileInfo::exists(m.CurrentTemplate()));
    m.SetReportKind(TEuReportKind::Expenditure);
    EXPECT_EQ(rows(m.memFrf, {QStringLiteral("ID"), QStringLiteral("PLIK")}), QStringList{QStringLiteral("0 UE/WydatkiUE")});
    EXPECT_TRUE(QFileInfo::exists(m.CurrentTemplate()));
    EXPECT_EQ(rows(m.memInfo, {QStringLiteral("PREV"), QStringLiteral("CURR"), QStringLiteral("NEXT1"), QStringLiteral("NEXT2")}),
              QStringList{QStringLiteral("2009 2010 2011 2012")});
    EXPECT_EQ(rows(m.memJBGrp, {QStringLiteral("CHECKED"), QStringLiteral("KOD")}).join(QLatin1Char('|')),
              QStringLiteral("false JB|false OS|false ZB"));
}

TEST_F(EuPrintData, EachSumOfATaskAndSourceTypeTakenOnce)
{
    TdtmUEDruk m(*dm, reportFolder());
    m.PrepareProjects(true);
    // Z1: the type of its sources (kind 'V'): 2009 20; 2010 300 - 40 + 100 (the
    // position's 999 left out); 2011 50 (the other source has no 2010 row); 2012 7. Z2 has no row of
    // 2010: one empty line.
    const QStringList fields{QStringLiteral("KOD_Z"), QStringLiteral("KWAL"), QStringLiteral("KWOTAP"), QStringLiteral("KWOTA"),
                             QStringLiteral("KWOTAN1"), QStringLiteral("KWOTAN2")};
    EXPECT_EQ(rows(m.qryZadaniaK, fields), (QStringList{QStringLiteral("Z2  null null null null"), QStringLiteral("Z1 V 20 360 50 7")}));
    // The totals: capital tasks and all tasks alike; no current task has a 2010 row.
    EXPECT_EQ(rows(m.qrySumyK, QStringList{QStringLiteral("BM")} + sums()),
              (QStringList{QStringLiteral("M V 20 360 50 7"), QStringLiteral("S V 20 360 50 7")}));
    EXPECT_EQ(rows(m.memZadania, {QStringLiteral("KOD_Z"), QStringLiteral("NAZWA"), QStringLiteral("RODZAJ"), QStringLiteral("C_KOD_KAT")}),
              (QStringList{QStringLiteral("Z1 Termomodernizacja szkoły M 43"), QStringLiteral("Z2 Przebudowa drogi B -")}));
    EXPECT_EQ(rows(m.memSumy, {QStringLiteral("RODZAJ")}), (QStringList{QStringLiteral("B"), QStringLiteral("M"), QStringLiteral("S")}));
}

// Two tasks sharing the code Z1 (the second of another unit and project): each task's line of the
// print carries its own amounts, each summed by the test from the task's own rows.
TEST_F(EuPrintData, TasksSharingACodeEachCarryTheirOwnAmounts)
{
    const int twin = AddTask(seed(), euTask(otherUnit, "Z1", "Świetlica wiejska", project2, "B"));
    seed().commit();
    limit(twin, plan, QStringLiteral("2010"), eu, 11);
    TdtmUEDruk m(*dm, reportFolder());
    m.PrepareProjects(true);
    const auto ownSum = [&](int task) {
        return committed(QStringLiteral("SELECT SUM(KWOTA) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :Z AND ROK = '2010' AND ROKB = '2010'"
                                        " AND IDD = 0 AND ID_UCHWALY >= 0"),
                         {{QStringLiteral("Z"), task}})
            .toDouble();
    };
    // The lines of the tasks coded Z1, each with the 2010 amounts the print links to it.
    QMap<int, double> printed;
    int lines = 0;
    for (m.memZadania.First(); !m.memZadania.Eof(); m.memZadania.Next()) {
        if (m.memZadania.FieldByName("KOD_Z").AsString().trimmed() != QStringLiteral("Z1")) continue;
        ++lines;
        const int id = m.memZadania.FieldByName("ID_ZADANIA").AsInteger();
        double sum = 0;
        for (m.qryZadaniaK.First(); !m.qryZadaniaK.Eof(); m.qryZadaniaK.Next())
            if (m.qryZadaniaK.FieldByName("ID_ZADANIA").AsInteger() == id) sum += m.qryZadaniaK.FieldByName("KWOTA").AsFloat();
        printed.insert(id, sum);
    }
    EXPECT_EQ(lines, 2);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_DOUBLE_EQ(printed.value(task1), ownSum(task1));
    EXPECT_DOUBLE_EQ(printed.value(twin), ownSum(twin));
    // The shipped template links the amounts to their task by its id.
    report::Report r;
    m.Bind(r, {});
    ASSERT_TRUE(r.LoadFromFile(reportFolder() + QStringLiteral("/UE/ProjektyUE.fr3")));
    r.PrepareReport();
    QString text;
    for (int p = 0; p < r.PageCount(); ++p) text += r.Prepared().pageText(p) + QLatin1Char('\n');
    const int first = text.indexOf(QStringLiteral("Termomodernizacja szkoły")), second = text.indexOf(QStringLiteral("Świetlica wiejska"));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const QString twinAmount = QLocale(QLocale::Polish).toString(ownSum(twin), 'f', 2);
    // The twin's 11,00 stands under the twin's line only.
    const QString underFirst = second > first ? text.mid(first, second - first) : text.mid(first);
    EXPECT_FALSE(underFirst.contains(twinAmount)) << text.toStdString();
    EXPECT_TRUE(text.mid(second).contains(twinAmount)) << text.toStdString();
}

TEST_F(EuPrintData, UnitTypesChooseTheTasksAndTotals)
{
    TdtmUEDruk m(*dm, reportFolder());
    // "Wszystkie" off and nothing ticked: no task, no totals.
    m.PrepareProjects(false);
    EXPECT_TRUE(m.memZadania.IsEmpty());
    EXPECT_TRUE(m.qrySumyK.IsEmpty());
    // OS ticked: Z2 alone, which has no 2010 row.
    ASSERT_TRUE(m.memJBGrp.Locate(QStringLiteral("KOD"), QStringLiteral("OS")));
    m.ToggleUnitType();
    EXPECT_EQ(m.TickedUnitTypes(), QStringList{QStringLiteral("OS")});
    m.PrepareProjects(false);
    EXPECT_EQ(rows(m.memZadania, {QStringLiteral("KOD_Z")}), QStringList{QStringLiteral("Z2")});
    EXPECT_TRUE(m.qrySumyK.IsEmpty());
    // JB too: both tasks, Z1's totals.
    ASSERT_TRUE(m.memJBGrp.Locate(QStringLiteral("KOD"), QStringLiteral("JB")));
    m.ToggleUnitType();
    m.PrepareProjects(false);
    EXPECT_EQ(rows(m.memZadania, {QStringLiteral("KOD_Z")}), (QStringList{QStringLiteral("Z1"), QStringLiteral("Z2")}));
    EXPECT_EQ(rows(m.qrySumyK, {QStringLiteral("BM"), QStringLiteral("KWOTA")}), (QStringList{QStringLiteral("M 360"), QStringLiteral("S 360")}));
}

TEST_F(EuPrintData, LevelKindsFromPaddedLevelCodesWithTheirMeanDepth)
{
    // PB_S_POZ_KLAS_UE.KOD is CHAR(15): the level codes are stored padded.
    EXPECT_EQ(committed(QStringLiteral("SELECT KOD || '|' FROM PB_S_POZ_KLAS_UE WHERE ID_POZIOM = :P"),
                        {{QStringLiteral("P"), PoziomId(seed(), QStringLiteral("Program"))}})
                  .toString(),
              QStringLiteral("Program        |"));
    TdtmUEDruk m(*dm, reportFolder());
    m.PrepareProjects(true);
    EXPECT_EQ(rows(m.memProgramy, {QStringLiteral("KOD")}), QStringList{QStringLiteral("RPO")});
    // "Priorytet" 1 below the programme on both paths, "Schemat" 2 on one, "Działanie" 2 and 3.
    EXPECT_EQ(rows(m.memKlas, {QStringLiteral("LU_KOD_POZIOM"), QStringLiteral("POZIOM"), QStringLiteral("ILOSC")}),
              (QStringList{QStringLiteral("Priorytet 1 2"), QStringLiteral("Schemat 2 1"), QStringLiteral("Działanie 2.5 2")}));
    EXPECT_EQ(m.memInfo.FieldByName("KLAS_UE").AsString(), QStringLiteral("Priorytet\r\nSchemat\r\nDziałanie\r\n"));
    EXPECT_EQ(rows(m.memZadania, {QStringLiteral("C_KLAS_UE")}),
              (QStringList{QStringLiteral("P1\r\n-\r\nD1.1"), QStringLiteral("P1\r\nS1\r\nD1.2")}));
    EXPECT_EQ(rows(m.memLegenda, {QStringLiteral("KOD")}).size(), 5);
    // Closed after the print.
    m.CloseProjects();
    EXPECT_FALSE(m.qryZadaniaK.Active());
    EXPECT_TRUE(m.memKlas.IsEmpty());
}

TEST_F(EuPrintData, ExpenditureRowsByTheTickedLists)
{
    TdtmUEDruk m(*dm, reportFolder());
    TEuSourceLists lists;
    lists.bkLoans.insert(national);
    lists.uePre.insert(eu);
    lists.ueLoans.insert(eu);
    m.PrepareExpenditure(lists);
    const QStringList fields{QStringLiteral("KOLEJ"),       QStringLiteral("NAZWA_P"),     QStringLiteral("KLASYFIKACJA_UE"),
                             QStringLiteral("BK_POZYCZKI"), QStringLiteral("UE_PRE"),      QStringLiteral("UE_POZYCZKI"),
                             QStringLiteral("BK_RAZEM"),    QStringLiteral("UE_RAZEM"),    QStringLiteral("SRODKI_INNE"),
                             QStringLiteral("RAZEM")};
    EXPECT_EQ(rows(m.memRaport_1, fields).join(QLatin1Char('|')).toStdString(),
              QStringList({QStringLiteral("-2 Wydatki  100 260 0 100 260 0 360"),
                           QStringLiteral("-1 Fundusze 2007-2013  100 260 0 100 260 0 360"),
                           QStringLiteral("-1 Regionalny Program Operacyjny  100 260 0 100 260 0 360"),
                           QStringLiteral("-1 Infrastruktura  100 260 0 100 260 0 360"),
                           QStringLiteral("-1 Energia  100 260 0 100 260 0 360"),
                           QStringLiteral("0 Efektywność energetyczna D1.1 P1 RPO F 100 260 0 100 260 0 360"),
                           QStringLiteral("1 2011  0 0 0 0 50 5 55"),
                           QStringLiteral("1 2012  0 0 0 7 0 0 7"),
                           QStringLiteral("1 2013  0 0 0 0 9 0 9"),
                           QStringLiteral("0 Przebudowa drogi D1.2 S1 P1 RPO F 0 0 0 0 0 0 0"),
                           QStringLiteral("1 2011  0 0 0 0 80 0 80")})
                  .join(QLatin1Char('|'))
                  .toStdString());
}

}  // namespace
