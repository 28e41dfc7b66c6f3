/*
 * Answers the functions and variables that the print templates ask for. Row-level questions get
 * direct handlers in RegisterFunctions, while other function names go through CallFunction;
 * variables share one numbered list, kVariables, whose positions variable() switches on. The
 * answers come from the master's current row, from dictionaries searched by nameOf, and from the
 * figures of figuresOf, indexed by level and row. While the report is being prepared, names
 * already found are kept in keptNames_. Functions about groups and columns move the current row of
 * Grupy or Kolumny as a side effect.
 */
#include "analysis/crosssection/StanDdruk.h"

#include "analysis/crosssection/GridRows.h"

#include <algorithm>

namespace tarvo::analysis {

// ---------------------------------------------------------------- what the templates ask

void TStanDdruk::RegisterFunctions()
{
    // The groups' and the columns' descriptions stay as they are while the pages are laid out:
    // each place of the template asks for them once. The groups' rows and figures follow the master.
    for (const char* f : {"GrupaVisible", "GrupaKod", "GrupaCondition", "GrupaNazwa", "GrupaHeader", "GrupaHeaderWidth", "KolumnaVisible",
                          "KolumnaHeader", "KolumnaWidth", "KolumnyWidth"})
        frxReport.AddFunction(QLatin1String(f), {}, report::Report::Calls::Steady);
    // The functions asked on every row are called straight, not through the name.
    frxReport.AddFunction(QStringLiteral("LocateGrupa"), [this](const QString&, const QVariantList& args) { return locateGrupa(levelOf(args)); });
    // The argument is the group level; true picks the figures that depend on Sql.pwyk, false those
    // that depend on Sql.wyk.
    frxReport.AddFunction(QStringLiteral("PWyk"), [this](const QString&, const QVariantList& args) { return execution(levelOf(args), true); });
    frxReport.AddFunction(QStringLiteral("Wyk"), [this](const QString&, const QVariantList& args) { return execution(levelOf(args), false); });
    // Their figures printed as reals where they are such, not made into values first.
    frxReport.AddRealForm(QStringLiteral("PWyk"), [this](const QVariantList& args, double& out) { return executionDouble(levelOf(args), true, out); });
    frxReport.AddRealForm(QStringLiteral("Wyk"), [this](const QVariantList& args, double& out) { return executionDouble(levelOf(args), false, out); });
    // In variable() these five read members and record counts, not the fields of the master row.
    for (const char* v : {"PODGRUPAFILTR", "LPGRUPYPARAGRAFOW", "LPPARAGRAFU", "ILOSCGRUP", "ILOSCKOLUMN"}) frxReport.AddSteadyVariable(QLatin1String(v));
    // The codes and names the rows print are answered straight, not after the window's names.
    for (const char* v : {"PODGRUPALOCATE", "GRPAR_KOD", "GRPAR_NAZWA", "JB_KOD", "JB_NAZWA", "ZRFIN_KOD", "ZRFIN_NAZWA", "DZIAL_NAZWA",
                          "ROZDZIAL_NAZWA", "PAR_NAZWA"}) {
        // The position is found once here, so that a row's question goes straight to the switch in
        // variable(). The null check is needed because the array ends with a null pointer. A name
        // missing from the array would give 16, which variable() answers with an empty value.
        const size_t which = size_t(std::find_if(kVariables.begin(), kVariables.end(), [v](const char* k) { return k && qstrcmp(k, v) == 0; }) -
                                    kVariables.begin());
        frxReport.AddVariable(QLatin1String(v), [this, which] { return variable(which); });
    }
    // CallFunction compares with upper-case names, so it has to receive the upper-case form. A
    // name it does not know leaves the result an empty value.
    frxReport.OnUserFunction = [this](const QString& upper, const QVariantList& args) {
        QVariant result;
        CallFunction(upper, args, result);
        return result;
    };
}

// A missing, closed or empty master and a field it lacks give the same empty value, so callers
// test isNull() once for these cases.
QVariant TStanDdruk::masterValue(const char* field) const
{
    if (!MasterSource || !MasterSource->Active() || MasterSource->IsEmpty()) return {};
    const data::Field* f = MasterSource->FindField(field);
    return f ? f->Value() : QVariant();
}

// Outside a preparation each call searches the dictionary afresh. During one, the last code and
// its name are kept, and whole-number codes also go into a map. For codes 7, 7, 9, 7 the
// dictionary is searched twice: the second 7 matches the last code, and the last 7 comes from the
// map.
QVariant TStanDdruk::nameOf(NameOf which, data::DataSet& dict, const char* masterField, const char* key, const char* result)
{
    // A null code or a closed dictionary gives an empty name. Text codes are trimmed, so padding
    // in the master's field does not spoil the match.
    auto lookup = [&](const QVariant& code) -> QVariant {
        if (code.isNull() || !dict.Active()) return {};
        const QVariant probe = code.typeId() == QMetaType::QString ? QVariant(code.toString().trimmed()) : code;
        return dict.Lookup(QLatin1String(key), QVariantList{probe}, QLatin1String(result));
    };
    // Zero means that no preparation is running; any other number identifies the current one.
    const quint64 preparation = frxReport.Preparing();
    if (!preparation) return lookup(masterValue(masterField));
    if (!MasterSource || !MasterSource->Active() || MasterSource->IsEmpty()) return {};
    KeptName& kept = keptNames_[size_t(which)];
    // A new preparation or another master drops the kept names together with the field pointer,
    // which belongs to the old master and must not be used with the new one.
    if (kept.preparation != preparation || kept.master != MasterSource) {
        kept = KeptName{preparation, MasterSource, MasterSource->FindField(QLatin1String(masterField)), false, {}, {}, {}};
    }
    // The master has no such field, so there is no code to look up. The missing field is
    // remembered too, and is not searched for again during this preparation.
    if (!kept.field) return {};
    // A whole-number code read where the master row keeps it.
    if (kept.field->DataType() == data::FieldType::Integer && kept.field->Kind() == data::FieldKind::Data) {
        const data::DataSet::RowInPlace row = MasterSource->InPlaceAt(MasterSource->CurrentIndex());
        int whole = 0;
        // When wholeAt answers false, the number is not used and the general path below reads the
        // field's value instead.
        if (row.packed && row.packed->wholeAt(row.at, kept.field->Index(), whole)) {
            // The type is checked before the stored value is read as an int, since the general
            // path may have left a code of another type here.
            if (kept.held && kept.code.typeId() == QMetaType::Int && *static_cast<const int*>(kept.code.constData()) == whole) return kept.name;
            // An empty name is kept as well, so a code that the dictionary lacks is still searched
            // for once.
            auto [it, fresh] = kept.byWhole.try_emplace(whole);
            if (fresh) it->second = lookup(QVariant(whole));
            kept.name = it->second;
            kept.code = QVariant(whole);
            kept.held = true;
            return kept.name;
        }
    }
    QVariant code = kept.field->Value();
    // held tells a kept null code from no code at all. The types are compared first because
    // QVariant equality may convert between number types.
    if (kept.held && code.typeId() == kept.code.typeId() && code == kept.code) return kept.name;
    const int type = code.typeId();
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        auto [it, fresh] = kept.byWhole.try_emplace(code.toLongLong());
        if (fresh) it->second = lookup(code);
        kept.name = it->second;
    } else {
        // Codes of other types, such as text, have just the last one remembered; a change of code
        // means a new search.
        kept.name = lookup(code);
    }
    // The code is moved last, after the lookup has used it.
    kept.code = std::move(code);
    kept.held = true;
    return kept.name;
}

