/*
 * Shows modal windows in which an operator pairs the tasks, units, resolutions, financing sources
 * and source types of an import file with the program's own records. Each form draws two
 * TReconcileGrid lists from a logic object, passes the selected row numbers to it when a button is
 * pressed, and then redraws lists and buttons from what the logic reports. RunReconcileStep turns
 * the logic's exceptions into messages. The openers at the end create logic and form together, run
 * the form and translate its outcome into an answer for the importer; TReconcileDialogs routes the
 * importer's requests to them.
 */
#include "exchange/ui/ReconcileDialogs.h"
#include "platform/data/NumberFormat.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tarvo::exchange {
namespace {

// Gives the text a list cell or detail field shows. Null becomes an empty string before any
// conversion is tried, so a missing number does not read 0.00. A date with a time loses the time,
// and a double gets two decimals with a point whatever the system locale, so 1234.5 reads 1234.50.
QString cellText(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(data::kDateFormat);
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(data::kDateFormat);
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 2);
    return v.toString();
}

// The words of the task lists for the coded columns.
QString taskText(const QString& field, const QVariant& value)
{
    // Built once and shared by later calls. Codes are looked up per field because the same letter
    // differs in meaning: P is Przychody under PRZEPLYW and Powiat under TYP_PG.
    static const QHash<QString, QHash<QString, QString>> words{
        {QStringLiteral("PRZEPLYW"),
         {{QStringLiteral("D"), QStringLiteral("Dochody")},
          {QStringLiteral("P"), QStringLiteral("Przychody")},
          {QStringLiteral("R"), QStringLiteral("Rozchody")},
          {QStringLiteral("W"), QStringLiteral("Wydatki")}}},
        {QStringLiteral("RODZAJ"), {{QStringLiteral("B"), QStringLiteral("Bieżące")}, {QStringLiteral("M"), QStringLiteral("Majątkowe")}}},
        {QStringLiteral("TYP_PG"), {{QStringLiteral("G"), QStringLiteral("Gmina")}, {QStringLiteral("P"), QStringLiteral("Powiat")}}},
    };
    const QString raw = cellText(value);
    const auto it = words.constFind(field);
    // The raw text doubles as the default, so a code absent from the table stays visible as it
    // came: R under PRZEPLYW gives Rozchody, while X stays X. A field without words of its own
    // keeps the cellText result.
    return it == words.cend() ? raw : it->value(raw, raw);
}

QLineEdit* readOnlyEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLabel* label(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

// The line with the sender's unit name above the lists.
QLineEdit* unitNameLine(QVBoxLayout* root, QWidget* parent, const QString& unitName, QWidget* beside = nullptr)
{
    auto* top = new QHBoxLayout;
    top->addWidget(label(parent, QStringLiteral("Nazwa jednostki")));
    QLineEdit* e = readOnlyEdit(parent, QStringLiteral("edtNazwaJed"));
    e->setText(unitName);
    top->addWidget(e, 1);
    if (beside) top->addWidget(beside);
    root->addLayout(top);
    return e;
}

// Where the dialog's buttons stand: between the lists, or in a row under them where the lists
// need the room between them to show their rows whole.
enum class ButtonsAt { Between, Below };

// The dialogs' body: the file's list under its label on the left, the buttons in the middle (or
// under the lists), our list on the right.
void listsAndButtons(QVBoxLayout* root, QWidget* parent, const QString& fileLabel, TReconcileGrid* file,
                     std::initializer_list<QWidget*> buttons, const QString& ownLabel, TReconcileGrid* own,
                     ButtonsAt at = ButtonsAt::Between)
{
    auto* left = new QVBoxLayout;
    left->addWidget(label(parent, fileLabel));
    left->addWidget(file->grid(), 1);
    auto* right = new QVBoxLayout;
    right->addWidget(label(parent, ownLabel));
    right->addWidget(own->grid(), 1);
    if (at == ButtonsAt::Between) {
        // Stretch factors 3, 2 and 3 give both lists the same width and the buttons between them
        // about two eighths of the row, as far as minimum sizes allow.
        auto* lists = new QHBoxLayout;
        lists->addLayout(left, 3);
        auto* middle = new QVBoxLayout;
        middle->addStretch();
        for (QWidget* w : buttons) middle->addWidget(w);
        middle->addStretch();
        lists->addLayout(middle, 2);
        lists->addLayout(right, 3);
        root->addLayout(lists, 1);
    } else {
        // The lists side by side, split where the user wants: either one widens to the columns
        // after the names (REGONs, type).
        auto* split = new QSplitter(Qt::Horizontal, parent);
        for (QVBoxLayout* side : {left, right}) {
            auto* pane = new QWidget(split);
            // As the top layout of a pane this one would get the style's margins, which a nested
            // layout does not have; zero keeps the lists flush with the rest of the window.
            side->setContentsMargins(0, 0, 0, 0);
            // Setting the layout also moves the label and the grid, created as children of the
            // dialog, under the pane.
            pane->setLayout(side);
            split->addWidget(pane);
        }
        // Dragging the divider stops at each list's minimum width, so neither list can be pushed
        // out of sight.
        split->setChildrenCollapsible(false);
        root->addWidget(split, 1);
    }
    if (at == ButtonsAt::Below) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (QWidget* w : buttons) row->addWidget(w);
        row->addStretch();
        root->addLayout(row);
    }
}

