#pragma once
// Where exchange files live: the local exchange folder and its tree of unit, year and document
// folders, the Bestia folder, safe file-name parts, and the remote folder a file is sent to. One
// set of routines for every exchange window; the window's family gives its document folder word.
//
// Every name part built from data (unit codes, document names) passes through
// `SanitizeFileNamePart`, and every path built under a folder is checked to stay inside it. A
// folder that cannot be made is reported with its path at once.

#include "core/admin/ParamsPB.h"

#include <QString>
#include <array>
#include <stdexcept>

namespace tarvo::exchange {

class TExchangeFolderError : public std::runtime_error {
public:
    explicit TExchangeFolderError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The window families and their document folder words.
enum class TExchangeFamily { Plan, Request, Schedule, Execution, MultiYearRequest };
QString FamilyWord(TExchangeFamily family);  // "Uchwala", "Wniosek", "Harmonogram", "Wykonanie", "WniosekWPF"

// The first `n` characters with blanks, punctuation that file systems or the job list refuse and
// control characters made "_", and Polish letters without their marks; an empty, "." or ".."
// result is "_". The full stop stays, so a whole file name may be passed.
QString SanitizeFileNamePart(const QString& text, int n = 256);

// The four parts of a folder pattern "/a/b/c/d" ("Brak" for a missing one).
core::TFtpLevels SplitFolderPattern(const QString& pattern);

enum class TSegmentKind { KodJednostki = 0, TypUchwaly = 1, RokBudzetowy = 2, Brak = 3, Wlasny = 4 };
using TSegmentKinds = std::array<TSegmentKind, core::kFtpLevels>;
// Names compared exactly; an unknown name renders nothing.
TSegmentKinds ParseFolderSegmentKinds(const core::TFtpLevels& names);

struct TRemoteFolderSettings {
    QString FTPFolder, FTPFolderW, FTPFolderRoot;
    static TRemoteFolderSettings Of(const core::TParamsPB& params) { return {params.FTPFolder, params.FTPFolderW, params.FTPFolderRoot}; }
};

QString RenderFolderSegment(TSegmentKind kind, const QString& ownText, const QString& unitCode, const QString& year,
                            TExchangeFamily family);
// FTPFolderRoot followed by the four rendered segments. Throws TExchangeFolderError naming the key
// when FTPFolderRoot or FTPFolderW holds "|", CR or LF (they would break the job list's line).
QString BuildRemoteFolder(const TRemoteFolderSettings& settings, const QString& unitCode, const QString& year,
                          TExchangeFamily family);

// `[Eksport wewn] ExportDir` (its default written back by the settings) made with its parents.
QString GetExportDir(core::TParamsPB& params);
// The Bestia folder (the settings' lookup, then made with its parents).
QString GetBestiaDir(core::TParamsPB& params);

// <ExportDir>/<unit>/<year>/<word>/<document>, each part sanitised, made with its parents; checked
// to lie inside ExportDir.
QString LocalDocumentFolder(const QString& exportDir, const QString& unitCode, const QString& year,
                            TExchangeFamily family, const QString& documentName);

// Whether `path` lies inside `folder` (both made absolute and clean, links resolved where they exist).
bool LiesInside(const QString& folder, const QString& path);

// Makes the folder with its parents; throws TExchangeFolderError with its path when it cannot.
QString MakeFolder(const QString& path);

}  // namespace tarvo::exchange
