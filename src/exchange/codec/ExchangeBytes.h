#pragma once
// A received exchange file as the reader takes it: read into memory with the file checks of the
// reader (regular file, size cap), every NUL made a blank and every line end made CR LF. The repair
// happens in memory: the user's file on disk is never rewritten.

#include <QByteArray>
#include <QString>

namespace tarvo::exchange {

// Throws TExchangeError (with the file's name).
QByteArray LoadExchangeBytes(const QString& fileName);
// The repair alone: NUL to blank, lines (ended by CR, LF or CR LF) each ended by CR LF.
QByteArray RepairExchangeBytes(QByteArrayView bytes);

}  // namespace tarvo::exchange
