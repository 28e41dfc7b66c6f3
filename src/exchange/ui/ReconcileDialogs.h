#pragma once
// The reconciliation dialogs an import opens when it cannot pair a file dictionary by itself:
// tasks, financing sources, their types and the sender's unit. Each is a thin window over its
// list logic (ReconcileLists.h): the file's unpaired entries on the left, our own on the right,
// and the user's buttons between. `TReconcileDialogs` is the import windows' IReconcileUi.

#include "exchange/mapping/ReconcileEngine.h"
#include "exchange/ui/ReconcileLists.h"
#include "platform/data/MemTable.h"
#include "platform/ui/GuardedDialog.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvo::ui {
class DataGrid;
}

namespace tarvo::exchange {

// A grid over some rows of a table: the rows copied into a memory table, the grid's row named
// back as the table's row. It belongs to its grid and goes with it, after it: the grid shows
// its memory table to the end.
class TReconcileGrid : public QObject {
public:
    // `keyFields` name a row of the table whatever its place (all its fields when none are given).
    TReconcileGrid(QWidget* parent, const QString& objectName, const QList<std::pair<QString, QString>>& columns,
                   QStringList keyFields = {});
    ui::DataGrid* grid() const { return grid_; }
    // Shows `rows` of `table`; the current row goes to `keep` when it is among them, else stays on
    // the row the user had selected (found by its key: the table may have been read again), else
    // the first.
    void Show(const TExchangeTable& table, const std::vector<int>& rows, int keep = -1);
    // The column of `field` is widened to its longest value at every Show (the units' names, by
    // which the user tells the units apart); the grid then scrolls sideways to its last column.
    void ShowWhole(const QString& field);
    // The table row of the grid's current row; -1 when the grid is empty.
    int Current() const;
    int Count() const { return int(rows_.size()); }
    // The grid row showing the table's row `tableRow`; -1 when it is not shown.
    int RowOf(int tableRow) const
    {
        const auto it = std::find(rows_.begin(), rows_.end(), tableRow);
        return it == rows_.end() ? -1 : int(it - rows_.begin());
    }
    std::function<QString(const QString& field, const QVariant& value)> text;

private:
    QString keyOf(const TExchangeTable& table, int row) const;

    data::MemTable mem_;
    ui::DataGrid* grid_;
    QStringList fields_;
    QStringList keyFields_;
    QString wholeField_;
    std::vector<int> rows_;
    QStringList keys_;  // of the rows shown
};

// Runs a step of the user; a database failure is shown (a row another desk holds with the
// shared lock message) and the dialog stays as it was. False when the step failed.
bool RunReconcileStep(const std::function<void()>& step);

// ---- Financing sources and their types ----

struct TDictionaryDialogTexts {
    QString objectName, caption, fileLabel, ownLabel, pair, add, automatic, addMissing, undo, close;
    QList<std::pair<QString, QString>> columns;
};

class TfrmUzgSlownik : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmUzgSlownik(TDictionaryReconcile& logic, const TDictionaryDialogTexts& texts, const QString& unitName, QWidget* parent = nullptr);
    bool Finished() const { return finished_; }

    TReconcileGrid* fileList;
    TReconcileGrid* ownList;
    QLineEdit* edtNazwaJed;
    QPushButton *btnPrzypisz, *btnDopisz, *btnUzgodnij, *btnCofnij, *btnZamknij;
    QCheckBox* chkDopisz;

private:
    void refresh(int keepOwn = -1);

    TDictionaryReconcile& logic_;
    bool finished_ = false;
};

// "Uzgadnianie źródeł finsowania" and "Uzgadnianie typów finansowania".
TDictionaryDialogTexts SourceDialogTexts();
TDictionaryDialogTexts SourceTypeDialogTexts();

// ---- Tasks ----

