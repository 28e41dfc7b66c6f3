#pragma once
// The vocabulary of the table of imports against the receiving database: the kind of document
// imported, the state the receiving side holds it in, the operator who imports it, and what the
// import must then do: store it as the file says, store it as a working version, ask first, or
// refuse, naming what stops it. Each row names the text its outcome shows; a right or a unit in
// braces ("{P_BJz}", "{unit}", "{other}") reads as the refusals name them, from the receiving
// database.
#include "support/Accounts.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace tarvo::test::import_table {

enum class Kind { Plan, WholeYearPlan, RequestAtOrgan, RequestAtUnit, MultiYearRequest, Forecast };
enum class State {
    None,                  // nothing of the document yet
    Working,               // a working version (an open request)
    Final,                 // a final version
    FinalTheOrganCounts,   // a final version the organ's final version is computed from
    Approved,              // a version with its approval date
    Adopted,               // the resolution adopted with the unit's adopted plan
    AdoptedWithoutPlan,    // the resolution adopted, the unit without a plan of it
    LinkedByAdoptedOrgan,  // a version an adopted organ plan counts, of a resolution the file brings no plan for
    FileReplacesLinked,    // the same, of a resolution the file brings an adopted plan for
    Decided,               // a request the organ has decided (accepted into a resolution)
    DecidedInFile,         // the file carries a decision the receiving side does not make by import
    ClassificationNotHeld, // a paragraph the file uses the year does not hold
    AlreadyImported,       // the same file imported before
};
enum class Operator {
    EveryRight,
    NoApprovalRight,  // every right but the approval (adoption) right of the kind
    OneUnit,          // of the receiving unit alone
    AnotherUnit,      // of another unit alone (reads the receiving one)
    NoNewVersionRight, // every right but the unit plan's "Nowa wersja" (P_BJn)
};
enum class Outcome { StoredAsFile, StoredAsWorking, Asked, Refused };

struct Case {
    Kind kind;
    State state;
    Operator who;
    Outcome outcome;
    QString names;  // the text the outcome shows (empty: none to check)
};

inline const char* Name(Kind k)
{
    switch (k) {
    case Kind::Plan: return "Plan";
    case Kind::WholeYearPlan: return "WholeYearPlan";
    case Kind::RequestAtOrgan: return "RequestAtOrgan";
    case Kind::RequestAtUnit: return "RequestAtUnit";
    case Kind::MultiYearRequest: return "MultiYearRequest";
    case Kind::Forecast: return "Forecast";
    }
    return "";
}
inline const char* Name(State s)
{
    switch (s) {
    case State::None: return "None";
    case State::Working: return "Working";
    case State::Final: return "Final";
    case State::FinalTheOrganCounts: return "FinalTheOrganCounts";
    case State::Approved: return "Approved";
    case State::Adopted: return "Adopted";
    case State::AdoptedWithoutPlan: return "AdoptedWithoutPlan";
    case State::LinkedByAdoptedOrgan: return "LinkedByAdoptedOrgan";
    case State::FileReplacesLinked: return "FileReplacesLinked";
    case State::Decided: return "Decided";
    case State::DecidedInFile: return "DecidedInFile";
    case State::ClassificationNotHeld: return "ClassificationNotHeld";
    case State::AlreadyImported: return "AlreadyImported";
    }
    return "";
}
inline const char* Name(Operator o)
{
    switch (o) {
    case Operator::EveryRight: return "EveryRight";
    case Operator::NoApprovalRight: return "NoApprovalRight";
    case Operator::OneUnit: return "OneUnit";
    case Operator::AnotherUnit: return "AnotherUnit";
    case Operator::NoNewVersionRight: return "NoNewVersionRight";
    }
    return "";
}
inline const char* Name(Outcome o)
{
    switch (o) {
    case Outcome::StoredAsFile: return "StoredAsFile";
    case Outcome::StoredAsWorking: return "StoredAsWorking";
    case Outcome::Asked: return "Asked";
    case Outcome::Refused: return "Refused";
    }
    return "";
}

inline std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << Name(c.kind) << '/' << Name(c.state) << '/' << Name(c.who) << " -> " << Name(c.outcome);
}

// The test's name of a row: Kind_State_Operator.
inline std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Name(info.param.kind)) + '_' + Name(info.param.state) + '_' + Name(info.param.who);
}

// The approval right of a kind as the operator without it lacks it.
inline QString ApprovalRightOf(Kind k)
{
    switch (k) {
    case Kind::Plan: return QStringLiteral("P_BJz");
    case Kind::WholeYearPlan: return QStringLiteral("P_U1");
    case Kind::RequestAtOrgan:
    case Kind::RequestAtUnit: return QStringLiteral("P_Wz");
    case Kind::MultiYearRequest: return QStringLiteral("P_WPI");
    case Kind::Forecast: return QStringLiteral("P_ProzyWPF");
    }
    return {};
}

// The operator of a row in the receiving database: his id (`everyRight` for that row's operator).
inline int OperatorFor(db::Connection& c, Kind kind, Operator who, int everyRight, int unit, int otherUnit)
{
    switch (who) {
    case Operator::EveryRight: return everyRight;
    case Operator::NoApprovalRight: return AddProfiledOperator(c, QStringLiteral("BEZZATW"), {true, true, {ApprovalRightOf(kind)}});
    case Operator::OneUnit: return AddProfiledOperator(c, QStringLiteral("JEDNA"), {true, false, {}}, {{unit, true}});
    case Operator::AnotherUnit: return AddProfiledOperator(c, QStringLiteral("INNA"), {true, false, {}}, {{unit, false}, {otherUnit, true}});
    case Operator::NoNewVersionRight: return AddProfiledOperator(c, QStringLiteral("BEZNOWEJ"), {true, true, {QStringLiteral("P_BJn")}});
    }
    return everyRight;
}

// A row's text with its rights and units as the refusals name them.
inline QString Expand(db::Connection& c, const QString& text, int unit, int otherUnit)
{
    QString out = text;
    out.replace(QStringLiteral("{unit}"), UnitLabel(c, unit));
    out.replace(QStringLiteral("{other}"), UnitLabel(c, otherUnit));
    qsizetype at = 0;
    while ((at = out.indexOf(QLatin1Char('{'), at)) >= 0) {
        const qsizetype end = out.indexOf(QLatin1Char('}'), at);
        if (end < 0) break;
        const QString label = RightLabel(c, out.mid(at + 1, end - at - 1));
        out.replace(at, end - at + 1, label);
        at += label.size();
    }
    return out;
}

// The refusals of rights, as every import words them.
inline QString UnitRefusal() { return QStringLiteral("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu danych jednostki {unit}. Nic nie zostało zapisane."); }
inline QString RightRefusal(const char* code)
{
    return QStringLiteral("Nie można wykonać importu. Operator nie ma uprawnienia do zapisu: {%1}. Nic nie zostało zapisane.").arg(QLatin1String(code));
}

// The rows of one kind of the table.
inline std::vector<Case> CasesOf(const std::vector<Case>& table, std::initializer_list<Kind> kinds)
{
    std::vector<Case> out;
    for (const Case& c : table)
        for (Kind k : kinds)
            if (c.kind == k) out.push_back(c);
    return out;
}

}  // namespace tarvo::test::import_table
