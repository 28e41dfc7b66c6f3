#pragma once
// The statements of the EU projects module that read, each with its :NAME parameters, kept
// together so that whatever reads the same rows another way reads them by the same text.

#include <QString>

namespace tarvo::multiyear::eusql {

inline const QString kProjects = QStringLiteral("SELECT * FROM PB_ZADANIA_UE");
inline const QString kSources = QStringLiteral("SELECT ID_ZRFIN, KOD_ZRFIN, SKROT, NAZWA FROM PB_S_ZRFIN WHERE PRZEPLYW = 'Z' ORDER BY ID_ZRFIN");

// Each task's current version: the largest ID_ZHIST that is not a proposal (ID_UCHWALY >= 0).
inline const QString kTasks = QStringLiteral(
    "SELECT z.ID_ZADANIA, z.ID_ZHIST, z.ID_JB, z.ID_UE, z.KOD_Z, z.NAZWA, z.OPIS, z.DATA_OD, z.DATA_DO, z.WARTOSC_K,"
    " (SELECT FIRST 1 j.KOD_JB FROM PB_S_JB j WHERE j.ID_JB = z.ID_JB) AS KODJB"
    " FROM PB_ZADANIA z WHERE z.ID_UE IN (SELECT ID_UE FROM PB_ZADANIA_UE) AND z.ID_UCHWALY >= 0"
    " AND z.ID_ZHIST = (SELECT MAX(h.ID_ZHIST) FROM PB_ZADANIA h WHERE h.ID_ZADANIA = z.ID_ZADANIA AND h.ID_UCHWALY >= 0)");

// The resolutions the window and its prints count as at R (:ID_UCHWALY, started :DATAROZP): those
// of every kind started on or before R's start, R itself always among them, never one started
// later. The undertakings' limits are kept under the forecast's resolutions (PW, KW) beside the
// budget's, so every kind counts; one set for every figure.
inline const QString kAsAt =
    QStringLiteral("(SELECT u.ID_UCHWALY FROM PB_UCHWALY_N u WHERE u.DATAROZP <= :DATAROZP OR u.ID_UCHWALY = :ID_UCHWALY)");
// The same without R: the amounts before it.
inline const QString kBefore =
    QStringLiteral("(SELECT u.ID_UCHWALY FROM PB_UCHWALY_N u WHERE u.DATAROZP <= :DATAROZP AND u.ID_UCHWALY <> :ID_UCHWALY)");

// The sums of every task, each statement grouped: the limits from the budget year on as at R
// with the limit of the budget year itself (one read of the same rows), and the costs incurred
// before the budget year.
inline const QString kSumPlanned = QStringLiteral(
    "SELECT k.ID_ZADANIA, CAST(SUM(k.KWOTA) AS NUMERIC(18, 2)), CAST(SUM(CASE WHEN k.ROK = :ROKB THEN k.KWOTA END) AS NUMERIC(18, 2))"
    " FROM PB_ZADANIA_K k WHERE k.ROK >= :ROKB AND k.IDD = 0 AND (k.RODZAJ = 'P' OR k.RODZAJ = 'Z') AND k.ID_UCHWALY IN ") +
                                   kAsAt + QStringLiteral(" GROUP BY k.ID_ZADANIA");
inline const QString kSumIncurred = QStringLiteral(
    "SELECT ID_ZADANIA, CAST(SUM(KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K WHERE ROK < :ROKB AND RODZAJ = 'U' GROUP BY ID_ZADANIA");

// The limits of a task under R: its rows of R (increases and decreases apart), and one placeholder
// per year and source that has task-level amounts only under the resolutions before R. C_PRZED is
// the amount before R of that year and source, whatever budget year each row was written in;
// KWOTA_ZAPIS the stored amount of R's row (what a write of the row compares with), null for a
// placeholder, whose ROKB is that of the latest earlier amounts it continues.
inline const QString kLimits = QStringLiteral(
    "SELECT z.ID_ZADANIA, z.ROKB, z.ROK, z.ID_ZF, zr.KOD_ZRFIN, zr.SKROT, CAST(z.KWOTA AS NUMERIC(18, 2)) AS KWOTA, z.RODZAJ,"
    " z.ID_UCHWALY, z.IDD, z.KWOTA AS KWOTA_ZAPIS,"
    " CAST(CASE WHEN z.KWOTA >= 0 THEN z.KWOTA ELSE 0 END AS NUMERIC(18, 2)) AS C_ZW,"
    " CAST(CASE WHEN z.KWOTA < 0 THEN -z.KWOTA ELSE 0 END AS NUMERIC(18, 2)) AS C_ZM,"
    " CAST(COALESCE((SELECT SUM(p.KWOTA) FROM PB_ZADANIA_K p WHERE p.ID_ZADANIA = z.ID_ZADANIA"
    "   AND p.ROK = z.ROK AND p.ID_ZF = z.ID_ZF AND p.IDD = 0 AND (p.RODZAJ = 'P' OR p.RODZAJ = 'Z')"
    "   AND p.ID_UCHWALY IN ") + kBefore + QStringLiteral("), 0) AS NUMERIC(18, 2)) AS C_PRZED"
    " FROM PB_ZADANIA_K z JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN = z.ID_ZF"
    " WHERE z.ID_ZADANIA = :ID_ZADANIA AND z.ROK >= :ROKB AND (z.RODZAJ = 'P' OR z.RODZAJ = 'Z') AND z.IDD = 0"
    " AND z.ID_UCHWALY = :ID_UCHWALY"
    " UNION ALL"
    " SELECT z.ID_ZADANIA, MAX(z.ROKB), z.ROK, z.ID_ZF, MAX(zr.KOD_ZRFIN), MAX(zr.SKROT), CAST(0 AS NUMERIC(18, 2)), 'Z', 0, 0,"
    " CAST(NULL AS DOUBLE PRECISION),"
    " CAST(0 AS NUMERIC(18, 2)), CAST(0 AS NUMERIC(18, 2)), CAST(SUM(z.KWOTA) AS NUMERIC(18, 2))"
    " FROM PB_ZADANIA_K z JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN = z.ID_ZF"
    " WHERE z.ID_ZADANIA = :ID_ZADANIA AND z.ROK >= :ROKB AND (z.RODZAJ = 'P' OR z.RODZAJ = 'Z') AND z.IDD = 0"
    " AND z.ID_UCHWALY IN ") + kBefore + QStringLiteral(
    " AND NOT EXISTS (SELECT 1 FROM PB_ZADANIA_K c WHERE c.ID_ZADANIA = z.ID_ZADANIA AND c.ROK = z.ROK AND c.ID_ZF = z.ID_ZF"
    "   AND c.IDD = 0 AND c.ID_UCHWALY = :ID_UCHWALY)"
    " GROUP BY z.ID_ZADANIA, z.ROK, z.ID_ZF");

inline const QString kIncurred = QStringLiteral(
    "SELECT z.ID_ZADANIA, z.ROKB, z.ROK, z.ID_ZF, zr.KOD_ZRFIN, zr.SKROT, CAST(z.KWOTA AS NUMERIC(18, 2)) AS KWOTA, z.DATA,"
    " z.ID_UCHWALY, z.KWOTA AS KWOTA_ZAPIS FROM PB_ZADANIA_K z JOIN PB_S_ZRFIN zr ON zr.ID_ZRFIN = z.ID_ZF"
    " WHERE z.ID_ZADANIA = :ID_ZADANIA AND z.RODZAJ = 'U' AND z.ROK < :ROKB AND z.IDD = 0 ORDER BY z.ROK, zr.KOD_ZRFIN");

// Per year from the budget year on: the limits as at R, and before R.
inline const QString kPerYear = QStringLiteral(
    "SELECT k.ROK, CAST(SUM(k.KWOTA) AS NUMERIC(18, 2)) AS KWOTA,"
    " CAST(SUM(CASE WHEN k.ID_UCHWALY = :ID_UCHWALY THEN 0 ELSE k.KWOTA END) AS NUMERIC(18, 2)) AS C_PRZED"
    " FROM PB_ZADANIA_K k"
    " WHERE k.ID_ZADANIA = :ID_ZADANIA AND k.ROK >= :ROKB AND k.IDD = 0"
    " AND (k.RODZAJ = 'P' OR k.RODZAJ = 'Z') AND k.ID_UCHWALY IN ") + kAsAt + QStringLiteral(" GROUP BY k.ROK ORDER BY k.ROK");

// Costs incurred per year before the budget year.
inline const QString kIncurredPerYear = QStringLiteral(
    "SELECT ROK, CAST(SUM(KWOTA) AS NUMERIC(18, 2)) AS KWOTA FROM PB_ZADANIA_K WHERE ID_ZADANIA = :ID_ZADANIA AND ROK < :ROKB"
    " AND RODZAJ = 'U' GROUP BY ROK ORDER BY ROK");

inline const QString kPlanJ = QStringLiteral(
    "SELECT poz.IDSPRAW, bj.WERSJA, bj.STATUS, CAST(SUM(poz.WARTOSC) AS NUMERIC(18, 2)) AS TARVO FROM PB_BUDZET_J_POZ poz"
    " JOIN PB_BUDZET_J bj ON poz.IDSPRAW = bj.IDSPRAW WHERE bj.ROK = :ROKB AND poz.ID_ZADANIA = :ID_ZADANIA"
    " GROUP BY poz.IDSPRAW, bj.WERSJA, bj.STATUS ORDER BY poz.IDSPRAW, bj.WERSJA, bj.STATUS");

// One task's sums (:T the task): costs incurred, the limits of R, the limits before R.
inline const QString kTaskIncurred = QStringLiteral(
    "SELECT CAST(SUM(KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND RODZAJ = 'U' AND ROK < :ROKB");
inline const QString kTaskCurrent = QStringLiteral(
    "SELECT CAST(SUM(KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND (RODZAJ = 'P' OR RODZAJ = 'Z') AND IDD = 0"
    " AND ID_UCHWALY = :ID_UCHWALY AND ROK >= :ROKB");
inline const QString kTaskBefore = QStringLiteral(
    "SELECT CAST(SUM(KWOTA) AS NUMERIC(18, 2)) FROM PB_ZADANIA_K WHERE ID_ZADANIA = :T AND (RODZAJ = 'P' OR RODZAJ = 'Z') AND IDD = 0"
    " AND ROK >= :ROKB AND ID_UCHWALY IN ") + kBefore;

}  // namespace tarvo::multiyear::eusql