// The close button at the bottom right.
QPushButton* closeButton(QVBoxLayout* root, QWidget* parent, const QString& text)
{
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    QPushButton* b = button(parent, QStringLiteral("btnZamknij"), text);
    bottom->addWidget(b);
    root->addLayout(bottom);
    return b;
}

// The group of automatic pairing: its button and the box that adds what is missing.
QGroupBox* automaticGroup(QWidget* parent, const QString& caption, const QString& buttonText, const QString& boxText, QPushButton*& btn,
                          QCheckBox*& box)
{
    // The button and the box are handed back through the reference parameters, so a form must call
    // this before it connects or enables them. Both are children of the group and are deleted with
    // it.
    auto* group = new QGroupBox(caption, parent);
    auto* layout = new QVBoxLayout(group);
    btn = button(group, QStringLiteral("btnUzgodnij"), buttonText);
    box = new QCheckBox(boxText, group);
    box->setObjectName(QStringLiteral("chkDopisz"));
    layout->addWidget(btn);
    // As wide as its text, so that a click on it ticks it.
    layout->addWidget(box, 0, Qt::AlignLeft);
    return group;
}

// The line that says why the dialog's commands are off: the operator does not write the
// dictionary. Nothing when he does.
void rightsNote(QVBoxLayout* root, QWidget* parent, bool writable, const TImportRights& rights, TDictionary d)
{
    if (writable) return;
    auto* note = new QLabel(QStringLiteral("Operator nie ma uprawnienia do zapisu: %1. Przypisania można tylko przeglądać.")
                                .arg(rights.RightText(DictionaryRight(d))),
                            parent);
    note->setObjectName(QStringLiteral("lblUprawnienia"));
    note->setWordWrap(true);
    root->addWidget(note);
}

// Paints a detail field's text: red when it differs, black otherwise.
void paint(QLineEdit* e, bool differs)
{
    // Works on a copy of the field's palette so that nothing but the text colour changes. Black is
    // set explicitly because the same fields serve one pair of tasks after another, and red from
    // the last pair would otherwise stay.
    QPalette p = e->palette();
    p.setColor(QPalette::Text, differs ? QColor(255, 0, 0) : QColor(0, 0, 0));
    e->setPalette(p);
}

}  // namespace

// ---- The lists ----

TReconcileGrid::TReconcileGrid(QWidget* parent, const QString& objectName, const QList<std::pair<QString, QString>>& columns,
                               QStringList keyFields)
    : keyFields_(std::move(keyFields))
{
    // Each column is a text field, whatever its type in the exchange table: Show stores the words
    // the user reads, not the values. Code that needs a value takes it from the source table
    // through the row number Current gives.
    QList<data::TableModel::Column> declared;
    for (const auto& [field, caption] : columns) {
        fields_ << field;
        mem_.AddField(data::FieldDef::data(field, data::FieldType::String, 200));
        declared.append({field, caption, field == QLatin1String("NAZWA") ? 40 : 10});
    }
    mem_.Open();
    grid_ = new ui::DataGrid(&mem_, parent);
    // The grid becomes this object's parent, so deleting the dialog deletes the grid and this
    // object with it. The memory table is a member here, so it is still alive while the grid's own
    // destructor runs.
    setParent(grid_);
    grid_->setObjectName(objectName);
    grid_->declareColumns(declared);
    grid_->horizontalHeader()->setStretchLastSection(true);
}

// Takes effect at the next Show, which measures the field's texts, so call it before the first
// fill. Stretching the last column is switched off so that the columns keep their own widths and
// the list can scroll sideways.
void TReconcileGrid::ShowWhole(const QString& field)
{
    wholeField_ = field;
    grid_->horizontalHeader()->setStretchLastSection(false);
}

// Identifies a row by its content, since its row number may change between two fills. With key
// fields only those count, and a name the table lacks adds an empty part; without them the whole
// row is the key.
QString TReconcileGrid::keyOf(const TExchangeTable& table, int row) const
{
    QStringList parts;
    if (keyFields_.isEmpty()) {
        for (int f = 0; f < table.FieldCount(); ++f) parts << table.Value(row, f).toString();
    } else {
        for (const QString& f : keyFields_) {
            const int i = table.FieldIndex(f);
            parts << (i < 0 ? QString() : table.Value(row, i).toString());
        }
    }
    // The separator is a control character unlikely in the data, so the parts 1 and 23 give
    // another key than 12 and 3; joined with nothing, both would read 123.
    return parts.join(QChar(0x1f));
}

