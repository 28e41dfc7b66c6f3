/*
 * Finds out, for each unit in an organ plan, which schedule version counts and which units still
 * lack one, and shows this in a small modal dialog. One ordered query is folded into one record
 * per unit, each record becomes a row, and the totals of missing versions are taken in the same
 * pass. The dialog copies the rows to a memory table for its grid and keeps the originals for
 * colouring, so both have to stay in the same order. The same calculation also answers the yes/no
 * checks and the callbacks registered with the organ budget code.
 */
#include "execution/schedules1/frmHarmStat.h"

#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"
#include "execution/DataSetScope.h"
#include "organ_budget/resolutions/HarmStat.h"
#include "platform/data/TableModel.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"

#include <QApplication>
#include <QBrush>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvo::execution {

namespace {

QString s(const char* latin) { return QString::fromLatin1(latin); }

// The versions of one unit that the statistics keep: the last of each kind in the read order.
struct TUnitVersions {
    // In the version numbers below, 0 stands for no version of that kind. The flag any tells a
    // unit without schedules from one whose versions are all drafts.
    int idJb = 0;
    QString jb;
    bool any = false;
    int adopted = 0, final = 0, approved = 0, last = 0;
};

// Picks the version by rank, not by number: adopted, then final, then approved, then the last one
// read. With version 1 adopted, 2 approved and 3 a draft, the row says "1 - uchwalona" and r.o is
// true. With only 2 and 3 it says "2 - zatwierdzona" and r.o is false.
THarmStatRow rowOf(const TUnitVersions& u)
{
    THarmStatRow r;
    r.idJb = u.idJb;
    r.jb = u.jb;
    r.o = u.adopted > 0 || u.final > 0;
    if (u.adopted > 0) r.wersja = QStringLiteral("%1 - uchwalona").arg(u.adopted);
    else if (u.final > 0) r.wersja = QStringLiteral("%1 - ostateczna").arg(u.final);
    else if (u.approved > 0) r.wersja = QStringLiteral("%1 - zatwierdzona").arg(u.approved);
    else if (u.any) r.wersja = QStringLiteral("%1 - robocza").arg(u.last);
    else r.wersja = s("brak");
    return r;
}

bool startsWithDigit(const QString& t) { return !t.isEmpty() && t.at(0).isDigit(); }

}  // namespace

QString THarmStatistics::oTitle() const
{
    // A single adopted unit changes the caption for the whole column, although its value is also
    // true for units that have just a final version.
    return adopted > 0 ? QStringLiteral("Wersja uchwalona") : QStringLiteral("Wersja ostateczna");
}

THarmStatistics BuildHarmStatistics(db::Connection& conn, int idSpraw, core::TRights* rights)
{
    // Units are filtered only when rights are given and the general right I_JB is missing; null
    // rights let every unit through.
    const bool ownUnitsOnly = rights && rights->GetRightLevel(s("I_JB")) == core::rlNone;
    // Versions in ascending order: the last one of a kind is the highest.
    db::Statement q(conn, s("SELECT B.ID_JB, J.KOD_JB, H.WERSJA, H.STATUS, H.DATAZATW"
                            " FROM PB_BUDZET_O_J OJ"
                            " JOIN PB_BUDZET_J B ON B.IDSPRAW = OJ.ID_BUD_J"
                            " LEFT JOIN PB_S_JB J ON J.ID_JB = B.ID_JB"
                            " LEFT JOIN PB_HARM_J H ON H.ID_BUDZET_J = B.IDSPRAW"
                            " WHERE OJ.IDSPRAW = :ID"
                            " ORDER BY B.ID_JB, B.IDSPRAW, H.WERSJA"));
    q.bind(s("ID"), idSpraw);
    q.execute();
    std::vector<TUnitVersions> units;
    int skipped = 0;
    while (q.next()) {
        const int idJb = q.value(0).toInt();
        // Remembers the unit just refused, so that its remaining rows are passed over without
        // asking for the right again.
        if (idJb == skipped && skipped != 0) continue;
        // A change of ID_JB starts a new unit; comparing with the last record is enough because
        // the rows come grouped.
        if (units.empty() || units.back().idJb != idJb) {
            if (ownUnitsOnly && rights->GetUnitRightLevel(idJb) == core::rlNone) {
                skipped = idJb;
                continue;
            }
            units.push_back({idJb, q.value(1).toString().trimmed()});
        }
        TUnitVersions& u = units.back();
        // The unit has been recorded by now, so one without schedules still gets its row, marked
        // "brak".
        if (q.value(2).isNull()) continue;
        const int wersja = q.value(2).toInt();
        const int status = q.value(3).toInt();
        u.any = true;
        u.last = wersja;
        // Later rows overwrite earlier ones, so each kind keeps its last version. The kinds are
        // independent: a version with status 9 and an approval date sets both adopted and
        // approved.
        if (status == 9) u.adopted = wersja;
        if (status == 0) u.final = wersja;
        if (!q.value(4).isNull()) u.approved = wersja;
    }
    q.close();
    THarmStatistics out;
    for (const TUnitVersions& u : units) {
        out.rows.push_back(rowOf(u));
        if (u.adopted > 0) ++out.adopted;
        // A unit without schedules adds to both sumO and sumH. For three units, one adopted, one
        // with only a draft and one with nothing, sumO is 2 and sumH is 1.
        if (u.adopted == 0 && u.final == 0) ++out.sumO;
        if (!u.any) ++out.sumH;
    }
    // Sorted by unit code for display; the stable sort leaves units with equal codes in ID_JB
    // order.
    std::stable_sort(out.rows.begin(), out.rows.end(), [](const THarmStatRow& a, const THarmStatRow& b) { return a.jb < b.jb; });
    return out;
}

