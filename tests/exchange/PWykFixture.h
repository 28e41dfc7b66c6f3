#pragma once
// Two installations that exchange expected execution: A a budget unit's desk, B the organ's. Each
// has its own database copy, main module, program INI and exchange folder; A's transfer program is
// the recording stand-in. A holds the document of 31 March 2009 with the parts of SP 12 and SP 14,
// each with positions (one of SP 12's names its task "ZAD-1" under the unit's programme task
// "PRG"); B knows both units by their REGON and none of their tasks.
#include "ExchangeTestFiles.h"
#include "core/Profile.h"
#include "core/admin/ParamsPB.h"
#include "exchange/expected/PWykExport.h"
#include "support/FileBytes.h"
#include "support/MainModule.h"
#include "support/ScopedEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarvo::test {

// A desk with its exchange settings: exchange folder, transfer switch and program, sender id.
struct ExchangeDesk : MainDesk {
    QTemporaryDir place;
    QString main = place.path() + QLatin1Char('/');
    std::unique_ptr<core::TParamsPB> params;
    std::unique_ptr<core::TdtmMain> dm;
    int user = 0;
    QString record = place.filePath(QStringLiteral("record.txt"));

    void configure(int idSrc, bool transfer)
    {
        const QString program = place.filePath(QStringLiteral("fake_transfer.sh"));
        QFile::copy(sourceDir() + QStringLiteral("/tests/exchange/fake_transfer.sh"), program);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
        params = std::make_unique<core::TParamsPB>(place.filePath(QStringLiteral("Tarvo.ini")), nullptr, main);
        params->Load();
        params->ExportDir = exportDir();
        params->WysFTP = transfer;
        params->Roz_jed_Regon = true;
        params->Roz_Zad_Kod = true;
        params->ID_SRC = QString::number(idSrc);
        params->Save();
        core::TProfile ini;
        ini.SetFileName(params->IniFileName);
        ini.SetSection(QStringLiteral("Settings"));
        ini.SetEntry(QStringLiteral("ProgFTP"));
        ini.SetText(program);
        params->Load();
    }
    QString exportDir() const { return place.filePath(QStringLiteral("Eksport")); }
    // Connects the main module on 2009, its resolution current and the operator signed in.
    void start()
    {
        dm = connect();
        ASSERT_TRUE(dm);
        ASSERT_TRUE(dm->SetYear(QStringLiteral("2009")));
        dm->UserId = user;
    }
    void stop() { dm.reset(); }
    // This desk's export controller as the tests drive it (dates as yyyy-MM-dd, the transfer
    // program waited for to its end), over the module as it stands; the caller opens it.
    template <class Controller>
    std::unique_ptr<Controller> exportController()
    {
        auto w = std::make_unique<Controller>(*dm, *params);
        w->dateFormat = QStringLiteral("yyyy-MM-dd");
        w->TransferWait = [](QProcess& p) {
            p.waitForFinished(-1);
            return false;
        };
        return w;
    }
    QStringList filesUnder(const QString& folder) const
    {
        QStringList out;
        QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) out << it.next();
        out.sort();
        return out;
    }
    QStringList recorded() const { return QString::fromUtf8(readFileBytes(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // The expected execution of the database by natural keys: one line per position (date, kind,
    // unit REGON, classification, task code, value).
    QStringList contents()
    {
        // Attached the way the desk's module is (through the server when it is).
        auto c = desk();
        QStringList out;
        db::Statement q(*c, QStringLiteral(
                                "SELECT d.DATA_PWYK, d.TYP_WYK, j.REGON, p.PRZEPLYW, p.DZIAL, p.ROZDZIAL, p.PAR, p.PAR4,"
                                " (SELECT FIRST 1 z.KOD_Z FROM PB_ZADANIA z WHERE z.ID_ZADANIA = p.ID_ZADANIA), p.WARTOSC"
                                " FROM PB_PWYK d JOIN PB_PWYK_J pj ON pj.ID_PWYK = d.ID_PWYK JOIN PB_S_JB j ON j.ID_JB = pj.ID_JB"
                                " LEFT JOIN PB_PWYK_J_POZ p ON p.ID_PWYK_J = pj.ID_PWYK_J"));
        q.execute();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.isNull(i) ? QStringLiteral("-") : q.value(i).typeId() == QMetaType::QDate ? q.value(i).toDate().toString(Qt::ISODate)
                                                                                                       : q.value(i).toString().trimmed());
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        c->close();
        return out;
    }
};

class PWykExchange : public ::testing::Test {
protected:
    PWykExchange()
    {
        for (ExchangeDesk* d : {&A, &B}) {
            AddYear(d->seed(), QStringLiteral("2009"));
            AddResolution(d->seed(), {QStringLiteral("2009"), 9, QStringLiteral("PB"), 0, QDate(2009, 1, 15), 1, QStringLiteral("XX/1/2009")});
            d->user = AddOperator(d->seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
            sp12[d] = AddUnit(d->seed(), {QStringLiteral("SP 12"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 12"), 0, {}, {}, false,
                                           QStringLiteral("123456785")});
            sp14[d] = AddUnit(d->seed(), {QStringLiteral("SP 14"), QStringLiteral("JB"), QStringLiteral("Szkoła Podstawowa nr 14"), 0, {}, {}, false,
                                           QStringLiteral("987654321")});
        }
        A.configure(1001, true);
        B.configure(2002, false);
        db::Connection& a = A.seed();
        TaskSpec prg;
        prg.idJb = sp12[&A];
        prg.kod = QStringLiteral("PRG");
        prg.nazwa = QStringLiteral("Program wyrównywania szans");
        prgTask = AddTask(a, prg);
        TaskSpec zad;
        zad.idJb = sp12[&A];
        zad.kod = QStringLiteral("ZAD-1");
        zad.nazwa = QStringLiteral("Zajęcia wyrównawcze");
        zad.zadParent = prgTask;
        task = AddTask(a, zad);
        document = AddExpectedExecution(a, QStringLiteral("2009"), QDate(2009, 3, 31), 1);
        part12 = AddExpectedExecutionUnit(a, document, sp12[&A], QStringLiteral("2009"));
        part14 = AddExpectedExecutionUnit(a, document, sp14[&A], QStringLiteral("2009"));
        a.execute(QStringLiteral("UPDATE PB_PWYK_J SET STATUS = 9, DATAZATW = DATE '2009-04-02' WHERE ID_PWYK_J = :J"), {{QStringLiteral("J"), part14}});
        AddExpectedExecutionPosition(a, {part12, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"), 0, 1500.25});
        AddExpectedExecutionPosition(a, {part12, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("426"), QStringLiteral("0"), task, 320});
        AddExpectedExecutionPosition(a, {part14, QStringLiteral("W"), QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("421"), QStringLiteral("0"), 0, 990});
        a.commit();
        B.seed().commit();
    }

    std::unique_ptr<exchange::TPWykExportController> exporter()
    {
        A.start();
        auto w = A.exportController<exchange::TPWykExportController>();
        w->Open();
        return w;
    }
    // A's file of one unit part (transfer on: into A's exchange tree).
    QString exportUnit(int unitOfA)
    {
        auto w = exporter();
        EXPECT_FALSE(w->Next());
        for (size_t r = 0; r < w->Documents().size(); ++r)
            if (w->Documents()[r].id == document) w->documentRow = int(r);
        EXPECT_FALSE(w->Next());
        w->chosenUnit = unitOfA;
        EXPECT_FALSE(w->Next());
        EXPECT_FALSE(w->Next());
        const exchange::TPWykExportOutcome out = w->WriteExportFile();
        EXPECT_TRUE(out.Ok()) << out.failures.join(QLatin1Char('|')).toStdString();
        w.reset();
        A.stop();
        return out.written.value(0);
    }

    ExchangeDesk A, B;
    ScopedEnv record{"FAKE_TRANSFER_RECORD", A.record};
    std::map<ExchangeDesk*, int> sp12, sp14;
    int prgTask = 0, task = 0, document = 0, part12 = 0, part14 = 0;
};

}  // namespace tarvo::test