// The order is a contract with the case numbers in variable(): PODGRUPALOCATE is 0 and LPPARAGRAFU
// is 14. Inserting a name in the middle shifts the later ones, so their cases must be renumbered
// too. The closing null ends the loop in GetVariable.
const std::array<const char*, 16> TStanDdruk::kVariables{"PODGRUPALOCATE", "PODGRUPAFILTR",  "GRPAR_KOD",   "GRPAR_NAZWA",
                                                         "JB_KOD",         "JB_NAZWA",       "ZRFIN_KOD",   "ZRFIN_NAZWA",
                                                         "DZIAL_NAZWA",    "ROZDZIAL_NAZWA", "PAR_NAZWA",   "LPGRUPYPARAGRAFOW",
                                                         "ILOSCGRUP",      "ILOSCKOLUMN",    "LPPARAGRAFU", nullptr};

// Tells whether the master row falls into a subgroup. The subgroups are found by the trimmed PAR;
// one of them must have the row's ID_GRPAR as its parent and a rule that takes the row's PAR4. A
// row without PAR or ID_GRPAR belongs to none.
bool TStanDdruk::inSubGroup() const
{
    if (subGroups_.isEmpty()) return false;
    const QVariant par = masterValue("PAR"), grpar = masterValue("ID_GRPAR");
    if (par.isNull() || grpar.isNull()) return false;
    const auto it = subGroups_.constFind(par.toString().trimmed());
    if (it == subGroups_.cend()) return false;
    const QVariant par4 = masterValue("PAR4");
    // The text is made even for a null PAR4, but then a null pointer is passed, so the rule can
    // tell a missing digit from an empty one.
    const std::string digit = par4.toString().toStdString();
    const int group = grpar.toInt();
    for (const TSubGroup& g : *it)
        if (g.parent == group && stand_grid::GroupTakesDigit(g.rule, par4.isNull() ? nullptr : &digit)) return true;
    return false;
}

