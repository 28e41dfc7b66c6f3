#pragma once
// What the position editor's source files share (PlanPositionEditor.cpp and the
// PlanPositionEditor*.cpp beside it): the texts and values they read and compare, the columns of
// the stored rows the editor holds, and a save's written position, whose room the editor keeps
// from one save to the next. Only those files include it.

#include "unit_budget/positions/PlanPositionEditor.h"

#include "platform/data/DataSet.h"
#include "platform/data/LoadedRows.h"
#include "platform/db/Decimal.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <span>

namespace tarvo::unit_budget {

using data::DataSet;
using tarvo::Decimal;

namespace position_editor {

inline QString s(const char* text) { return QString::fromLatin1(text); }

inline QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// An empty text and a null mean the same to the database row.
inline bool sameValue(const QVariant& a, const QVariant& b) { return data::SameStoredValue(a, b); }

// The columns of the stored rows the editor holds, as loaded and as written.
inline const QStringList& positionColumns()
{
    static const QStringList c = {s("ID_ZADANIA"), s("DZIAL"),    s("ROZDZIAL"), s("PAR"),       s("PAR4"),
                                  s("WARTOSC"),    s("ID_ZRFIN"), s("ID_KONTR"), s("STAT_KONTR")};
    return c;
}
inline const QStringList& sourceColumns()
{
    static const QStringList c = {s("ID_ZADANIA"), s("ROKB"), s("ROK"), s("KWOTA"), s("RODZAJ"), s("LASTMODIFY"), s("LASTOPERMOD"), s("ID_UCHWALY")};
    return c;
}
inline const QStringList& remarkKeys()
{
    static const QStringList c = {s("IDD"), s("ID_ZF"), s("ID_UCHWALY")};
    return c;
}
inline const QStringList& remarkColumns()
{
    static const QStringList c = {s("IDSPRAW"), s("KOD"), s("UWAGI")};
    return c;
}

// A value the memory holds for a loaded one: a 0 or empty text where a null was loaded is the null.
inline QVariant asLoaded(const QVariant& now, const QVariant& loaded)
{
    if (!loaded.isNull() || now.isNull()) return now;
    if (now.typeId() == QMetaType::QString) return now.toString().isEmpty() ? loaded : now;
    return now.toDouble() == 0 ? loaded : now;
}

// A whole-number cell, read in place where it holds an int.
inline int intOf(const QVariant& v) { return v.typeId() == QMetaType::Int ? *static_cast<const int*>(v.constData()) : v.toInt(); }

// The same over a row in place against the loaded row `entry` of `rows`: only a value that is to
// become the loaded null is touched.
inline void asLoaded(std::span<QVariant> now, const data::LoadedRows& rows, int entry)
{
    for (size_t c = 0; c < now.size(); ++c)
        if (!now[c].isNull() && rows.NullAt(entry, int(c))) now[c] = asLoaded(now[c], QVariant());
}

}  // namespace position_editor

using namespace position_editor;

// A written position of a save: read and compared first, written after. Its values wait in
// the save's list of values from `from` on: every column of a new row, the changed columns of a
// stored one (those of `change`, in its order).
struct TPlanPositionEditor::SaveRow {
    int row = 0, idd = 0, key = 0;
    int from = 0;
    data::LoadedRows::Change change;
    int remark = -1;          // the loaded entry of its remark, -1 when none was loaded
    bool remarkWork = true;   // false: no remark now and none loaded
    bool sourcesWork = true;  // false: its sources have nothing to write
};

}  // namespace tarvo::unit_budget