// Refills the list with the given rows of the table and puts the cursor back. A keep of zero or
// more names the table row to select, as after an addition; a negative one selects the row whose
// key was current before. When that row is not found the cursor goes to the first one. The row
// numbers kept here fit the table as it is now, so a change to the table calls for another Show.
void TReconcileGrid::Show(const TExchangeTable& table, const std::vector<int>& rows, int keep)
{
    const int current = mem_.CurrentIndex();
    // The key must be taken before the memory table is emptied and keys_ is cleared, since the old
    // selection is known only through those two.
    const QString selected = keep < 0 && current >= 0 && current < keys_.size() ? keys_[current] : QString();
    mem_.DisableControls();
    mem_.EmptyTable();
    std::vector<int> fieldIndex;
    // Looked up once per fill rather than once per cell. A field the table lacks has a negative
    // index and is shown as a null value instead of failing.
    for (const QString& f : fields_) fieldIndex.push_back(table.FieldIndex(f));
    int keepAt = -1;
    keys_.clear();
    const int whole = wholeField_.isEmpty() ? -1 : int(fields_.indexOf(wholeField_));
    const QFontMetrics fm(grid_->font());
    int wholeWidth = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        mem_.Append();
        for (int f = 0; f < int(fields_.size()); ++f) {
            const QVariant v = fieldIndex[size_t(f)] < 0 ? QVariant() : table.Value(rows[i], fieldIndex[size_t(f)]);
            // A text function set on the list takes over the wording of its cells; without one
            // cellText does it.
            const QString shown = text ? text(fields_[f], v) : cellText(v);
            mem_.FieldAt(f).SetValue(shown);
            // The measured advance covers the text alone, so 16 pixels are added for the cell's
            // margins: a widest text of 300 pixels asks for a column of 316.
            if (f == whole) wholeWidth = std::max(wholeWidth, fm.horizontalAdvance(shown) + 16);
        }
        mem_.Post();
        keys_ << keyOf(table, rows[i]);
        // The first match wins, so with duplicate keys the cursor goes to the topmost one. With
        // keep set, keys are not compared at all: for rows 4, 7, 9 and keep 7, keepAt becomes 1.
        if (keepAt < 0 && (keep >= 0 ? rows[i] == keep : !selected.isNull() && keys_.last() == selected)) keepAt = int(i);
    }
    // Replaced before the cursor moves, so that Current, when a row change handler asks it, maps
    // the new position to the new rows.
    rows_ = rows;
    if (!rows_.empty()) mem_.MoveToIndex(std::max(keepAt, 0));
    mem_.EnableControls();
    // This only widens: a column already broad enough, perhaps by the user's hand, keeps its width
    // across refills.
    if (whole >= 0 && grid_->horizontalHeader()->sectionSize(whole) < wholeWidth) grid_->horizontalHeader()->resizeSection(whole, wholeWidth);
}

// Translates the cursor's place in the list into a row number of the source table: with rows 4, 7,
// 9 shown and the second selected it gives 7. An empty list or a cursor outside it gives -1, which
// the forms pass on as no row.
int TReconcileGrid::Current() const
{
    if (rows_.empty()) return -1;
    const int i = mem_.CurrentIndex();
    return i >= 0 && i < int(rows_.size()) ? rows_[size_t(i)] : -1;
}

// Runs one step of the logic and shows what it throws, so that a database error or another
// std::exception does not leave the button handler. The answer is false after a failure, which
// lets a caller keep its window open; handlers that redraw in either case ignore it.
bool RunReconcileStep(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const db::DbError& e) {
        // A lock conflict is shown as a warning with a fixed message, since the same step may
        // succeed once the other holder lets go; other database errors show their own text as
        // errors.
        if (e.is(db::ErrorKind::LockConflict)) ui::dialogs().warning(db::kLockConflictMessage);
        else ui::dialogs().error(e.text());
    } catch (const std::exception& e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    return false;
}

// ---- Financing sources and their types ----

TDictionaryDialogTexts SourceDialogTexts()
{
    // The strings fill the structure by position, so two swapped ones would still compile and put
    // the wrong words on a control. One column list serves both the file's table and ours, so its
    // field names have to suit both.
    return {QStringLiteral("frmUzgZrFin"),
            QStringLiteral("Uzgadnianie źródeł finsowania"),
            QStringLiteral("Źródła finanisowania nieuzgonione"),
            QStringLiteral("Źródła finansowania przypisanie"),
            QStringLiteral("Przypisz źródło finansowania   -->"),
            QStringLiteral("Dopisz źródło finansowania   -->"),
            QStringLiteral("Uzgodnij źródła finansowania"),
            QStringLiteral("Dopisz brakujące"),
            QStringLiteral("<--  Cofnij wszystkie przypisania źrodeł finansowania"),
            QStringLiteral("&Zamknij"),
            {{QStringLiteral("KOD_ZRFIN"), QStringLiteral("KOD")},
             {QStringLiteral("NAZWA"), QStringLiteral("NAZWA")},
             {QStringLiteral("PRZEPLYW"), QStringLiteral("<>")}}};
}

TDictionaryDialogTexts SourceTypeDialogTexts()
{
    // The code field is KOD here, unlike KOD_ZRFIN of the sources, and there is no flow column, so
    // the name takes all the width the code leaves.
    return {QStringLiteral("frmUzgTypZF"),
            QStringLiteral("Uzgadnianie typów finansowania"),
            QStringLiteral("Nieuzgodnione typy źródeł finansowania"),
            QStringLiteral("Typy źródeł finansowania "),
            QStringLiteral("Przypisz typ finansowania   -->"),
            QStringLiteral("Dopisz typ finansowania   -->"),
            QStringLiteral("Uzgodnij typy finansowania"),
            QStringLiteral("Dopisz brakujące"),
            QStringLiteral("<--  Cofnij wszystkie dotychczasowe przypisania"),
            QStringLiteral("Zamknij"),
            {{QStringLiteral("KOD"), QStringLiteral("KOD")}, {QStringLiteral("NAZWA"), QStringLiteral("NAZWA")}}};
}