// ---- the dialog ----------------------------------------------------------------------------------

TfrmHarmStat::TfrmHarmStat(QWidget* parent) : ui::GuardedDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(s("frmHarmStat"));
    setWindowTitle(QStringLiteral("Statystyki harmonogramów"));
    resize(300, 300);
    memStat.Name = s("memStat");
    memStat.AddField(data::FieldDef::data(s("JB"), data::FieldType::String, 15));
    memStat.AddField(data::FieldDef::data(s("O"), data::FieldType::Boolean));
    memStat.AddField(data::FieldDef::data(s("WERSJA"), data::FieldType::String, 40));
    LabelFields(memStat, {{"JB", "Jednostka"}, {"O", "Wersja ostateczna"}, {"WERSJA", "Użyta wersja"}});
    memStat.Open();

    auto* layout = new QVBoxLayout(this);
    // The window has no frame and so no title bar; this label shows the title instead.
    auto* frame = new QLabel(QStringLiteral("Statystyki harmonogramów"), this);
    frame->setAlignment(Qt::AlignCenter);
    layout->addWidget(frame);
    gridStat = new ui::DataGrid(&memStat, this);
    gridStat->setObjectName(s("gridStat"));
    // The unit code and "Użyta wersja" take the width of their texts ("3 - zatwierdzona"); the yes/no
    // column the rest.
    gridStat->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    gridStat->verticalHeader()->hide();
    layout->addWidget(gridStat, 1);
    // Colours the gaps. The row number indexes stat_.rows directly, hence the range check and the
    // need for the table to hold the rows in that order. An empty QVariant means no special
    // colour.
    gridStat->tableModel()->cellRole = [this](int row, int column, int role) -> QVariant {
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole) return {};
        if (row < 0 || row >= int(stat_.rows.size())) return {};
        const THarmStatRow& r = stat_.rows[size_t(row)];
        const QString field = memStat.FieldAt(gridStat->tableModel()->fieldOfColumn(column)).FieldName();
        if (field == QLatin1String("O") && !r.o) return QBrush(Qt::red);  // red on red
        // Texts with a version begin with its number, so a first character that is no digit means
        // "brak". Only the background turns red here, leaving the word readable.
        if (field == QLatin1String("WERSJA") && role == Qt::BackgroundRole && !startsWithDigit(r.wersja))
            return QBrush(Qt::red);
        return {};
    };

    auto* sums = new QGridLayout;
    sums->addWidget(new QLabel(QStringLiteral("Braki:"), this), 0, 0, 2, 1);
    LabelSumO = new QLabel(this);
    LabelSumO->setToolTip(QStringLiteral("Jednostki bez wersji ostatecznej lub uchwalonej"));
    LabelSumO->setObjectName(s("LabelSumO"));
    LabelSumH = new QLabel(this);
    LabelSumH->setToolTip(QStringLiteral("Jednostki bez harmonogramu"));
    LabelSumH->setObjectName(s("LabelSumH"));
    sums->addWidget(LabelSumO, 0, 1);
    sums->addWidget(LabelSumH, 1, 1);
    BtOk = new QPushButton(QStringLiteral("OK"), this);
    BtOk->setObjectName(s("BtOk"));
    BtOk->setDefault(true);
    sums->addWidget(BtOk, 0, 2, 2, 1);
    layout->addLayout(sums);
    ui::connectGuarded(BtOk, &QPushButton::clicked, this, [this] { accept(); });
}

