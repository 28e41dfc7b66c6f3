#pragma once
// The expression language of report templates. It reads data only: dataset fields, report
// variables, built-in and registered functions and aggregates. There is no way to reach SQL,
// files or processes from it; an unknown function is an error at evaluation.
//
//   qryBO."WARTOSC"   dtm.tblDzial."NAZWA"   qryBO.NAZWA      field of a bound dataset
//   Page  TotalPages  Line  Przeplyw                           built-in or report variable
//   'text'  12  12.5  True  False  Null                        literals ('' inside quotes is ')
//   + - * / div mod = <> < > <= >= and or not  ( )            operators
//   IIF(c, a, b)  FormatFloat('# ##0.00', x)  SUM(x)  A_DateToStr(d) ...  function calls
#include "platform/report/ReportError.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace tarvo::report {

struct ExprNode {
    enum Kind { Literal, Field, Variable, Call, Unary, Binary };
    Kind kind = Literal;
    QVariant value;          // Literal
    QString name;            // Field: dataset; Variable/Call: name as written; Unary/Binary: operator
    QString field;           // Field: field name
    std::vector<std::unique_ptr<ExprNode>> args;
    // Call: the name in upper case; Variable: in lower case (set by the parser).
    QString key;
    // Resolved once by the evaluator (dataset and field lookups are by name only once; a
    // registered function's callee).
    mutable void* cacheA = nullptr;
    mutable int cacheB = -1;
    mutable quint64 cacheStamp = 0;
    // Call: what the name calls (-1: not asked yet), see evaluate().
    mutable qint8 callKind = -1;
    // Steady: the node gives the same value wherever it is evaluated during one preparation (its
    // parts are literals, steady variables and steady functions of steady arguments); its value
    // is worked out the first time and kept. Valid while steadyStamp is the preparation's.
    mutable bool steady = false;
    mutable bool steadyHeld = false;
    mutable quint64 steadyStamp = 0;
    mutable QVariant steadyValue;
    // Call: the arguments of its last call, the list kept so that a call asked on every row does
    // not take new memory each time.
    mutable QVariantList callArgs;
    // Call: the preparation in which callArgs was filled with arguments that are all literals or
    // steady (they are then not worked out again while it lasts; 0: none).
    mutable quint64 callArgsStamp = 0;
};
using ExprPtr = std::shared_ptr<const ExprNode>;

inline constexpr int kMaxExpressionLength = 4096;
inline constexpr int kMaxExpressionDepth = 48;

// Parses one expression; throws ReportError (Polish text) on a syntax error or when the
// expression is too long or too deeply nested.
ExprPtr parseExpression(const QString& text);

// True when the name is one of the aggregates SUM, COUNT, AVG, MIN, MAX (any case).
bool isAggregateName(const QString& upperName);

// What an evaluation needs from the report being built.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual QVariant fieldValue(const ExprNode& node) = 0;
    virtual QVariant variable(const ExprNode& node) = 0;
    // Functions other than the built-ins: registered ones and aggregates.
    virtual QVariant call(const ExprNode& node, const QString& upperName, const QVariantList& args) = 0;
    virtual QVariant aggregate(const ExprNode& node, const QString& upperName) = 0;
    // Steady values: a context that answers a stamp other than 0 (one for each preparation, never
    // reused) has each steady part of an expression evaluated once while the stamp lasts. A
    // variable or a registered function is steady when the context says so (a function: for the
    // same arguments); the language's own functions and operators are.
    virtual quint64 steadyStamp() const { return 0; }
    // A field's value where it is a real number held as such, read without making a value
    // (false: ask fieldValue).
    virtual bool fieldReal(const ExprNode&, double&) { return false; }
    // A registered function's value as a real where the function has such a form (see
    // Report::AddRealForm): true with the real, false where the value is to be asked by call().
    virtual bool hasRealForm(const ExprNode&) { return false; }
    virtual bool callReal(const ExprNode&, const QVariantList&, double&) { return false; }
    virtual bool steadyVariable(const ExprNode&) { return false; }
    virtual bool steadyFunction(const ExprNode&) { return false; }
};

QVariant evaluate(const ExprNode& node, EvalContext& ctx);

// An expression evaluated for the text it prints. Where its value is the text of a figure
// (FormatFloat, also one that IIF chooses) or IIF chooses Null, the text is made at once into
// `text` (an empty one for Null) and the answer is true; otherwise `value` holds the value, to be
// shown as the caller shows values, and the answer is false. Evaluated as evaluate() does it.
bool evaluateText(const ExprNode& node, EvalContext& ctx, QString& text, QVariant& value);

// Helpers shared by the evaluator and the engine.
bool isNumber(const QVariant& v);
// A value as text (QVariant::toString), a text taken as it is held without a conversion.
inline QString textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
}
bool toBool(const QVariant& v);
// Sum of two numbers: exact for decimals and integers, double otherwise; null counts as 0.
QVariant addNumbers(const QVariant& a, const QVariant& b);
int compareVariants(const QVariant& a, const QVariant& b);

}  // namespace tarvo::report
