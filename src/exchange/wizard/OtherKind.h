#pragma once
// A file of another document kind than an import window takes: every window names the kind the
// file holds, as a user knows it, and the kind it wants, before a value of the file is judged
// against its own layout (a plan file given to the request import is a plan, not a request
// without its fields).

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace tarvo::exchange {

// The name a user knows a document kind (`Typ_Eksport`) by: "Plan Budżetowy", "Wniosek",
// "Harmonogram", "Przewidywane Wykonanie", "Słownik", "Wniosek WPF", "Prognoza WPF"; the kind
// itself for one no window knows.
QString KindDocumentName(const QString& kind);

// The kind the first packet of a file names (its header's `Typ_Eksport`, whatever the header's
// layout); empty when the file names none or its first packet cannot be read.
QString KindOfFile(QByteArrayView bytes);

// The words of the refusal: the kind got (%1) and the kind wanted (%2).
inline const QString kOtherKindPattern = QStringLiteral("Importowany plik zawiera \"%1\". Wybierz plik zawierający \"%2\"!");

// The refusal of a file whose kind is not among `taken`, naming both kinds in `pattern`'s words;
// empty when the kind is taken or empty (then the file's format speaks).
QString OtherKindText(const QString& kind, const QStringList& taken, const QString& wanted, const QString& pattern = kOtherKindPattern);

}  // namespace tarvo::exchange