TfrmHarmStat::~TfrmHarmStat() = default;

void TfrmHarmStat::BuildStatistics(db::Connection& conn, int idSpraw, core::TRights* rights)
{
    // Stored before the table is filled, because the colouring reads stat_ for the rows the grid
    // shows.
    stat_ = BuildHarmStatistics(conn, idSpraw, rights);
    memStat.DisableControls();
    memStat.EmptyTable();
    for (const THarmStatRow& r : stat_.rows) {
        memStat.Append();
        memStat.FieldByName("JB").SetValue(r.jb);
        memStat.FieldByName("O").SetValue(r.o);
        memStat.FieldByName("WERSJA").SetValue(r.wersja);
        memStat.Post();
    }
    memStat.First();
    memStat.FieldByName("O").Def().displayLabel = stat_.oTitle();
    memStat.EnableControls();
    gridStat->tableModel()->setColumns({s("JB"), s("O"), s("WERSJA")});
    // Overrides the constructor's fit-to-contents mode for the yes/no column alone, once
    // setColumns has put the columns in place.
    gridStat->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    LabelSumO->setText(QString::number(stat_.sumO));
    LabelSumH->setText(QString::number(stat_.sumH));
    // Comes last because it measures the captions and values set above.
    fitColumns();
}

void TfrmHarmStat::fitColumns()
{
    // 300 px hold the unit code and the version used, but not "Wersja uchwalona" beside them: the
    // window widens until every caption (bold over the current row) and every value shows whole.
    QHeaderView* header = gridStat->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // QTableView makes sizeHintForColumn protected; through the base class pointer it can be
    // called, and the virtual call still reaches the table's own version.
    const QAbstractItemView* view = gridStat;
    QAbstractItemModel* model = gridStat->model();
    int columns = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (gridStat->isColumnHidden(c)) continue;
        const int caption = fm.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + 2 * margin + 8;
        columns += std::max(view->sizeHintForColumn(c), caption);
    }
    const QMargins outer = layout()->contentsMargins();
    // Adds the frame on both sides, room for a vertical scroll bar and 4 spare pixels. With
    // columns of 270, a frame of 1 and a bar of 16 this gives 292; margins of 9 on each side make
    // the window 310 wide. Columns of 250 would need 290, so the width stays at 300.
    const int grid = columns + 2 * gridStat->frameWidth() + gridStat->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, gridStat) + 4;
    resize(std::max(300, grid + outer.left() + outer.right()), height());
}

void ShowHarmStat(db::Connection& conn, int idSpraw, core::TRights* rights, QWidget* parent)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Without a parent the dialog attaches to the active window.
    TfrmHarmStat form(parent ? parent : QApplication::activeWindow());
    try {
        form.BuildStatistics(conn, idSpraw, rights);
    } catch (...) {
        // The exception skips the restore below, and an override cursor left in place would keep
        // the whole application showing the wait cursor.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    form.exec();
}

bool HarmStatMissingFinal(db::Connection& conn, int idSpraw, core::TRights* rights)
{
    // Runs the full query each time and sees only the units the rights admit, so the answer can
    // differ between users. Units without schedules count as missing a final version too.
    return BuildHarmStatistics(conn, idSpraw, rights).sumO > 0;
}

bool HarmStatMissingSchedules(db::Connection& conn, int idSpraw, core::TRights* rights)
{
    return BuildHarmStatistics(conn, idSpraw, rights).sumH > 0;
}

void InstallHarmStat()
{
    // Looks the dictionary module up at each call, not at installation, so the callbacks follow
    // whichever module exists then. Without one they pass null rights, and the counts cover all
    // units.
    auto rights = []() -> core::TRights* {
        dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
        return slw ? slw->Rights() : nullptr;
    };
    organ_budget::THarmStat stat;
    stat.missingSchedules = [rights](db::Connection& conn, int idSpraw) {
        return BuildHarmStatistics(conn, idSpraw, rights()).sumH;
    };
    stat.missingFinal = [rights](db::Connection& conn, int idSpraw) {
        return BuildHarmStatistics(conn, idSpraw, rights()).sumO;
    };
    // Needs the module for its connection, so without one nothing is shown.
    stat.show = [rights](int idSpraw) {
        dictionaries::TdtmSlwB* slw = dictionaries::dtmSlwB();
        if (!slw) return;
        ShowHarmStat(slw->DB(), idSpraw, rights());
    };
    organ_budget::SetHarmStat(std::move(stat));
}

}  // namespace tarvo::execution
