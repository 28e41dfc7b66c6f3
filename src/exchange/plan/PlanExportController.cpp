/*
 * Carries the plan export wizard from its first page to written files. Open copies the current
 * resolution and reads the units, SetTab picks the unit or the organ branch, and Next and Back
 * move page_ along that branch, with Next filling planList or bestiaPage on the way.
 * WriteExportFiles then follows tab_: one branch writes XML packets through TPlanExportBuilder and
 * TXMLDataset, the other Bestia documents through TBestiaEksport. Both gather paths and error
 * texts in a TExportOutcome, which Message turns into one text. Open has to run first, because the
 * later steps use resolution_, allUnits_ and headerJb as it left them.
 */
#include "exchange/plan/PlanExportController.h"

#include "organ_budget/plan/OrganPlanLinks.h"
#include "platform/data/NumberFormat.h"

#include "core/admin/ParamsPB.h"
#include "core/mainwindow/Resolutions.h"
#include "core/mainwindow/dmMain.h"
#include "dictionaries/units/UnitPeriod.h"
#include "exchange/codec/ExchangeError.h"
#include "exchange/codec/XMLDataset.h"
#include "exchange/folders/ExchangeFolders.h"
#include "exchange/folders/SenderId.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace tarvo::exchange {

// A status outside the four known ones gives an empty text, so a summary line built with it ends
// after its label.
QString PlanVersionStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("ostateczna");
    case 1: return QStringLiteral("robocza");
    case 9: return QStringLiteral("uchwalona");
    case 10: return QStringLiteral("robocza archiwalna");
    default: return {};
    }
}

QString ExportPageCaption(int page)
{
    // The array is indexed by page number, so its order is the page order. A new page needs its
    // caption at the same position and the bound of 6 below raised with it.
    static const char16_t* captions[] = {u"Informacje wstępne",         u"Wybór okresu i jednostki", u"Dostępne plany budżetowe",
                                         u"Dostępne plany JST",        u"Dane do eksportu do Bestii", u"Podsumowanie"};
    return page >= 0 && page < 6 ? QString::fromUtf16(captions[page]) : QString();
}

// A cancelled run that wrote nothing and failed nowhere gives no text. A successful one speaks
// only when announceDone is set. Otherwise the failures follow the heading one per line, and a run
// with neither files nor reasons gets a line saying that no file was saved.
QString TExportOutcome::Message() const
{
    if (cancelled && written.isEmpty() && failures.isEmpty()) return {};
    if (Ok()) return announceDone ? kExported : QString();
    QStringList lines{kExportFailed};
    lines += failures;
    if (failures.isEmpty() && written.isEmpty()) lines << QStringLiteral("Nie zapisano żadnego pliku.");
    return lines.join(QLatin1Char('\n'));
}

TPlanExportController::TPlanExportController(core::TdtmMain& dm, core::TParamsPB& params, QString login)
    : TExportRunner(dm, params, TExchangeFamily::Plan), login_(std::move(login))
{
}

// `where` is glued to the end of the statement, so it may hold a WHERE clause, an ORDER BY or
// both; values belong in `params`. The columns are read by position, so the SELECT list and the
// indexes below have to change together.
std::vector<TExportUnit> TPlanExportController::readUnits(const QString& where, const QVariantMap& params) const
{
    std::vector<TExportUnit> out;
    db::Statement q(dm_.DB, QStringLiteral("SELECT ID_JB, KOD_JB, NAZWA, TYP_JB, REGON, REGON2, WK, PK, GK, GT, PT, KOD_BESTIA "
                                           "FROM PB_S_JB ") + where);
    q.bindAll(params);
    q.execute();
    while (q.next()) {
        TExportUnit u;
        u.idJb = int(q.intValue(0));
        u.kodJb = q.value(1).toString();
        u.nazwa = q.value(2).toString();
        u.typJb = q.value(3).toString();
        u.regon = q.value(4).toString();
        u.regon2 = q.value(5).toString();
        u.wk = q.value(6).toString();
        u.pk = q.value(7).toString();
        u.gk = q.value(8).toString();
        u.gt = q.value(9).toString();
        u.pt = q.value(10).toString();
        u.kodBestia = q.value(11).toString();
        out.push_back(std::move(u));
    }
    return out;
}

