#pragma once
// Statements of the organ budget are composed as lists of lines: later steps find, replace or
// drop whole lines by the words they hold ("FROM", "WHERE", "GROUP", ":IsFTypyJ"), so every clause
// starts a line of its own. Lists of ids and codes go in as generated parameters, never as text,
// in IN lists of at most 1,500 items joined by OR (the server refuses longer lists).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <initializer_list>
#include <vector>

namespace tarvo::organ_budget {

class TSqlLines {
public:
    TSqlLines() = default;
    TSqlLines(std::initializer_list<QString> lines) : lines_(lines) {}
    explicit TSqlLines(QStringList lines) : lines_(std::move(lines)) {}

    void Add(const QString& line) { lines_ << line; }
    void Add(const QStringList& lines) { lines_ << lines; }
    void Clear() { lines_.clear(); }
    int Count() const { return int(lines_.size()); }
    const QString& Line(int i) const { return lines_.at(i); }
    const QStringList& Lines() const { return lines_; }

    // The first line from `from` on that holds every word of `words` (blank-separated; a word
    // matches whole, without regard to case; a word that starts with ':' matches a parameter
    // name), -1 when none.
    int Find(const QString& words, int from = 0) const;
    bool Contains(const QString& words) const { return Find(words) >= 0; }
    // Replaces the found line; false when none holds the words.
    bool Replace(const QString& words, const QString& line);
    bool Replace(const QString& words, const QStringList& lines);
    // Drops the found line; false when none.
    bool Drop(const QString& words);
    // Inserts before the found line (at the end when none holds the words).
    void InsertBefore(const QString& words, const QStringList& lines);
    void Insert(int index, const QStringList& lines);

    // The statement: the lines joined by line breaks.
    QString Text() const { return lines_.join(QLatin1Char('\n')); }

private:
    QStringList lines_;
};

// Whether `line` holds every word of `words` as described at TSqlLines::Find.
bool LineHoldsWords(const QString& line, const QString& words);

// A condition over a list of values bound as generated parameters.
struct TBoundList {
    QString condition;  // "(col IN (:P_0, :P_1) OR col IN (:P_1500, ...))"; "(1=0)" for an empty list
    QVariantMap params;
};
inline constexpr int kMaxInListItems = 1500;
// `column` and `prefix` are the program's own names; the values only travel as parameters.
// `chunk` (at most kMaxInListItems) is the longest IN list the condition holds.
TBoundList BindList(const QString& column, const QVariantList& values, const QString& prefix, int chunk = kMaxInListItems);
TBoundList BindIds(const QString& column, const std::vector<int>& ids, const QString& prefix, int chunk = kMaxInListItems);

}  // namespace tarvo::organ_budget
