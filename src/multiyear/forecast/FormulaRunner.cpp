/*
 * Turns a stored formula into a runnable SELECT and reads one amount from it. Fill puts the
 * literals in, stripSingleStatement refuses a second statement, and execute opens the text and
 * takes WARTOSC. Run and ValidateFormula share that path and differ only in the values filled in
 * and in whether a row is read. Failures the database layer throws come back in the result's
 * error.
 */
#include "multiyear/forecast/FormulaRunner.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlLexer.h"

namespace tarvo::multiyear {

namespace {

// Does not double quotes inside the text, so it suits only the dates and year digits Fill passes.
QString quoted(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// The text without a closing ";" and its blanks; nullopt-like empty result when a ";" stands
// anywhere else in the code (a second statement).
bool stripSingleStatement(QString& text)
{
    // Only one closing ";" is dropped: "select 1;" passes as "select 1", while "select 1;;" still
    // holds one and is refused. The caller's text changes only on success.
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char(';'))) t.chop(1);
    for (qsizetype i = 0; i < t.size();) {
        // A ";" inside a stretch skipNonCode jumps over does not count as a separator.
        const qsizetype past = db::sql::skipNonCode(t, i);
        if (past != i) {
            i = past;
            continue;
        }
        if (t[i] == QLatin1Char(';')) return false;
        ++i;
    }
    text = t;
    return true;
}

enum class Mode { Read, OpenOnly };

TFormulaResult execute(db::Connection& conn, const QString& itemId, QString text, Mode mode)
{
    TFormulaResult r;
    if (!stripSingleStatement(text)) {
        r.error = TFormulaRunner::NotSelectText(itemId);
        return r;
    }
    try {
        db::Statement st(conn, text, db::Statement::ParamMode::None);
        st.executeReadOnlySelect();
        const int col = st.columnIndex(QStringLiteral("WARTOSC"));
        if (col < 0) {
            st.close();
            r.error = TFormulaRunner::NotSelectText(itemId);
            return r;
        }
        // With no row or a null, value keeps its default 0 and the result is still ok.
        if (mode == Mode::Read && st.next()) {
            const QVariant v = st.value(col);
            // Both branches end at four decimal places, so amounts compare alike whatever type the
            // column has.
            if (v.userType() == qMetaTypeId<tarvo::Decimal>())
                r.value = v.value<tarvo::Decimal>().rescaled(4);
            else if (!v.isNull())
                r.value = tarvo::Decimal::fromDoubleHalfEven(v.toDouble(), 4);
        }
        st.close();
        r.ok = true;
    } catch (const db::DbError& e) {
        // The layer's own refusal (no status codes) is a text that is not one SELECT.
        r.error = e.codes().isEmpty() ? TFormulaRunner::NotSelectText(itemId) : e.text();
    }
    return r;
}

}  // namespace

QString TFormulaRunner::NotSelectText(const QString& itemId)
{
    return QStringLiteral("Formuła pozycji %1 nie jest pojedynczym zapytaniem SELECT zwracającym kolumnę WARTOSC.")
        .arg(itemId.trimmed());
}

QString TFormulaRunner::Fill(const QString& formula, const TFormulaValues& v, TFormulaColumn column)
{
    // Padded to four digits, so that right(2) and the "-09-30" date keep their shape.
    const QString year = QString::number(v.rok).rightJustified(4, QLatin1Char('0'));
    QString text = formula;
    text.replace(QStringLiteral("#idUchwaly#"), QString::number(v.idUchwaly), Qt::CaseInsensitive);
    text.replace(QStringLiteral("#dataU#"), quoted(v.dataU.toString(Qt::ISODate)), Qt::CaseInsensitive);
    text.replace(QStringLiteral("#data#"), quoted(year + QStringLiteral("-09-30")), Qt::CaseInsensitive);
    // For 2011 this gives '2011', or '11' for the sister database.
    text.replace(QStringLiteral("#rok#"), quoted(column == TFormulaColumn::Sister ? year.right(2) : year),
                 Qt::CaseInsensitive);
    return text;
}

TFormulaResult TFormulaRunner::Run(db::Connection& conn, const QString& itemId, const QString& formula,
                                   const TFormulaValues& values, TFormulaColumn column)
{
    return execute(conn, itemId, Fill(formula, values, column), Mode::Read);
}

TFormulaResult TFormulaRunner::ValidateFormula(db::Connection& conn, const QString& itemId, const QString& formula,
                                               TFormulaColumn column)
{
    const TFormulaValues sample{0, QDate(2011, 1, 1), 2011};
    return execute(conn, itemId, Fill(formula, sample, column), Mode::OpenOnly);
}

}  // namespace tarvo::multiyear
