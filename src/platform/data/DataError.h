#pragma once
// Errors of datasets. A post, edit or delete that fails reaches the dataset's error event as a
// DataError that keeps the database's classification; Abort cancels an operation silently.

#include "platform/db/DbError.h"

#include <QString>
#include <exception>
#include <stdexcept>

namespace tarvo::data {

using ErrorKind = tarvo::db::ErrorKind;

class DataError : public std::runtime_error {
public:
    explicit DataError(QString text, ErrorKind kind = ErrorKind::Other);
    const QString& text() const { return text_; }
    ErrorKind kind() const { return kind_; }

private:
    QString text_;
    ErrorKind kind_;
};

// A value that the rules of a model refuse (not a fault of the data): the user is warned with the
// text and nothing is taken.
class Refusal : public std::runtime_error {
public:
    explicit Refusal(QString text) : std::runtime_error(text.toStdString()), text_(std::move(text)) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Cancels the operation in progress: no dialog, no log entry. Event handlers throw it.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "operation aborted"; }
};

// An edit found its row deleted by another workstation: the row leaves the list.
inline const QString kRowDeletedMessage =
    QStringLiteral("Ten rekord został w międzyczasie usunięty przez innego użytkownika.");
// A post found its row changed or deleted by another workstation since it was read: nothing was
// written and the edit stays open.
inline const QString kRowChangedMessage = QStringLiteral(
    "Ten rekord został w międzyczasie zmieniony lub usunięty przez innego użytkownika.\n"
    "Zmian nie zapisano. Anuluj edycję i rozpocznij ją ponownie, aby zobaczyć aktualne dane.");

// A value typed over a field that another workstation changed (and committed) since it was shown:
// the edit's start read the row again, the field now shows the stored value and nothing typed over
// the old one was written.
inline const QString kChangedBeforeEditMessage = QStringLiteral(
    "Inny użytkownik zmienił tę wartość, odkąd została wyświetlona.\n"
    "Pole pokazuje teraz wartość zapisaną; wprowadź swoją zmianę jeszcze raz.");
class ChangedBeforeEdit : public DataError {
public:
    ChangedBeforeEdit() : DataError(kChangedBeforeEditMessage, ErrorKind::RowChanged) {}
};

// What an error event decides: pass the error on, cancel silently, or try the operation again.
enum class ErrorAction { Fail, Abort, Retry };

}  // namespace tarvo::data