// The comparison is case-sensitive. For an unknown name the answer is false and value stays as it
// was.
bool TStanDdruk::GetVariable(const QString& name, QVariant& value)
{
    for (size_t i = 0; kVariables[i]; ++i)
        if (name == QLatin1String(kVariables[i])) {
            value = variable(i);
            return true;
        }
    return false;
}

QVariant TStanDdruk::variable(size_t which)
{
    switch (which) {
    case 0: return inSubGroup();  // PODGRUPALOCATE
    case 1: return PodgrupaFiltr;
    case 2: return nameOf(NameOf::GrParKod, PB_S_GRUPY_PAR_X, "ID_GRPAR", "ID_GRPAR", "KOD_GRPAR");
    case 3: return nameOf(NameOf::GrParNazwa, PB_S_GRUPY_PAR_X, "ID_GRPAR", "ID_GRPAR", "NAZWA");
    case 4: return nameOf(NameOf::JbKod, PB_S_JB, "ID_JB", "ID_JB", "KOD_JB");
    case 5: return nameOf(NameOf::JbNazwa, PB_S_JB, "ID_JB", "ID_JB", "NAZWA");
    case 6: {
        // An empty code alone does not prove that the row has no source: the dictionary may be
        // closed or lack the code. The fallback text therefore also needs an existing ID_ZRFIN
        // field that is null in the current row. The field is tested separately because
        // masterValue answers the same for a missing field.
        const QVariant kod = nameOf(NameOf::ZrFinKod, PB_S_ZRFIN, "ID_ZRFIN", "ID_ZRFIN", "KOD_ZRFIN");
        // A row of positions without a financing row is headed as the grid shows it.
        if (kod.isNull() && dictZrFin && MasterSource && MasterSource->Active() && !MasterSource->IsEmpty()
            && MasterSource->FindField(QStringLiteral("ID_ZRFIN")) && masterValue("ID_ZRFIN").isNull())
            return QStringLiteral("brak źródła");
        return kod;
    }
    case 7: return nameOf(NameOf::ZrFinNazwa, PB_S_ZRFIN, "ID_ZRFIN", "ID_ZRFIN", "NAZWA");
    case 8: return nameOf(NameOf::DzialNazwa, dtm_.qryDzialF, "DZIAL", "DZIAL", "NAZWA");
    case 9: return nameOf(NameOf::RozdzialNazwa, dtm_.qryRozdzialF, "ROZDZIAL", "ROZDZIAL", "NAZWA");
    case 10: return nameOf(NameOf::ParNazwa, dtm_.qryParF, "PAR", "PAR", "NAZWA");
    case 11: return grParPos_;
    case 12: return LevelCount();
    case 13: return Kolumny.RecordCount();
    case 14: return parPos_;
    default: return {};
    }
}

// Without the statement there is no figure, which is an empty value; a level outside 0 to the
// number of groups gives 0.0. Level 0 is read at row 0 whatever the master row, so with three
// groups the valid levels are 0, 1, 2 and 3.
QVariant TStanDdruk::ExecutionFigure(bool expected, int k, int masterRow) const
{
    if (!(expected ? Sql.pwyk : Sql.wyk)) return {};
    const int levels = Grupy.Active() ? Grupy.RecordCount() : 0;
    if (k < 0 || k > levels) return 0.0;
    return figuresOf(expected)[size_t(k)].At(k == 0 ? 0 : masterRow);
}

// Unlike ExecutionFigure, a missing statement also gives 0.0, so the caller cannot tell it from a
// true zero.
double TStanDdruk::ExecutionReal(bool expected, int k, int masterRow) const
{
    if (!(expected ? Sql.pwyk : Sql.wyk)) return 0.0;
    const int levels = Grupy.Active() ? Grupy.RecordCount() : 0;
    if (k < 0 || k > levels) return 0.0;
    return figuresOf(expected)[size_t(k)].RealAt(k == 0 ? 0 : masterRow);
}

