#pragma once
// What an import may write for the signed-in operator. Besides the command that opened it, an
// import stores only what the operator may write by the rights of the data itself: the unit right
// (read and write) of each unit it writes, the function right of each kind of data (the unit's plan,
// requests, schedules, expected execution and its editing, the forecast, multi-year requests) and
// of each dictionary it adds to or changes. A write below the right is refused before anything of
// it is stored, in a Polish message that names the unit or the right.
//
// Without a signed-in operator's rights (the stores driven alone) nothing is checked.

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvo::core {
class TRights;
}
namespace tarvo::db {
class Connection;
}
namespace tarvo::execution {
struct TScheduleShortfall;
}

namespace tarvo::exchange {

// A write the operator's rights refuse; nothing of it was written.
class TImportRightsRefused : public std::runtime_error {
public:
    explicit TImportRightsRefused(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A refusal met on an import's way (a dictionary the automatic pairing would add to), as every
// refusal of an import is said: with its opening sentence.
QString ImportRefusalText(const QString& message);
// The refusal of a store by the receiving state (an approved document, a paid month): the
// opening, the reason, and that nothing was stored.
QString ImportStateRefusal(const QString& reason);
// The refusal of a schedule that lowers months below what approved transfers paid in them, one
// line per month and chapter.
QString ScheduleBelowPaidRefusal(const std::vector<execution::TScheduleShortfall>& below);

// The dictionaries an import adds to or changes, each kept by its own window under its right.
enum class TDictionary { Tasks, Sources, SourceTypes, Units, Resolutions, ParagraphGroups, EuProjects, Programmes };
// The right that writes a dictionary ("S_Zad" for the tasks …).
QString DictionaryRight(TDictionary d);

// What a store writes: the units whose data it writes and the rights of what it writes.
struct TImportWrites {
    std::vector<int> units;
    QStringList rights;
};

class TImportRights {
public:
    TImportRights() = default;
    // `rights` the signed-in operator's (null: nothing checked); `conn` names units and rights.
    TImportRights(core::TRights* rights, db::Connection* conn) : rights_(rights), conn_(conn) {}

    bool Checked() const { return rights_ != nullptr; }
    // A read and write right at its write level, or a yes/no right granted.
    bool MayWrite(const QString& code) const;
    bool MayWrite(TDictionary d) const { return MayWrite(DictionaryRight(d)); }
    // The unit's level (the all-units right raised by the operator's own row) is read and write.
    bool MayWriteUnit(int unit) const;

    // The refusal of a store: the first unit, then the first right of `writes` the operator may
    // not write; nothing when everything may be written. `opening` says what cannot be done.
    std::optional<QString> Refusal(const TImportWrites& writes, const QString& opening = kImportRefused) const;
    inline static const QString kImportRefused = QStringLiteral("Nie można wykonać importu. ");
    // An export writes its sent marks (and a request's approval) into what it sends.
    inline static const QString kExportRefused = QStringLiteral("Nie można wysłać dokumentu. ");
    // Throws TImportRightsRefused when the operator may not write the dictionary.
    void RequireDictionary(TDictionary d) const;
    // The refusal of a write into a dictionary.
    QString DictionaryRefusal(TDictionary d) const;

    // "\"Budżet jednostki\" (P_BJ)": the right as the rights grids name it.
    QString RightText(const QString& code) const;
    // "GOK - Gminny Ośrodek Kultury": the unit by its code and name.
    QString UnitText(int unit) const;

private:
    core::TRights* rights_ = nullptr;
    db::Connection* conn_ = nullptr;
};

}  // namespace tarvo::exchange