// Serves both financing sources and their types: the logic object supplies the dictionary, and
// texts supplies the words and columns. The handlers keep using the logic, so it must outlive the
// form. The refresh comes last because it touches the lists and buttons made before it.
TfrmUzgSlownik::TfrmUzgSlownik(TDictionaryReconcile& logic, const TDictionaryDialogTexts& texts, const QString& unitName, QWidget* parent)
    : ui::GuardedDialog(parent), logic_(logic)
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);
    resize(900, 560);
    auto* root = new QVBoxLayout(this);
    edtNazwaJed = unitNameLine(root, this, unitName);
    fileList = new TReconcileGrid(this, QStringLiteral("gridPlik"), texts.columns);
    ownList = new TReconcileGrid(this, QStringLiteral("gridWlasne"), texts.columns);
    // The name takes what the code and the flow leave it: the flow stays in sight after it.
    for (TReconcileGrid* g : {fileList, ownList}) {
        g->grid()->horizontalHeader()->setStretchLastSection(false);
        g->grid()->stretchField(QStringLiteral("NAZWA"));
    }
    btnPrzypisz = button(this, QStringLiteral("btnPrzypisz"), texts.pair);
    btnDopisz = button(this, QStringLiteral("btnDopisz"), texts.add);
    QGroupBox* automatic = automaticGroup(this, QStringLiteral("Uzgadniane automatyczne"), texts.automatic, texts.addMissing, btnUzgodnij, chkDopisz);
    btnCofnij = button(this, QStringLiteral("btnCofnij"), texts.undo);
    listsAndButtons(root, this, texts.fileLabel, fileList, {btnPrzypisz, btnDopisz, automatic, btnCofnij}, texts.ownLabel, ownList);
    rightsNote(root, this, logic_.Writable(), logic_.Rights(), logic_.Dictionary());
    btnZamknij = closeButton(root, this, texts.close);

    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.Pair(fileList->Current(), ownList->Current()); });
        // Redraws even after a failed step, so the lists show what the logic holds at that point
        // and not what the operator expected.
        refresh();
    });
    ui::connectGuarded(btnDopisz, &QPushButton::clicked, this, [this] {
        // Stays -1 when Add throws, and refresh then keeps the earlier selection; after a success
        // the row Add returned is selected in our list.
        int added = -1;
        RunReconcileStep([&] { added = logic_.Add(fileList->Current()); });
        refresh(added);
    });
    ui::connectGuarded(btnUzgodnij, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.Automatic(chkDopisz->isChecked()); });
        refresh();
    });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.UndoAll(); });
        refresh();
    });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] {
        // The logic decides whether the pairing is complete. The form stores that answer for its
        // opener and mirrors it in the dialog result.
        finished_ = logic_.Finished();
        done(finished_ ? QDialog::Accepted : QDialog::Rejected);
    });
    refresh();
}

void TfrmUzgSlownik::refresh(int keepOwn)
{
    // Only rows still unpaired are shown on the file's side, so a row just paired disappears. Its
    // key is then not found, and the cursor goes to the first remaining row.
    fileList->Show(logic_.File(), logic_.Unpaired());
    std::vector<int> all(size_t(logic_.Own().RowCount()));
    // Our list shows the entire table, so its row numbers are simply 0 to n-1: three rows give 0,
    // 1, 2. A position in this list therefore equals the row number that keepOwn carries.
    for (int i = 0; i < int(all.size()); ++i) all[size_t(i)] = i;
    ownList->Show(logic_.Own(), all, keepOwn);
    // Pairing has a condition of its own in CanPair; the other commands depend only on the right
    // to write the dictionary.
    btnPrzypisz->setEnabled(logic_.CanPair());
    for (QWidget* w : std::initializer_list<QWidget*>{btnDopisz, btnUzgodnij, chkDopisz, btnCofnij}) w->setEnabled(logic_.Writable());
}

// ---- Tasks ----

