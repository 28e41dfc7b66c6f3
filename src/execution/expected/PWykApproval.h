#pragma once
// The approval of an expected execution, one statement for the window's "Zatwierdź" and for the
// import of an approved file: the rows go to status 9 with the moment of the approval and the
// operator who approved them.

#include <QDateTime>

namespace tarvo::db {
class Connection;
}

namespace tarvo::execution {

enum class TPWykApproved {
    Document,         // the document's header (PB_PWYK)
    PartsOfDocument,  // every unit part of the document
    Part,             // one unit part (PB_PWYK_J)
};
// Approves the rows of `id` by `user`: approved at `approvedAt`, changed at `changedAt`.
void ApprovePWyk(db::Connection& c, TPWykApproved what, int id, int user, const QDateTime& approvedAt, const QDateTime& changedAt);

}  // namespace tarvo::execution