// Takes a copy of the resolution's fields, so the pages and file names work from what was current
// at this moment. With a closed or empty resolution list the copy keeps its former values, while
// the units and the page are still set up.
void TPlanExportController::Open()
{
    const data::DataSet& u = dm_.qryUchwaly;
    if (u.Active() && !u.IsEmpty()) {
        resolution_.id = u.FieldByName("ID_UCHWALY").AsInteger();
        resolution_.rokb = u.FieldByName("ROKB").AsString().trimmed();
        resolution_.status = u.FieldByName("STATUS").AsInteger();
        resolution_.typspr = u.FieldByName("TYPSPR").AsString().trimmed();
        resolution_.podtyp = u.FieldByName("PODTYP").AsInteger();
        resolution_.dataU = u.FieldByName("DATA_U").AsDate();
        resolution_.dataUOd = u.FieldByName("DATA_UOD").AsDate();
        resolution_.nrU = u.FieldByName("NR_U").AsString();
        resolution_.trescU = u.FieldByName("TRESC_U").AsString();
        resolution_.typText = core::UchwalaTypText(resolution_.typspr, resolution_.podtyp, false);
    }
    // The units a plan of the resolution may be of: those existing on its date.
    validUnits_ = readUnits(QStringLiteral("WHERE ") + dictionaries::UnitMeetsSql() + QStringLiteral(" ORDER BY KOD_JB"),
                            dictionaries::UnitMeetsParams(dictionaries::TUnitPeriod::Day(resolution_.dataU)));
    // Read without the date condition. The writing steps look units up here, so a listed plan
    // whose unit did not exist on the resolution's date still finds its code and name.
    allUnits_ = readUnits(QStringLiteral("ORDER BY KOD_JB"), {});
    // Emptied first because the loop below appends; a second Open would otherwise list each type
    // twice.
    unitTypes_.clear();
    {
        db::Statement q(dm_.DB, QStringLiteral("SELECT TYP_JB FROM PB_S_JB_TYPY ORDER BY TYP_JB"));
        q.execute();
        while (q.next()) unitTypes_ << q.value(0).toString();
    }
    // Starts on the valid unit with the lowest code. With no valid unit it is 0, which readers of
    // headerJb have to treat as no choice.
    headerJb = validUnits_.empty() ? 0 : validUnits_.front().idJb;
    ekspZadBestia = params_.Eksp_zad_bestia;
    // Kept for the header of each packet file, so all files of one session carry the same header
    // moment.
    opened_ = Clock();
    page_ = kPageIntro;
    tab_ = TExportTab::Unit;
}

// The organ's versions are read again at each switch to its tab and dropped when leaving it, so
// the list does not outlive the tab it belongs to.
void TPlanExportController::SetTab(TExportTab tab)
{
    tab_ = tab;
    if (tab == TExportTab::Organ) openOrganTab();
    else organVersions_.clear();
}

// Lists the organ's plan versions under the current resolution in version order. The row is set to
// 0 even when nothing was found, so users of organRow check it against the list's size first.
void TPlanExportController::openOrganTab()
{
    organ_ = ReadOrganIdentity(dm_.DB);
    organVersions_.clear();
    db::Statement q(dm_.DB, QStringLiteral("SELECT IDSPRAW, WERSJA, STATUS, DATAROZP, DATAZATW FROM PB_BUDZET_O "
                                           "WHERE ID_UCHWALY = :ID_UCHWALY ORDER BY WERSJA"));
    q.bind(QStringLiteral("ID_UCHWALY"), resolution_.id);
    q.execute();
    while (q.next())
        organVersions_.push_back({int(q.intValue(0)), int(q.intValue(1)), int(q.intValue(2)), q.value(3).toDateTime(),
                                  q.value(4).toDateTime()});
    organRow = 0;
}