TfrmUzgZadan::TfrmUzgZadan(TTaskReconcile& logic, const QString& unitName, QWidget* parent) : ui::GuardedDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("frmUzgZadan"));
    setWindowTitle(QStringLiteral("Uzgadnianie zadań"));
    resize(1100, 700);
    auto* root = new QVBoxLayout(this);
    auto* mode = new QGroupBox(this);
    auto* modeLayout = new QHBoxLayout(mode);
    rbWszystkie = new QRadioButton(QStringLiteral("Wszystkie"), mode);
    rbWszystkie->setObjectName(QStringLiteral("rbWszystkie"));
    rbNadrzedne = new QRadioButton(QStringLiteral("Nadzędne"), mode);
    rbNadrzedne->setObjectName(QStringLiteral("rbNadrzedne"));
    // Checked before the toggled signal is connected further down; otherwise SetMode and refresh
    // would run while the lists do not exist yet.
    rbWszystkie->setChecked(true);
    modeLayout->addWidget(rbWszystkie);
    modeLayout->addWidget(rbNadrzedne);
    edtNazwaJed = unitNameLine(root, this, unitName, mode);

    const QList<std::pair<QString, QString>> columns{{QStringLiteral("KOD_Z"), QStringLiteral("Kod")},
                                                     {QStringLiteral("ID_ZHIST"), QStringLiteral("Historia")},
                                                     {QStringLiteral("NAZWA"), QStringLiteral("Nazwa zadania")}};
    // Both identifiers form the key, so two rows with one ID_ZADANIA and different ID_ZHIST stay
    // distinct when the selection is restored. A key field need not be shown: ID_ZADANIA is not
    // among the columns, and keyOf reads it from the table.
    const QStringList key{QStringLiteral("ID_ZADANIA"), QStringLiteral("ID_ZHIST")};
    fileList = new TReconcileGrid(this, QStringLiteral("gridPlik"), columns, key);
    ownList = new TReconcileGrid(this, QStringLiteral("gridWlasne"), columns, key);
    btnPrzypisz = button(this, QStringLiteral("btnPrzypisz"), QStringLiteral("Przypisz zadanie  -->"));
    btnDopisz = button(this, QStringLiteral("btnDopisz"), QStringLiteral("Dopisz zadanie  -->"));
    btnDopiszWersje = button(this, QStringLiteral("btnDopiszWersje"), QStringLiteral("Dopisz jako  nowa wersja -->"));
    QGroupBox* automatic = automaticGroup(this, QStringLiteral("Uzgadnianie automatyczne"), QStringLiteral("Uzgodnij zadania"),
                                          QStringLiteral("Dopisz  brakujące"), btnUzgodnij, chkDopisz);
    btnCofnij = button(this, QStringLiteral("btnCofnij"), QStringLiteral("<--- Cofnij wszystkie  przypisania zadań"));
    listsAndButtons(root, this, QStringLiteral("Zadania nieuzgodnione"), fileList, {btnPrzypisz, btnDopisz, btnDopiszWersje, automatic, btnCofnij},
                    QStringLiteral("Zadania przypisane do jednostki"), ownList);

    // The compared details: our task's field, then the file's.
    auto* detail = new QGridLayout;
    // One entry per compared field: the column name, the caption and the object names of the two
    // boxes. Compare fills the boxes of a new entry without further code, but colours them only if
    // Differences reports that column by the same name.
    const struct {
        const char* column;
        const char* caption;
        const char* own;
        const char* file;
    } pairs[] = {{"TYP_PG", "Typ jedn.", "edtTypJed", "edtTypJedImp"},
                 {"DATA_OD", "Realizacja  Od:", "edtDataOD", "edtDataODImp"},
                 {"DATA_DO", "Do:", "edtDataDO", "edtDataDOImp"},
                 {"RODZAJ", "Typ", "edtTyp", "edtTypImp"},
                 {"PRZEPLYW", "Przepływ:", "edtPrzeplyw", "edtPrzeplywImp"},
                 {"WARTOSC_K", "Wartość kosztorysowa:", "edtWartosc", "edtWartoscImp"},
                 {"DATAH_OD", "Wpis obowiązuje  Od:", "edtDataHOD", "edtDataHODImp"},
                 {"DATAH_DO", "Do:", "edtDataHDO", "edtDataHDOImp"}};
    int row = 0;
    for (const auto& p : pairs) {
        TDetail d{p.column, readOnlyEdit(this, QLatin1String(p.own)), readOnlyEdit(this, QLatin1String(p.file))};
        // Fills blocks of four rows, each three grid columns wide: label, the file's box, our box,
        // in the same left to right order as the lists above. Entry 5, WARTOSC_K counted from 0,
        // gets row 1 and column 3, so its boxes take columns 4 and 5.
        const int r = row % 4, c = (row / 4) * 3;
        // Captions hold Polish letters and are decoded as UTF-8, while the object names are plain
        // ASCII, for which Latin-1 is enough.
        detail->addWidget(label(this, QString::fromUtf8(p.caption)), r, c);
        detail->addWidget(d.file, r, c + 1);
        detail->addWidget(d.own, r, c + 2);
        details.push_back(d);
        ++row;
    }
    root->addLayout(detail);
    rightsNote(root, this, logic_.Writable(), logic_.Mapping().Rights(), TDictionary::Tasks);
    btnZamknij = closeButton(root, this, QStringLiteral("Zamknij"));

    // Versioning swaps one command for another: with it on, a file's task can be added as a new
    // version and the box for adding missing tasks is hidden; with it off, the reverse.
    btnDopiszWersje->setVisible(logic_.Options().versioning);
    chkDopisz->setVisible(!logic_.Options().versioning);

    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.Pair(fileList->Current(), ownList->Current()); });
        refresh();
    });
    ui::connectGuarded(btnDopisz, &QPushButton::clicked, this, [this] {
        int added = -1;
        RunReconcileStep([&] { added = logic_.AddTask(fileList->Current()); });
        refresh(added);
    });
    ui::connectGuarded(btnDopiszWersje, &QPushButton::clicked, this, [this] {
        // Takes the rows of both lists, unlike AddTask, which takes the file's row alone. The
        // refresh that follows names no row, so our selection is kept by its key.
        RunReconcileStep([this] { logic_.AddVersion(fileList->Current(), ownList->Current()); });
        refresh();
    });
    ui::connectGuarded(btnUzgodnij, &QPushButton::clicked, this, [this] {
        // Hiding a box does not clear its tick, so the versioning option is tested again here and
        // Automatic gets false whenever versioning is on.
        RunReconcileStep([this] { logic_.Automatic(chkDopisz->isChecked() && !logic_.Options().versioning); });
        refresh();
    });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.UndoAll(); });
        refresh();
    });
    // The two radio buttons exclude each other, so this one changes on each switch and a single
    // connection covers both directions: on means all tasks, off means the top-level ones.
    ui::connectGuarded(rbWszystkie, &QRadioButton::toggled, this, [this](bool on) {
        logic_.SetMode(on ? TTaskReconcile::Mode::All : TTaskReconcile::Mode::TopLevel);
        refresh();
    });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] {
        bool closed = false;
        // When Close throws, the message is shown and the window stays open for another try. A
        // plain false answer still closes the window, as rejected.
        if (!RunReconcileStep([&] { closed = logic_.Close(); })) return;
        // If the top-level view was on, this puts the logic back into the All mode through the
        // toggled handler. If the button is already checked, no signal comes and nothing is
        // redrawn.
        rbWszystkie->setChecked(true);
        finished_ = closed;
        done(finished_ ? QDialog::Accepted : QDialog::Rejected);
    });
    // Moving either cursor changes the pair being compared, so both lists lead to Compare.
    for (TReconcileGrid* g : {fileList, ownList})
        ui::connectGuarded(g->grid()->tableModel(), &data::TableModel::currentRowChanged, this, [this](int) { Compare(); });
    refresh();
}