class TfrmUzgZadan : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmUzgZadan(TTaskReconcile& logic, const QString& unitName, QWidget* parent = nullptr);
    bool Finished() const { return finished_; }

    TReconcileGrid* fileList;
    TReconcileGrid* ownList;
    QLineEdit* edtNazwaJed;
    QPushButton *btnPrzypisz, *btnDopisz, *btnDopiszWersje, *btnUzgodnij, *btnCofnij, *btnZamknij;
    QCheckBox* chkDopisz;
    QRadioButton *rbWszystkie, *rbNadrzedne;
    // The compared detail fields, our task's and the file's, by column.
    struct TDetail {
        const char* column;
        QLineEdit* own;
        QLineEdit* file;
    };
    std::vector<TDetail> details;

    // Paints the detail fields of the current pair (both red where they differ).
    void Compare();

private:
    void refresh(int keepOwn = -1);

    TTaskReconcile& logic_;
    bool finished_ = false;
};

// ---- The sender's unit ----

class TfrmUzgJednst : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmUzgJednst(TUnitReconcile& logic, QWidget* parent = nullptr);

    TReconcileGrid* fileList;
    TReconcileGrid* ownList;
    QPushButton *btnPrzypisz, *btnDopisz, *btnCofnij, *btnZamknij;

private:
    void refresh(int keepOwn = -1);

    TUnitReconcile& logic_;
};

// ---- The file's resolution ----

class TfrmUzgUchwal : public ui::GuardedDialog {
    Q_OBJECT
public:
    TfrmUzgUchwal(TResolutionReconcile& logic, QWidget* parent = nullptr);

    TReconcileGrid* fileList;
    TReconcileGrid* ownList;
    QPushButton *btnWybierz, *btnDopisz, *btnCofnij, *btnZamknij;

private:
    void refresh(int keepOwn = -1);

    TResolutionReconcile& logic_;
};

// ---- Openers ----

// What an import tells its dialogs in place of its own fields: the unit name shown, task
// versioning (CONF WnZad) and what a finished task dialog re-links.
struct TReconcileDialogContext {
    QString kind;      // the import's word
    QString unitName;  // "Nazwa jednostki"
    bool versioning = false;
    bool relinkEu = true;
    bool relinkProgrammes = true;
    QString investorField = QStringLiteral("ID_INWESTOR");
    QWidget* parent = nullptr;
    // After the resolution dialog finished: our resolution chosen or added (the main module
    // re-reads its resolutions and makes it the current one).
    std::function<void(int idUchwaly)> resolutionChosen = {};
};

bool ReconcileZadanie(db::Connection& conn, TMapping& mapping, TExchangeTable& tasks, int ownUnit, const TReconcileDialogContext& c);
bool ReconcileZrFin(db::Connection& conn, TMapping& mapping, TExchangeTable& sources, const TReconcileDialogContext& c);
bool ReconcileTypZrFin(db::Connection& conn, TMapping& mapping, TExchangeTable& types, const TReconcileDialogContext& c);
// Our unit's ID_JB, 0 when the dialog was not finished.
int ReconcileJednostka(db::Connection& conn, const TMappingContext& context, const TExchangeTable& units, const TReconcileDialogContext& c);

// True when a resolution was chosen or added (`options`: the budget year listed, adding
// forbidden, the file's plan adopted).
bool ReconcileUchwala(db::Connection& conn, TMapping& mapping, const TExchangeTable& resolutions, const TResolutionReconcileOptions& options,
                      const TReconcileDialogContext& c);

// The import windows' dialogs of the reconciliation.
class TReconcileDialogs : public IReconcileUi {
public:
    TReconcileDialogs(db::Connection& conn, TReconcileDialogContext context) : conn_(conn), context_(std::move(context)) {}
    void Information(const QString& text) override;
    void Error(const QString& text) override;
    int ChooseUnit(const QString& kind, const TExchangeTable& units, TMapping& mapping) override;
    bool PairTasks(const QString& kind, TExchangeTable& tasks, int ownUnit, TMapping& mapping) override;
    bool PairTypes(const QString& kind, TExchangeTable& types, TMapping& mapping) override;
    bool PairSources(const QString& kind, TExchangeTable& sources, TMapping& mapping) override;
    void SenderUnitName(const QString& name) override { context_.unitName = name; }

private:
    TReconcileDialogContext with(const QString& kind) const;

    db::Connection& conn_;
    TReconcileDialogContext context_;
};

}  // namespace tarvo::exchange