// Flips one code in the shared selection. The same list holds unit codes or unit type codes,
// depending on the choice in force: TickAll compares it with types, writeBestia with either.
void TPlanExportController::ToggleChosen(const QString& code)
{
    if (chosen.contains(code)) chosen.removeAll(code);
    else chosen << code;
}

// Builds the list from one of two joins and up to two conditions. Under the budget resolution
// plans are reached through the links to its organ versions; under another one through the plan's
// own ID_UCHWALY. Without allPlans the list is narrowed to headerJb. The former list and its ticks
// are discarded.
void TPlanExportController::BuildPlanList()
{
    planList.clear();
    const QString head = QStringLiteral(
        "SELECT p.IDSPRAW, sl.KOD_JB, sl.NAZWA, p.ROK, p.STATUS, p.WERSJA, p.DATAROZP, p.DATAZATW, p.UWAGI, sl.ID_JB, "
        "sl.TYP_JB FROM PB_BUDZET_J p ");
    const QString linked = QStringLiteral(
        "JOIN PB_BUDZET_O_J budoj ON (p.IDSPRAW = budoj.ID_BUD_J) JOIN PB_BUDZET_O budo ON (budo.IDSPRAW = budoj.IDSPRAW) "
        "INNER JOIN PB_S_JB sl ON p.ID_JB = sl.ID_JB ");
    // IS DISTINCT FROM keeps rows whose status is NULL; a plain <> 10 would drop them together
    // with the archived ones. The order by unit and then version also decides which version
    // writeUnitFiles meets first for a unit.
    const QString archived = QStringLiteral(" AND p.STATUS IS DISTINCT FROM 10 ORDER BY sl.KOD_JB, p.WERSJA");
    QString sql;
    QVariantMap params{{QStringLiteral("ID_UCHWALY"), resolution_.id}};
    if (!resolution_.Budget()) {
        sql = head + QStringLiteral("INNER JOIN PB_S_JB sl ON p.ID_JB = sl.ID_JB WHERE p.ID_UCHWALY = :ID_UCHWALY");
        // The year is a condition only for all plans of such a resolution; the list of a single
        // unit shows its plans under the resolution whatever their year.
        if (allPlans) {
            sql += QStringLiteral(" AND p.ROK = :ROK");
            params.insert(QStringLiteral("ROK"), dm_.CurrentYear());
        } else {
            sql += QStringLiteral(" AND p.ID_JB = :ID_JB");
            params.insert(QStringLiteral("ID_JB"), headerJb);
        }
    } else {
        // No year condition here: the link to an organ version of this resolution is what brings a
        // plan in.
        sql = head + linked + QStringLiteral("WHERE budo.ID_UCHWALY = :ID_UCHWALY");
        if (!allPlans) {
            sql += QStringLiteral(" AND p.ID_JB = :ID_JB");
            params.insert(QStringLiteral("ID_JB"), headerJb);
        }
    }
    sql += archived;
    db::Statement q(dm_.DB, sql);
    q.bindAll(params);
    q.execute();
    QSet<int> seen;  // a unit version linked to two organ versions is listed once
    while (q.next()) {
        TPlanListRow r;
        r.idspraw = int(q.intValue(0));
        if (seen.contains(r.idspraw)) continue;
        seen.insert(r.idspraw);
        r.kodJb = q.value(1).toString();
        r.nazwa = q.value(2).toString();
        r.rok = q.value(3).toString().trimmed();
        r.status = int(q.intValue(4));
        r.wersja = int(q.intValue(5));
        r.datarozp = q.value(6).toDateTime();
        r.datazatw = q.value(7).toDateTime();
        r.uwagi = q.value(8).toString();
        r.idJb = int(q.intValue(9));
        r.typJb = q.value(10).toString();
        planList.push_back(std::move(r));
    }
    planRow = 0;
}