void TfrmUzgZadan::refresh(int keepOwn)
{
    // The logic supplies the row sets for both sides, so a change of mode needs nothing here but
    // another refresh.
    fileList->Show(logic_.File(), logic_.FileRows());
    ownList->Show(logic_.Own(), logic_.OwnRows(), keepOwn);
    btnPrzypisz->setEnabled(logic_.CanPair());
    for (QWidget* w : std::initializer_list<QWidget*>{btnDopisz, btnDopiszWersje, btnUzgodnij, chkDopisz, btnCofnij}) w->setEnabled(logic_.Writable());
    // Called directly, so that the details and colours are right even if the refill reports no row
    // change.
    Compare();
}

// Shows the selected task of the file and ours field by field and marks the fields that differ. It
// works with either list empty: the boxes of that side go blank, and -1 is passed to Differences
// as the row.
void TfrmUzgZadan::Compare()
{
    const int f = fileList->Current(), o = ownList->Current();
    const QStringList differ = logic_.Differences(f, o);
    for (const TDetail& d : details) {
        const QString column = QLatin1String(d.column);
        d.own->setText(o < 0 ? QString() : taskText(column, logic_.Own().Value(o, column)));
        // File values come through FileValue and ours from the table directly, but both then pass
        // through taskText, so equal codes read the same on either side.
        d.file->setText(f < 0 ? QString() : taskText(column, FileValue(logic_.File(), f, d.column)));
        const bool red = differ.contains(column);
        // Both boxes of a pair get the same colour, as a difference belongs to the pair and not to
        // one side.
        paint(d.own, red);
        paint(d.file, red);
    }
}

// ---- The sender's unit ----

TfrmUzgJednst::TfrmUzgJednst(TUnitReconcile& logic, QWidget* parent) : ui::GuardedDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("frmUzgJednst"));
    setWindowTitle(QStringLiteral("Uzgadnianie Jednostek Budżetowych"));
    // Wide enough for each list to show a unit's code and its whole name side by side, within a
    // 1280 px screen: the buttons stand under the lists, and a list scrolls sideways to its
    // REGONs and type.
    resize(1240, 520);
    const QList<std::pair<QString, QString>> columns{{QStringLiteral("KOD_JB"), QStringLiteral("Identyfikator")},
                                                     {QStringLiteral("NAZWA"), QStringLiteral("Nazwa")},
                                                     {QStringLiteral("REGON"), QStringLiteral("REGON")},
                                                     {QStringLiteral("REGON2"), QStringLiteral("REGON2")},
                                                     {QStringLiteral("TYP_JB"), QStringLiteral("Typ")}};
    auto* root = new QVBoxLayout(this);
    // Restoring the selection relies on ID_JB alone, so a unit whose code or name has changed by
    // the next refill is still found.
    fileList = new TReconcileGrid(this, QStringLiteral("gridPlik"), columns, {QStringLiteral("ID_JB")});
    ownList = new TReconcileGrid(this, QStringLiteral("gridWlasne"), columns, {QStringLiteral("ID_JB")});
    // Must precede the refresh at the end of the constructor, since that fill already measures the
    // names.
    for (TReconcileGrid* g : {fileList, ownList}) g->ShowWhole(QStringLiteral("NAZWA"));
    btnPrzypisz = button(this, QStringLiteral("btnPrzypisz"), QStringLiteral("Przypisz do  jednostki -->"));
    btnDopisz = button(this, QStringLiteral("btnDopisz"), QStringLiteral("Dopisz jednostkę -->"));
    btnCofnij = button(this, QStringLiteral("btnCofnij"), QStringLiteral("<-- Cofnij przypisanie Jednostki Budżetowej"));
    listsAndButtons(root, this, QStringLiteral("Jednostki z pliku Importowanego"), fileList, {btnPrzypisz, btnDopisz, btnCofnij},
                    QStringLiteral("Jednostki w programie"), ownList, ButtonsAt::Below);
    rightsNote(root, this, logic_.Writable(), logic_.Rights(), TDictionary::Units);
    btnZamknij = closeButton(root, this, QStringLiteral("&Zamknij"));

    ui::connectGuarded(btnPrzypisz, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.Pair(fileList->Current(), ownList->Current()); });
        refresh();
    });
    ui::connectGuarded(btnDopisz, &QPushButton::clicked, this, [this] {
        int added = -1;
        // Add receives our current row too, unlike in the dictionary form; with our list empty
        // that is -1.
        RunReconcileStep([&] { added = logic_.Add(fileList->Current(), ownList->Current()); });
        refresh(added);
    });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.UndoAll(); });
        refresh();
    });
    // No separate finished flag is kept here: the opener reads the dialog result and then asks the
    // logic for the unit.
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { done(logic_.Finished() ? QDialog::Accepted : QDialog::Rejected); });
    refresh();
}

