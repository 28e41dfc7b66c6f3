#pragma once
// The limits window's data over the main module on a copy of the template: 2011 current, an
// adopted forecast resolution before the current one R and one after it, a unit with a subordinate
// unit and another unit, a WPF type with tasks of both units, and the seeded type "umowy".

#include "multiyear/forecast/WpfFixture.h"
#include "multiyear/limits/dtmLimityWPF.h"

namespace tarvo::test {

class LimitsDb : public WpfDb {
protected:
    LimitsDb()
    {
        year(QStringLiteral("2011"));
        earlier = forecastResolution(QDate(2011, 1, 10), 9);
        r = forecastResolution(QDate(2011, 3, 1), 1);
        later = forecastResolution(QDate(2011, 6, 1), 9);
        draft = forecastResolution(QDate(2011, 2, 1), 1);
        unit = AddUnit(seed(), {QStringLiteral("L01"), QStringLiteral("JB"), QStringLiteral("Urząd Gminy")});
        sub = AddUnit(seed(), {QStringLiteral("L02"), QStringLiteral("JB"), QStringLiteral("Szkoła"), unit});
        other = AddUnit(seed(), {QStringLiteral("L03"), QStringLiteral("JB"), QStringLiteral("Ośrodek Pomocy")});
        type = AddMultiYearTaskType(seed(), QStringLiteral("inwest"), QStringLiteral("Inwestycje"));
        contracts = seed().scalar(QStringLiteral("SELECT ID FROM PB_S_TYPY_WPF WHERE KOD = 'umowy'")).toInt();
        task1 = task(QStringLiteral("Z1"), unit);
        task2 = task(QStringLiteral("Z2"), sub);
    }
    ~LimitsDb() override
    {
        while (multiyear::dtmLimityWPF()) multiyear::TdtmLimityWPF::ReleaseInstance();
        multiyear::SetLimityContext({});
    }

    // A task of the type over 2011 to 2015; a further version when `idZadania` is given.
    int task(const QString& kod, int idJb, int idZadania = 0, int idZhist = 1)
    {
        TaskSpec t;
        t.idJb = idJb;
        t.kod = kod;
        t.nazwa = QStringLiteral("Zadanie ") + kod;
        t.idZadania = idZadania;
        t.idZhist = idZhist;
        t.typWpf = type;
        t.dataOd = QDate(2011, 1, 1);
        t.dataDo = QDate(2015, 12, 31);
        return AddTask(seed(), t);
    }
    // A stored change of a resolution.
    void limit(const char* table, const char* key, int id, int idUchwaly, const char* rok, double kwota, int idJb = 0)
    {
        const bool type = QLatin1String(table) == QLatin1String("PB_LIMITY_WPF_TYP");
        seed().execute(QStringLiteral("INSERT INTO %1 (%2, %3ID_UCHWALY, ROK, KWOTA) VALUES (:K, %4:U, :R, :KW)")
                           .arg(QLatin1String(table), QLatin1String(key), type ? QStringLiteral("ID_JB, ") : QString(),
                                type ? QStringLiteral(":JB, ") : QString()),
                       {{QStringLiteral("K"), id}, {QStringLiteral("JB"), idJb}, {QStringLiteral("U"), idUchwaly},
                        {QStringLiteral("R"), QLatin1String(rok)}, {QStringLiteral("KW"), kwota}});
        seed().commit();
    }
    void unitLimit(int idUchwaly, const char* rok, double kwota, int idJb = 0) { limit("PB_LIMITY_WPF_JB", "ID_JB", idJb ? idJb : unit, idUchwaly, rok, kwota); }
    void typeLimit(int idUchwaly, const char* rok, double kwota, int idTyp = 0, int idJb = 0)
    {
        limit("PB_LIMITY_WPF_TYP", "ID_TYP", idTyp ? idTyp : type, idUchwaly, rok, kwota, idJb ? idJb : unit);
    }
    void taskLimit(int idZadania, int idUchwaly, const char* rok, double kwota) { limit("PB_LIMITY_WPF_ZAD", "ID_ZADANIA", idZadania, idUchwaly, rok, kwota); }

    // The module over `idUchwaly` as the current forecast resolution.
    multiyear::TdtmLimityWPF& open(int idUchwaly = 0)
    {
        start(idUchwaly ? idUchwaly : r);
        multiyear::SetLimityContext([this] { return dm.get(); });
        EXPECT_TRUE(multiyear::TdtmLimityWPF::AcquireInstance()) << dialogs.texts().join('|').toStdString();
        return *multiyear::dtmLimityWPF();
    }
    // Selects the unit, the type, and the task or contract.
    static void choose(multiyear::TdtmLimityWPF& m, int idJb, int idTyp = 0, int entity = 0)
    {
        ASSERT_TRUE(m.qryJB.Locate(QStringLiteral("ID_JB"), idJb));
        if (idTyp) ASSERT_TRUE(m.qryTypyWPF.Locate(QStringLiteral("ID"), idTyp));
        if (!entity) return;
        data::DataSet& e = m.ContractsType() ? static_cast<data::DataSet&>(m.qryUmowy) : m.qryZadaniaWPF;
        ASSERT_TRUE(e.Locate(m.ContractsType() ? QStringLiteral("ID_UMOWY") : QStringLiteral("ID_ZADANIA"), entity));
    }
    // Rows of a resolution's table as "key|year|amount" (and the unit for types).
    QStringList stored(const char* table, int idUchwaly)
    {
        auto c = db.connect();
        const QStringList out = stored(*c, table, idUchwaly);
        c->close();
        return out;
    }
    // The same read on the attachment `c` (committed after).
    static QStringList stored(db::Connection& c, const char* table, int idUchwaly)
    {
        QStringList out;
        db::Statement st(c, QStringLiteral("SELECT * FROM %1 WHERE ID_UCHWALY = :U ORDER BY 1, 2, ROK").arg(QLatin1String(table)));
        st.bind(QStringLiteral("U"), idUchwaly);
        st.execute();
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                if (st.column(i).name != QLatin1String("ID_UCHWALY")) row << st.value(i).toString().trimmed();
            out << row.join(QLatin1Char('|'));
        }
        st.close();
        c.commit();
        return out;
    }
    // The rows of a limit list as "year|plan|increase|decrease|after".
    static QStringList rows(data::DataSet& d)
    {
        QStringList out;
        for (int i = 0; i < d.RecordCount(); ++i) {
            QStringList row;
            for (const char* f : {"ROK", "PRZED", "ZWIEKSZENIE", "ZMNIEJSZENIE", "PO"}) {
                const QVariant v = d.ValueAt(i, d.FieldByName(f).Index());
                row << (v.userType() == qMetaTypeId<Decimal>() ? QString::number(v.value<Decimal>().toDouble()) : v.toString().trimmed());
            }
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }

    int earlier = 0, r = 0, later = 0, draft = 0;
    int unit = 0, sub = 0, other = 0, type = 0, contracts = 0, task1 = 0, task2 = 0;
};

}  // namespace tarvo::test