// Ticks or clears the rows. While types are chosen, rows of other types keep the tick they had, so
// clearing under a type filter does not undo ticks set outside it.
void TPlanExportController::TickAll(bool tick)
{
    for (TPlanListRow& r : planList)
        if (!typesChosen || chosen.contains(r.typJb)) r.ticked = tick;
}

std::vector<int> TPlanExportController::ChosenVersions() const
{
    std::vector<int> out;
    for (const TPlanListRow& r : planList)
        if (r.ticked) out.push_back(r.idspraw);
    return out;
}

// Moves one page forward and does the work the next page needs. False means the page did not
// change; refusal_ then holds the reason when there is one to show. It is cleared at the start so
// that an earlier refusal does not linger.
bool TPlanExportController::Next()
{
    const bool unitTab = tab_ == TExportTab::Unit;
    refusal_.clear();
    switch (page_) {
    case kPageIntro: page_ = kPagePeriod; return true;
    case kPagePeriod:
        if (unitTab) {
            // Runs at each step forward from this page, because the unit or the scope may have
            // changed. Going back and forward again therefore loses the ticks.
            BuildPlanList();
            // Under the budget resolution every listed version counts: no ticks are asked for.
            page_ = resolution_.Budget() ? kPageSummary : kPagePlans;
        } else {
            page_ = kPageOrganPlans;
        }
        return true;
    case kPagePlans:
        if (ChosenVersions().empty()) {
            // An empty list and an unticked list get different texts, and the empty one also
            // depends on whether all plans or one unit's were asked for.
            refusal_ = planList.empty() ? (allPlans ? kNoPlansOfResolution : kNoPlansOfUnit) : kNoPlanTicked;
            return false;
        }
        page_ = kPageSummary;
        return true;
    case kPageOrganPlans:
        // Without an organ version there is nothing to export; the page stays and refusal_ stays
        // empty.
        if (organVersions_.empty()) return false;
        // The Bestia page is filled anew at each pass, so entries typed there are replaced after
        // going back to the version list and forward again.
        bestiaPage = PrefillBestiaPage(organ_, dm_.CurrentYear(), resolution_.nrU, resolution_.dataUOd, resolution_.dataU);
        page_ = kPageBestia;
        return true;
    case kPageBestia: page_ = kPageSummary; return true;
    default: return false;
    }
}

// Mirrors the routes of Next and has to change with it. The lists are left alone, so going back
// one page from the summary keeps the ticks.
void TPlanExportController::Back()
{
    const bool unitTab = tab_ == TExportTab::Unit;
    switch (page_) {
    case kPagePeriod: page_ = kPageIntro; break;
    case kPagePlans: page_ = kPagePeriod; break;
    case kPageOrganPlans: page_ = kPagePeriod; break;
    case kPageBestia: page_ = kPageOrganPlans; break;
    case kPageSummary:
        if (!unitTab) page_ = kPageBestia;
        else page_ = resolution_.Budget() ? kPagePeriod : kPagePlans;
        break;
    default: break;
    }
}