void TfrmUzgJednst::refresh(int keepOwn)
{
    fileList->Show(logic_.File(), logic_.FileRows());
    std::vector<int> all(size_t(logic_.Own().RowCount()));
    for (int i = 0; i < int(all.size()); ++i) all[size_t(i)] = i;
    ownList->Show(logic_.Own(), all, keepOwn);
    btnPrzypisz->setEnabled(logic_.CanPair());
    // Undoing needs at least one unit of ours as well as the right to write; pairing and adding
    // follow conditions the logic works out itself.
    btnCofnij->setEnabled(logic_.Own().RowCount() > 0 && logic_.Writable());
    btnDopisz->setEnabled(logic_.CanAdd());
}

// ---- The file's resolution ----

TfrmUzgUchwal::TfrmUzgUchwal(TResolutionReconcile& logic, QWidget* parent) : ui::GuardedDialog(parent), logic_(logic)
{
    setObjectName(QStringLiteral("frmUzgUchwal"));
    setWindowTitle(QStringLiteral("Uzgadnianie Uchwał"));
    resize(1000, 480);
    const QList<std::pair<QString, QString>> columns{{QStringLiteral("DATAROZP"), QStringLiteral("DATAROZP")},
                                                     {QStringLiteral("s_STATUS"), QStringLiteral("s_STATUS")},
                                                     {QStringLiteral("s_TYPSPR"), QStringLiteral("s_TYPSPR")},
                                                     {QStringLiteral("NR_U"), QStringLiteral("NR_U")},
                                                     {QStringLiteral("DATA_U"), QStringLiteral("DATA_U")}};
    auto* root = new QVBoxLayout(this);
    fileList = new TReconcileGrid(this, QStringLiteral("gridPlik"), columns, {QStringLiteral("ID_UCHWALY")});
    ownList = new TReconcileGrid(this, QStringLiteral("gridWlasne"), columns, {QStringLiteral("ID_UCHWALY")});
    btnWybierz = button(this, QStringLiteral("btnWybierz"), QStringLiteral("Wybierz uchwałę"));
    btnDopisz = button(this, QStringLiteral("btnDopisz"), QStringLiteral("Dopisz uchwałę z pliku importowanego -->"));
    btnCofnij = button(this, QStringLiteral("btnCofnij"), QStringLiteral("<-- Cofnij wybór"));
    listsAndButtons(root, this, QStringLiteral("Uchwała z pliku importowanego"), fileList, {btnWybierz, btnDopisz, btnCofnij},
                    QStringLiteral("Uchwały "), ownList);
    rightsNote(root, this, logic_.Writable(), logic_.Mapping().Rights(), TDictionary::Resolutions);
    btnZamknij = closeButton(root, this, QStringLiteral("&Zamknij"));

    ui::connectGuarded(btnWybierz, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.Choose(fileList->Current(), ownList->Current()); });
        refresh();
    });
    ui::connectGuarded(btnDopisz, &QPushButton::clicked, this, [this] {
        int added = -1;
        RunReconcileStep([&] { added = logic_.Add(fileList->Current()); });
        refresh(added);
    });
    ui::connectGuarded(btnCofnij, &QPushButton::clicked, this, [this] {
        RunReconcileStep([this] { logic_.Undo(); });
        refresh();
    });
    ui::connectGuarded(btnZamknij, &QPushButton::clicked, this, [this] { done(logic_.Finished() ? QDialog::Accepted : QDialog::Rejected); });
    refresh();
}

void TfrmUzgUchwal::refresh(int keepOwn)
{
    // Neither list is filtered, so each gets all row numbers of its table. An empty table gives an
    // empty vector, and Current then answers -1 for that list.
    std::vector<int> file(size_t(logic_.File().RowCount())), own(size_t(logic_.Own().RowCount()));
    for (int i = 0; i < int(file.size()); ++i) file[size_t(i)] = i;
    for (int i = 0; i < int(own.size()); ++i) own[size_t(i)] = i;
    fileList->Show(logic_.File(), file);
    ownList->Show(logic_.Own(), own, keepOwn);
    btnWybierz->setEnabled(logic_.CanChoose());
    btnDopisz->setEnabled(logic_.CanAdd());
    btnCofnij->setEnabled(logic_.Writable());
    // Once the logic reports the choice as finished, both lists are locked so that the selection
    // no longer moves. The undo button lies outside them and depends only on the right to write,
    // so it stays within reach.
    ownList->grid()->setEnabled(!logic_.Finished());
    fileList->grid()->setEnabled(!logic_.Finished());
}