// False means that there is no real number to give, as when the statement is missing. Where
// execution() would answer 0.0, this returns true with out at zero; the two must stay in step.
bool TStanDdruk::executionDouble(int k, bool expected, double& out)
{
    // As execution() and ExecutionFigure() answer.
    out = 0.0;
    if (!(expected ? Sql.pwyk : Sql.wyk)) return false;
    const bool master = MasterSource && MasterSource->Active() && !MasterSource->IsEmpty();
    if (k > 0 && !master) return true;
    const int levels = Grupy.Active() ? Grupy.RecordCount() : 0;
    if (k < 0 || k > levels) return true;
    // MasterSource may be null here when k is 0, so it is touched just for higher levels, which
    // the check above has already stopped if there is no master.
    return figuresOf(expected)[size_t(k)].DoubleAt(k == 0 ? 0 : MasterSource->CurrentIndex(), out);
}

// Levels above 0 need a master row. Without one they give 0.0 if the statement exists and an empty
// value if it does not.
QVariant TStanDdruk::execution(int k, bool expected)
{
    const bool master = MasterSource && MasterSource->Active() && !MasterSource->IsEmpty();
    if (k > 0 && !master && (expected ? Sql.pwyk : Sql.wyk)) return 0.0;
    return ExecutionFigure(expected, k, master ? MasterSource->CurrentIndex() : 0);
}

// A call without arguments gives level 0.
int TStanDdruk::levelOf(const QVariantList& args)
{
    // As the templates give it (a whole number) without a conversion on every row.
    return !args.isEmpty() && args.first().typeId() == QMetaType::LongLong ? int(args.first().toLongLong()) : args.value(0).toInt();
}

// With three levels, 1 and 2 are located through locG_, 3 is true without a search, and 4 is
// false. Zero or a negative level gives an empty value. A level with no locator in locG_ counts as
// not found.
QVariant TStanDdruk::locateGrupa(int k)
{
    const int levels = LevelCount();
    if (k >= 1 && k < levels) return locG_[size_t(k)] && locG_[size_t(k)]->Locate();
    if (k >= 1 && k == levels) return true;
    if (k > levels) return false;
    return QVariant();
}

void TStanDdruk::CallFunction(const QString& name, const QVariantList& args, QVariant& result)
{
    const int levels = LevelCount();
    const int k = levelOf(args);
    // Moves Grupy to the level's row before reading. If the level is not found or lies above the
    // count, the result stays as the caller passed it.
    auto grupa = [&](const char* field) {
        if (GoToGrupa(k) && k <= levels) result = Grupy.FieldByName(field).Value();
    };
    if (name == QLatin1String("LOCATEGRUPA")) {
        result = locateGrupa(k);
    } else if (name == QLatin1String("PWYK")) {
        result = execution(k, true);
    } else if (name == QLatin1String("WYK")) {
        result = execution(k, false);
    } else if (name == QLatin1String("GRUPAVISIBLE")) {
        result = k >= 1 && levels >= k;
    } else if (name == QLatin1String("GRUPAKOD")) {
        grupa("NAZWA");
    } else if (name == QLatin1String("GRUPACONDITION")) {
        grupa("WARUNEK");
    } else if (name == QLatin1String("GRUPANAZWA")) {
        grupa("TYTUL");
    } else if (name == QLatin1String("GRUPAHEADER")) {
        grupa("NAGLOWEK");
    } else if (name == QLatin1String("GRUPAHEADERWIDTH")) {
        grupa("NAGLOWEKSZER");
    } else if (name == QLatin1String("KOLUMNAVISIBLE")) {
        // LocateKolumna takes the column's name, so the level worked out above is not used in the
        // column branches.
        result = LocateKolumna(args.value(0).toString());
    } else if (name == QLatin1String("KOLUMNAHEADER")) {
        // A name that is not a column: nothing, not the table's current row.
        result = LocateKolumna(args.value(0).toString()) ? Kolumny.FieldByName("NAGLOWEK").AsString() : QString();
    } else if (name == QLatin1String("KOLUMNAWIDTH")) {
        // An unknown column takes no width, rather than that of the table's current row.
        result = LocateKolumna(args.value(0).toString()) ? Kolumny.FieldByName("WIDTH").AsFloat() : 0.0;
    } else if (name == QLatin1String("KOLUMNYWIDTH")) {
        // The printed columns together: the names take what the page leaves beside them.
        double sum = 0;
        // Reading by row number leaves the current column where it is. Widths of 20 and 25.5 give
        // 45.5, and a closed table gives 0.
        if (Kolumny.Active()) {
            const int width = Kolumny.FieldByName("WIDTH").Index();
            for (int r = 0; r < Kolumny.RecordCount(); ++r) sum += Kolumny.ValueAt(r, width).toDouble();
        }
        result = sum;
    }
}

}  // namespace tarvo::analysis