// Describes the choice in one of four shapes: the organ's version, the units' plans under the
// budget resolution, one unit's plan, or all plans. The first three lines are common to them.
QStringList TPlanExportController::SummaryLines() const
{
    QStringList l{QStringLiteral("Do eksportu do pliku wybrano wersję planu budżetowego/zmiany budżetu:"), QString(),
                  QStringLiteral("Rok budż: ") + resolution_.rokb};
    // An unset date gives an empty text and leaves the label standing alone.
    auto date = [](const QDateTime& d) { return d.isValid() ? d.date().toString(data::kDateFormat) : QString(); };
    if (tab_ == TExportTab::Organ) {
        l << QStringLiteral("JST: ") + bestiaPage.nazwa;
        // The row may point past an empty list, since loading sets it to 0 regardless; the version
        // lines are then left out.
        if (organRow >= 0 && size_t(organRow) < organVersions_.size()) {
            const TOrganVersionRow& o = organVersions_[size_t(organRow)];
            l << QStringLiteral("Status dokumentu: ") + PlanVersionStatusText(o.status)
              << QStringLiteral("Wersja dokumentu: ") + QString::number(o.wersja) << QStringLiteral("Data rozp.: ") + date(o.datarozp)
              << QStringLiteral("Data zatw.: ") + date(o.datazatw);
        }
    } else if (resolution_.Budget()) {
        // The status is the resolution's own here, as several plans are exported together; values
        // other than 1 and 9 leave the label without a text.
        l << QStringLiteral("Status dokumentów:") +
                 (resolution_.status == 1 ? QStringLiteral("Robocze")
                                          : resolution_.status == 9 ? QStringLiteral("Uchwalone") : QString());
    } else if (!allPlans) {
        if (planRow >= 0 && size_t(planRow) < planList.size()) {
            const TPlanListRow& r = planList[size_t(planRow)];
            l << QStringLiteral("JB: ") + r.nazwa << QStringLiteral("ID wersji: ") + QString::number(r.idspraw)
              << QStringLiteral("Data rozp.: ") + date(r.datarozp) << QStringLiteral("Data zatw.: ") + date(r.datazatw)
              << QStringLiteral("Typ dokumentu: ") + resolution_.typText << QStringLiteral("Status dokumentu: ") + r.StatusStr();
        }
    } else {
        l << QStringLiteral("Status dokumentów:uchwalony");
    }
    return l;
}