// ---- Openers ----

bool ReconcileZadanie(db::Connection& conn, TMapping& mapping, TExchangeTable& tasks, int ownUnit, const TReconcileDialogContext& c)
{
    // The wait cursor covers the construction of the logic and the form. It must be restored
    // before exec, or the operator would work in the window under a busy cursor.
    ui::WaitCursor wait;
    TTaskReconcileOptions o;
    o.ownUnit = ownUnit;
    o.versioning = c.versioning;
    o.relinkEu = c.relinkEu;
    o.relinkProgrammes = c.relinkProgrammes;
    o.investorField = c.investorField;
    // Declared before the form so that it is destroyed after it, because the form's handlers work
    // on this object.
    TTaskReconcile logic(conn, mapping, tasks, o);
    TfrmUzgZadan form(logic, c.unitName, c.parent);
    wait.restore();
    form.exec();
    return form.Finished();
}

namespace {

// Common part of the two dictionary openers, which differ only in the dictionary definition and
// the texts. Mapping and file go in by reference, so the logic gets the importer's own objects and
// not copies.
bool reconcileDictionary(db::Connection& conn, TMapping& mapping, TExchangeTable& file, const TDictionaryDef& def,
                         const TDictionaryDialogTexts& texts, const TReconcileDialogContext& c)
{
    ui::WaitCursor wait;
    TDictionaryReconcile logic(conn, mapping, file, def);
    TfrmUzgSlownik form(logic, texts, c.unitName, c.parent);
    wait.restore();
    form.exec();
    return form.Finished();
}

}  // namespace

bool ReconcileZrFin(db::Connection& conn, TMapping& mapping, TExchangeTable& sources, const TReconcileDialogContext& c)
{
    return reconcileDictionary(conn, mapping, sources, SourceDictionary(), SourceDialogTexts(), c);
}

bool ReconcileTypZrFin(db::Connection& conn, TMapping& mapping, TExchangeTable& types, const TReconcileDialogContext& c)
{
    return reconcileDictionary(conn, mapping, types, SourceTypeDictionary(), SourceTypeDialogTexts(), c);
}

// Returns the unit the logic settled on, or 0 when the window ended in any way other than
// accepted. A caller has to treat 0 as a stop; the operator has been warned by then.
int ReconcileJednostka(db::Connection& conn, const TMappingContext& context, const TExchangeTable& units, const TReconcileDialogContext& c)
{
    TUnitReconcile logic(conn, context, units);
    TfrmUzgJednst form(logic, c.parent);
    if (form.exec() == QDialog::Accepted) return logic.Result();
    ui::dialogs().warning(QStringLiteral("Procedura uzgadniania jednostek nie została w pełni ukończona!Nie można kontynuować importu."));
    return 0;
}

// Judges by the dialog result, unlike the dictionary openers, and warns when the window was left
// without a finished choice.
bool ReconcileUchwala(db::Connection& conn, TMapping& mapping, const TExchangeTable& resolutions, const TResolutionReconcileOptions& options,
                      const TReconcileDialogContext& c)
{
    TResolutionReconcile logic(conn, mapping, resolutions, options);
    TfrmUzgUchwal form(logic, c.parent);
    if (form.exec() != QDialog::Accepted) {
        ui::dialogs().warning(QStringLiteral("Procedura uzgadniania uchwały nie została w pełni ukończona! Nie można dalej kontynuować importu."));
        return false;
    }
    // The callback is optional. It runs only after acceptance and before true is returned, so the
    // caller knows the chosen resolution by the time it goes on.
    if (c.resolutionChosen) c.resolutionChosen(logic.Chosen());
    return true;
}

// Sets the kind in a copy of the stored context, so the kind of one request does not carry over
// into the next.
TReconcileDialogContext TReconcileDialogs::with(const QString& kind) const
{
    TReconcileDialogContext c = context_;
    c.kind = kind;
    return c;
}

void TReconcileDialogs::Information(const QString& text) { ui::dialogs().information(text); }
void TReconcileDialogs::Error(const QString& text) { ui::dialogs().error(text); }

int TReconcileDialogs::ChooseUnit(const QString& kind, const TExchangeTable& units, TMapping& mapping)
{
    // The unit window gets the mapping's context alone; the mapping itself is not handed on.
    return ReconcileJednostka(conn_, mapping.Context(), units, with(kind));
}

bool TReconcileDialogs::PairTasks(const QString& kind, TExchangeTable& tasks, int ownUnit, TMapping& mapping)
{
    // A false from the opener goes back to the importer unchanged, with no warning added here,
    // unlike the unit and resolution openers, which show their own.
    return ReconcileZadanie(conn_, mapping, tasks, ownUnit, with(kind));
}

bool TReconcileDialogs::PairTypes(const QString& kind, TExchangeTable& types, TMapping& mapping)
{
    return ReconcileTypZrFin(conn_, mapping, types, with(kind));
}

bool TReconcileDialogs::PairSources(const QString& kind, TExchangeTable& sources, TMapping& mapping)
{
    return ReconcileZrFin(conn_, mapping, sources, with(kind));
}

}  // namespace tarvo::exchange
