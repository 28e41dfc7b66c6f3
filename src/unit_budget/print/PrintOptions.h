#pragma once
// The options of the unit budget and request prints as plain values: what each report kind shows,
// the report variables built from the controls, the report list read from the report folder's INI
// file, the paragraph-group selection and the header placeholders. The windows only copy their
// controls into these structures; everything here is a pure function of them.
//
// The page-number part (TPageNumberOptions) is shared by every print that offers the footer band
// "Stopka strony / Numeracja stron".

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace tarvo::unit_budget {

// ---- Page numbering ----
struct TPageNumberOptions {
    bool separator = true;  // "Kreska oddzielająca"
    int format = 0;         // "Postać": 0 "brak numeracji", 1 "<nr strony>", 2 "<nr strony> / <stron>"
    int text = 0;           // "Tekst": 0 "brak tekstu", 1 "- ... -", 2 "Strona: ..."
    int align = 2;          // "Wyrównanie": 0 left, 1 centre, 2 right
};
// PgFtNum_IsNum, PgFtNum_IsSep, PgFtNum_Format, PgFtNum_Text, PgFtNum_Align.
void AddPageNumberVariables(const TPageNumberOptions& p, QVariantMap& vars);
const QStringList& PageNumberFormats();   // items of "Postać"
const QStringList& PageNumberTexts();     // items of "Tekst"
const QStringList& PageNumberAligns();    // items of "Wyrównanie"

// ---- Report kinds of the unit budget print ----
const QStringList& BudzetJdrukKinds();    // items of "Wydruk:"

// What choosing a kind shows and sets.
struct TKindView {
    QString przeplyw;
    bool paragrafyTab = false;   // tab "Paragrafy"
    bool levelBand = false;      // level band, "uwzględnij dane z ub.roku", "Sumowanie", "drukuj kody zadań"
    bool zeStanemSrodkow = false;
    bool wpi = false;            // "uwzględniaj zadania WPI"
    int pokazPozycje = 0;        // "Pokaż pozycje planu": 0 "Zmienione", 1 "Wszystkie "
    bool pokazPozycjeEnabled = true;
};
TKindView KindView(int kind, const QString& typSpr);

// The budget part a print is restricted to: "G", "P" or empty (both ticked, or not a TypJst "M").
QString TypPGFilter(const QString& typJst, bool gminna, bool powiatowa);
// Unticking one part while the other is unticked ticks the other again.
void KeepOnePart(bool& gminna, bool& powiatowa, bool changedIsGminna);

// ---- The report variables of the unit budget print ----
struct TPrintOptions {
    QString parFrf;                  // Param of the chosen report-list row
    QString przeplyw = QStringLiteral("D");
    bool ukryjPozZerowe = true;      // ticked, never shown by these windows
    bool ukryjPozZeroweShown = false;
    bool grosze = false;
    bool drukujKodZ = false;
    bool drukZadPuste = false;       // "Drukuj zadania nieokreślone (jako inne)"
    int footVer = 0;
    TPageNumberOptions pages;
    bool zeStanemSrodkow = false;
    int pokazPozycje = 0;            // 0 "Zmienione", 1 "Wszystkie "
    int poziomK = 1;
    bool drukZadStd = false;         // "Drukuj zadania standardowe"
    bool pokazZadStd = false;        // "pokaż zadania standardowe" (hidden group "Zadania")
    QString pzM, pzB;                // CONF code prefixes of standard tasks
    bool isSumZad = false;
    bool isSumGrP = true;
    QString typJst;
    bool czescGminna = true, czescPowiatowa = true;
    int isGrupaZ = 0;                // 0 "Wszystkie", 1 "Wybrany rodzaj"
};
// Every variable the unit budget print answers; TypPG is absent when it stays unanswered.
QVariantMap PrintVariables(const TPrintOptions& o);

// ---- The report variables of the request print ----
struct TRequestPrintOptions {
    QString typJB, typJBName;
    bool grosze = false;
    bool drukujKodZ = false;
    int footVer = 0;
    TPageNumberOptions pages;
    QString pzM, pzB;
    QString typJst;
    bool czescGminna = true, czescPowiatowa = true;
};
QVariantMap RequestPrintVariables(const TRequestPrintOptions& o);

// A report engine's value callback over a set of variables (names as the templates spell them,
// found without regard to case); every other name stays unanswered.
bool AnswerVariable(const QVariantMap& vars, const QString& name, QVariant& value);

// ---- Report list (FRM_J.ini, FRM_W.ini) ----
struct TReportListRow {
    int idPos = 0;
    int lp = 0;
    QString fmt;    // template name without ".fr3", at most 50 characters
    QString opis;   // at most 120
    QString param;  // at most 15
};
struct TReportList {
    QStringList footVariants;    // items of "Wersja stopki:"
    std::vector<TReportListRow> rows;
    QString error;               // a bad FootVerNo: the message naming the file
    std::vector<TReportListRow> Kind(int idPos) const;
};
// Reads the footer variants and the sections prefix + 0 .. prefix + (kinds - 1). A file without
// FootVerNo gains FootVerNo=0. An empty prefix reads no sections.
TReportList ReadReportList(const QString& iniPath, const QString& sectionPrefix, int kinds);
// The sections of the unit budget print for the print resolution's kind: "F", "zF" or none.
QString BudzetJdrukSectionPrefix(const QString& typSpr);
// The template file of a row; empty when Fmt is empty.
QString TemplatePath(const QString& folder, const QString& fmt);

// ---- Paragraph groups ----
// Toggles " id, " in the selection.
void ToggleParGroup(QString& selection, int idGrpar);
bool IsParGroupMarked(const QString& selection, int idGrpar);
// "3, 7" for the marked groups; the current row's id when none is marked; empty for all groups.
QString GetListParam(bool selectedGroups, const QString& selection, std::optional<int> currentId);

// ---- Header placeholders of the request print ----
struct THeaderValues {
    QString nrU, dataU, nrW, dataW;
};
QString ReplaceHeaderPlaceholders(const QString& text, const THeaderValues& v);

// ---- The band "SQL" of the service mode ----
// The parameters each print window lists, in their order.
const QStringList& UnitSqlBandParams();     // ROKu, ROK, ID_UCHWALY, IDSPRAW, DATA_U, KOLEJ_U, StatusU,
                                            // DataUod, DataH, DataUdo, IdUchw, PRZEPLYW, ID_JB, ID_PWYK
const QStringList& RequestSqlBandParams();  // the same without DataH, then ID_W_UCHWALY
// The statement, "/*" (with `rule`: then "--------------------"), an empty line, NAME:=value for
// each of `names` that the statement names, in that order, and "*/".
QString ServiceSqlText(const QString& sql, const QVariantMap& params, const QStringList& names, bool rule = false);

}  // namespace tarvo::unit_budget