// Writes one unit's packet file and returns nothing on success or the reason as text. Exceptions
// are turned into that text, so one unit's failure does not stop the caller's loop over the
// others.
std::optional<QString> TPlanExportController::writeUnitFile(const TExportUnit& unit, const std::vector<int>& versions,
                                                            const QString& path)
{
    try {
        // Called inside the try block, so an exception from the hook counts as this unit's
        // failure.
        if (BeforeUnit) BeforeUnit(unit);
        TPlanExportSettings s;
        // The budget resolution is decided first and ignores the scope; the scope and subtype
        // choose between the other cases.
        s.exportCase = resolution_.Budget() ? TPlanExportCase::BudgetResolution
                                            : PlanExportCaseOf(allPlans, resolution_.podtyp);
        s.resolution = CurrentPlanExportResolution(dm_);
        s.rok = dm_.CurrentYear();
        s.headerJb = unit.idJb;
        s.versions = versions;
        s.ekspZadBestia = ekspZadBestia;
        s.senderId = SenderId(params_);
        TPlanExportBuilder b(dm_.DB, s);
        // The order matters: the copy works on the rows the fill has read and gives an error text
        // when there are none. Leaving at either step means that no file is started.
        if (auto e = b.FillExportTables(unit.idJb)) return *e;
        if (auto e = b.CopyExportTables()) return *e;
        // The plan's header is dated when the window opened; its packets when they are written.
        TExchangeTable header = MakePlanHeader(PlanHeaderOf(dm_, unit.idJb, login_, opened_.isValid() ? opened_ : Clock()));
        TXMLDataset xml;
        xml.Clock = Clock;
        // The builder holds no header of its own, so the one made above is handed in here, before
        // saving.
        b.AssignTo(xml, &header);
        xml.SaveToFile(path);
        return std::nullopt;
    } catch (const TExchangeError& e) {
        return QString::fromStdString(e.what());
    } catch (const TExchangeFolderError& e) {
        return e.message();
    } catch (const db::DbError& e) {
        return QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

// The closing message is asked for only when all plans were written without a transfer; after one
// successful file Message stays silent.
TExportOutcome TPlanExportController::WriteExportFiles()
{
    TExportOutcome out = tab_ == TExportTab::Organ ? writeBestia() : writeUnitFiles();
    out.announceDone = allPlans && !TransferOn();
    return out;
}

// Writes one file per unit or ticked plan for all plans, or a single file for headerJb. With the
// transfer on, files go to folders by document and are queued as jobs; otherwise they go to a
// folder by year and resolution, or to a path the user picks. A failure in the loop is noted under
// the unit's code and the loop goes on.
TExportOutcome TPlanExportController::writeUnitFiles()
{
    TExportOutcome out;
    const bool transfer = TransferOn();
    QString exportDir;
    try {
        exportDir = ExportDir();
    } catch (const TExchangeFolderError& e) {
        out.failures << e.message();
        return out;
    }
    const QString year = dm_.CurrentYear();
    const QString k = resolution_.typText;
    const QString n = resolution_.nrU;
    const QString dt = resolution_.dataU.toString(QStringLiteral("yyyy-MM-dd"));
    const QString documentName = QStringLiteral("Uchwala_nr_") + n + QStringLiteral("_z_") + dt;
    QList<TJobLine> jobs;
    auto fail = [&](const QString& code, const QString& reason) { out.failures << code + QStringLiteral(": ") + reason; };
    auto unitOf = [&](int idJb) -> std::optional<TExportUnit> {
        for (const TExportUnit& u : allUnits_)
            if (u.idJb == idJb) return u;
        return std::nullopt;
    };
    // Runs after the file has been written. If the job line cannot be made, the file stays listed
    // as written and the unit is also listed as failed.
    auto addJob = [&](const TExportUnit& u, const QString& path) {
        try {
            jobs.append(Job(u.kodJb, path));
        } catch (const TExchangeFolderError& e) {
            fail(u.kodJb, e.message());
        }
    };
    // The versions a unit's file holds: the chosen ones for "Wybrany plan" under an amending
    // resolution; otherwise the builder reads all of the unit's.
    auto versionsOf = [&](int idJb) {
        std::vector<int> v;
        // Under the budget resolution ticks are not asked for, so all listed rows of the unit
        // count. With versions 12 (ticked) and 15 (unticked) the result is 12 under an ordinary
        // resolution and both under the budget one.
        for (const TPlanListRow& r : planList)
            if (r.idJb == idJb && (r.ticked || resolution_.Budget())) v.push_back(r.idspraw);
        return v;
    };

    if (allPlans) {
        QString base;
        // This common folder serves only files kept locally; with a transfer each unit's folder
        // comes from LocalDocumentFolder in the loop.
        if (!transfer) {
            try {
                base = MakeFolder(exportDir + QLatin1Char('/') + SanitizeFileNamePart(year) + QStringLiteral("/Uchwała_nr_") +
                                  SanitizeFileNamePart(n));
            } catch (const TExchangeFolderError& e) {
                out.failures << e.message();
                return out;
            }
        }
        QSet<int> done;
        for (const TPlanListRow& row : planList) {
            // Lets the window repaint and react between units. Handlers run from here must not
            // rebuild planList, because the loop holds references into it.
            QCoreApplication::processEvents();
            if (!row.ticked && !resolution_.Budget()) continue;
            // One file per unit under the budget resolution. A unit listed with versions 1 and 3
            // is met first at 1, so its file name ends in _1.xml, while versionsOf passes both
            // versions on.
            if (resolution_.Budget() && done.contains(row.idJb)) continue;
            done.insert(row.idJb);
            const std::optional<TExportUnit> unit = unitOf(row.idJb);
            if (!unit) {
                fail(row.kodJb, QStringLiteral("brak jednostki w słowniku"));
                continue;
            }
            const QString file =
                SanitizeFileNamePart(unit->kodJb + QLatin1Char('_') + k + QStringLiteral("_nr_") + n + QLatin1Char('_') +
                                     QString::number(row.wersja) + QStringLiteral(".xml"));
            QString folder;
            try {
                folder = transfer ? LocalDocumentFolder(exportDir, unit->kodJb, year, TExchangeFamily::Plan, documentName)
                                  : MakeFolder(base + QLatin1Char('/') + SanitizeFileNamePart(unit->kodJb));
            } catch (const TExchangeFolderError& e) {
                fail(unit->kodJb, e.message());
                continue;
            }
            const QString path = folder + QLatin1Char('/') + file;
            // Checked before anything is written, as the path is put together from database texts
            // such as the unit code and the resolution number.
            if (!LiesInside(exportDir, path)) {
                fail(unit->kodJb, QStringLiteral("ścieżka pliku wychodzi poza folder eksportu"));
                continue;
            }
            if (auto e = writeUnitFile(*unit, versionsOf(row.idJb), path)) {
                fail(unit->kodJb, *e);
                continue;
            }
            // Listed, and queued for the transfer, only once the file exists; a failed unit has
            // already left this pass.
            out.written << path;
            if (transfer) addJob(*unit, path);
        }
    } else {
        // With headerJb at 0 the lookup normally finds no unit, which ends here as no unit chosen.
        const std::optional<TExportUnit> unit = unitOf(headerJb);
        if (!unit) {
            out.failures << QStringLiteral("Nie wybrano jednostki.");
            return out;
        }
        const int wersja = planRow >= 0 && size_t(planRow) < planList.size() ? planList[size_t(planRow)].wersja : 0;
        // For a single unit BuildPlanList has already limited the rows to headerJb, so the ticked
        // versions need no further filter by unit.
        const std::vector<int> versions = resolution_.Budget() ? versionsOf(unit->idJb) : ChosenVersions();
        QString path;
        if (transfer) {
            QString folder;
            try {
                folder = LocalDocumentFolder(exportDir, unit->kodJb, year, TExchangeFamily::Plan, documentName);
            } catch (const TExchangeFolderError& e) {
                fail(unit->kodJb, e.message());
                return out;
            }
            path = folder + QLatin1Char('/') +
                   SanitizeFileNamePart(unit->kodJb + QLatin1Char('_') + k + QStringLiteral("Uchwala_nr_") + n + QStringLiteral("_z_") +
                                        dt + QLatin1Char('_') + QString::number(wersja) + QStringLiteral(".xml"));
            if (!LiesInside(exportDir, path)) {
                fail(unit->kodJb, QStringLiteral("ścieżka pliku wychodzi poza folder eksportu"));
                return out;
            }
        } else {
            const QString name = SanitizeFileNamePart(unit->kodJb + QLatin1Char('_') + k + QStringLiteral("_nr_") + n +
                                                      QLatin1Char('_') + QString::number(wersja));
            path = AskSavePath({kPlanSaveTitle, exportDir, name});
            // An empty path is the user's cancel. It is recorded as such and not as a failure, so
            // Message has nothing to say.
            if (path.isEmpty()) {
                out.cancelled = true;
                out.keepOpen = true;
                return out;
            }
        }
        if (auto e = writeUnitFile(*unit, versions, path)) fail(unit->kodJb, *e);
        else {
            out.written << path;
            if (transfer) addJob(*unit, path);
        }
    }

    // All jobs go in one call after the last file, and a run that queued none does not start a
    // transfer.
    if (transfer && !jobs.isEmpty()) out.transfer = Send(exportDir, jobs);
    return out;
}

// Writes either one Bestia document per chosen unit, straight into the Bestia folder, or a single
// document for the organ at a path the user picks. The checks on the chosen version come first and
// apply to both ways.
TExportOutcome TPlanExportController::writeBestia()
{
    TExportOutcome out;
    if (organRow < 0 || size_t(organRow) >= organVersions_.size()) {
        out.failures << QStringLiteral("Nie wybrano wersji planu JST.");
        return out;
    }
    // A version not yet adopted is written only while it counts the units' plans it was computed
    // from: a unit version archived or replaced by another final one since then would go to the
    // ministry in place of the unit's plan.
    if (const TOrganVersionRow& o = organVersions_[size_t(organRow)]; o.status != 9) {
        try {
            const organ_budget::TStaleLinks stale = organ_budget::StaleUnitLinks(dm_.DB, o.idspraw, false);
            if (!stale.empty()) {
                // Archived and replaced unit plans are named together in one refusal, so the user
                // sees the whole list at once.
                QStringList lines = stale.archived;
                lines += stale.replaced;
                out.failures << kBestiaStaleLinks.arg(o.wersja).arg(lines.join(QLatin1Char('\n')));
                return out;
            }
        } catch (const db::DbError& e) {
            out.failures << e.text();
            return out;
        }
    }
    QString bestiaDir;
    try {
        bestiaDir = GetBestiaDir(params_);
    } catch (const TExchangeFolderError& e) {
        out.failures << e.message();
        return out;
    }
    const QString jobList = params_.MainPath + kJobListName;
    const QString c = BestiaCategories().value(bestiaPage.kategoria);
    // With category code X, year 2024 and number 5 this gives X-2024_nr_5. A unit's document puts
    // its code and an underscore in front.
    const QString nameTail = c + QLatin1Char('-') + bestiaPage.rok + QStringLiteral("_nr_") + bestiaPage.numer;
    // Shared by both ways below. The loop over units changes only its unit; the single document
    // may add types.
    TBestiaSelection sel;
    sel.organVersion = organVersions_[size_t(organRow)].idspraw;
    sel.dataU = resolution_.dataU;
    sel.ekspZadBestia = ekspZadBestia;

    if (organUnits == TOrganUnits::ChosenUnits) {
        QStringList codes = chosen;
        // With nothing ticked, the row the grid stands on counts as the choice.
        if (codes.isEmpty() && !gridCurrent.isEmpty()) codes << gridCurrent;
        for (const QString& code : codes) {
            QCoreApplication::processEvents();
            const TExportUnit* unit = nullptr;
            for (const TExportUnit& u : allUnits_)
                if (u.kodJb == code) unit = &u;
            if (!unit) {
                out.failures << code + QStringLiteral(": brak jednostki w słowniku");
                continue;
            }
            try {
                if (BeforeUnit) BeforeUnit(*unit);
                sel.unit = unit->idJb;
                // A copy for each unit, so that one unit's name and code reach neither the next
                // document nor the page the user filled in.
                TBestiaPage page = bestiaPage;
                page.nazwa = unit->nazwa;
                page.kodBestia = unit->kodBestia;
                page.typJednostki = kBestiaUnitTypeJB;
                TBestiaEksport writer(ekspZadBestia);
                writer.TakeUnitData(page);
                const TBestiaSections sections = writer.ReadSections(dm_.DB, sel);
                const QString path =
                    bestiaDir + QLatin1Char('/') + SanitizeFileNamePart(unit->kodJb + QLatin1Char('_') + nameTail) + QStringLiteral(".xml");
                // Thrown to reach the handler below, which adds the unit's code and lets the loop
                // go on.
                if (!LiesInside(bestiaDir, path)) throw TBestiaError(QStringLiteral("ścieżka pliku wychodzi poza folder Bestii"));
                writer.WriteDocumentOf(path, sections, resolution_.trescU, jobList);
                out.written << path;
            } catch (const TBestiaError& e) {
                out.failures << code + QStringLiteral(": ") + e.message();
            } catch (const std::exception& e) {
                out.failures << code + QStringLiteral(": ") + QString::fromStdString(e.what());
            }
        }
        return out;
    }

    // The types narrow the selection only in this mode; otherwise sel.types stays as constructed.
    if (organUnits == TOrganUnits::ChosenTypes) {
        sel.types = chosen;
        if (sel.types.isEmpty() && !gridCurrent.isEmpty()) sel.types << gridCurrent;
    }
    TBestiaEksport writer(ekspZadBestia);
    writer.TakeUnitData(bestiaPage);
    TBestiaSections sections;
    // The data is read before the save path is asked for, so a failed read ends the run without a
    // dialog.
    try {
        sections = writer.ReadSections(dm_.DB, sel);
    } catch (const std::exception& e) {
        out.failures << QString::fromStdString(e.what());
        return out;
    }
    const QString path = AskSavePath({kBestiaSaveTitle, bestiaDir, SanitizeFileNamePart(nameTail)});
    if (path.isEmpty()) {
        out.cancelled = true;
        return out;
    }
    try {
        writer.WriteDocumentOf(path, sections, resolution_.trescU, jobList);
        out.written << path;
    } catch (const TBestiaError& e) {
        out.failures << e.message();
    }
    return out;
}

}  // namespace tarvo::exchange
