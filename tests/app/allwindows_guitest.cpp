// Every window the program's registry opens, shown on a database with some of everything, as a
// user first sees it: no grid header is a raw field name, no caption, button text or lookup's
// choice is cut off, no status column shows a bare code. A screenshot of each window goes to the build folder.

#include "support/MainModule.h"
#include "support/UnitPlanFixture.h"

#include "app/Openers.h"
#include "core/mainwindow/CommandRegistry.h"
#include "core/mainwindow/MainForm.h"
#include "core/signin/Passwords.h"
#include "platform/data/MemTable.h"
#include "platform/data/TableModel.h"
#include "platform/ui/GroupedHeader.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kLogin = QStringLiteral("JAN");
const QString kPassword = QStringLiteral("Kwiecien-2011!");

QString plainText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

int textWidth(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : plainText(text).split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Abbreviations that are written in capitals in Polish too.
bool acronym(const QString& text)
{
    static const QStringList words = {QStringLiteral("NIP"), QStringLiteral("REGON"), QStringLiteral("VAT"),
                                      QStringLiteral("UE"), QStringLiteral("WPF"), QStringLiteral("JST"),
                                      QStringLiteral("RAZEM"), QStringLiteral("PKD"), QStringLiteral("RIO")};
    return words.contains(text);
}

const data::TableModel* tableModelOf(const QAbstractItemModel* model)
{
    while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) model = proxy->sourceModel();
    return qobject_cast<const data::TableModel*>(model);
}

// What a user finds wrong in one window, each finding a line naming the widget.
class WindowCheck {
public:
    explicit WindowCheck(QWidget* window) : window_(window) {}

    void run()
    {
        for (QAbstractItemView* view : window_->findChildren<QAbstractItemView*>()) {
            if (!view->isVisibleTo(window_)) continue;
            if (auto* table = qobject_cast<QTableView*>(view)) grid(table, table->horizontalHeader());
            else if (auto* tree = qobject_cast<QTreeView*>(view)) grid(tree, tree->isHeaderHidden() ? nullptr : tree->header());
        }
        for (QLabel* l : window_->findChildren<QLabel*>()) label(l);
        for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) button(b);
        for (QComboBox* c : window_->findChildren<QComboBox*>()) lookup(c);
        for (QGroupBox* g : window_->findChildren<QGroupBox*>()) {
            if (!g->isVisibleTo(window_) || g->title().isEmpty()) continue;
            if (textWidth(g->fontMetrics(), g->title()) + 12 > g->width()) fault(g, QStringLiteral("title cut off: ") + g->title());
        }
        for (QTabBar* bar : window_->findChildren<QTabBar*>()) {
            if (!bar->isVisibleTo(window_)) continue;
            const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i) && textWidth(bar->fontMetrics(), bar->tabText(i)) + space / 2 > bar->tabRect(i).width())
                    fault(bar, QStringLiteral("tab cut off: ") + bar->tabText(i));
        }
    }

    QStringList faults;

private:
    QString nameOf(const QWidget* w) const
    {
        QString n = w->objectName();
        if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
        return n;
    }
    void fault(const QWidget* w, const QString& what) { faults << nameOf(w) + QStringLiteral(": ") + what; }

    void grid(QAbstractItemView* view, QHeaderView* header)
    {
        QAbstractItemModel* model = view->model();
        if (!model) return;
        const data::TableModel* table = tableModelOf(model);
        QSet<QString> fieldNames;
        if (table && table->dataSet())
            for (int i = 0; i < table->dataSet()->FieldCount(); ++i) fieldNames.insert(table->dataSet()->FieldAt(i).FieldName());
        static const QRegularExpression raw(QStringLiteral("^[A-Z0-9_]+$"));
        const int margin = view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view);
        // The captions over the current row show in bold.
        QFont bold = header ? header->font() : view->font();
        bold.setBold(true);
        const QFontMetrics boldMetrics(bold);
        for (int s = 0; s < model->columnCount(); ++s) {
            if (header && (header->isSectionHidden(s) || header->sectionSize(s) == 0)) continue;
            if (!header && qobject_cast<QTreeView*>(view)) break;
            if (auto* t = qobject_cast<QTableView*>(view); t && t->isColumnHidden(s)) continue;
            const auto* grouped = qobject_cast<const ui::GroupedHeader*>(header);
            const QString caption = grouped ? grouped->sectionText(s) : model->headerData(s, Qt::Horizontal).toString();
            if (header && header->isVisible()) {
                if (!acronym(caption) && (fieldNames.contains(caption) || (raw.match(caption).hasMatch() && caption.size() > 1)))
                    fault(view, QStringLiteral("raw column caption ") + caption);
                if (textWidth(boldMetrics, caption) + 2 * margin > header->sectionSize(s) &&
                    !(header->stretchLastSection() && s == model->columnCount() - 1))
                    fault(view, QStringLiteral("column caption cut off: ") + caption);
            }
            // Short values (codes, statuses, kinds, amounts) show whole.
            const int columnWidth = header ? header->sectionSize(s) : view->width();
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                const QString shown = model->data(model->index(r, s)).toString();
                if (shown.size() <= 30 && view->fontMetrics().horizontalAdvance(shown) + 4 > columnWidth) {
                    fault(view, QStringLiteral("value cut off in %1 (%2 px): %3").arg(caption).arg(columnWidth).arg(shown));
                    break;
                }
            }
            const int field = table ? table->fieldOfColumn(s) : -1;
            const bool statusColumn = (field >= 0 && table->dataSet()->FieldAt(field).FieldName().contains(
                                                        QLatin1String("STATUS"), Qt::CaseInsensitive)) ||
                                      caption.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0;
            if (!statusColumn) continue;
            static const QRegularExpression code(QStringLiteral("^-?\\d+$"));
            for (int r = 0; r < std::min(model->rowCount(), 50); ++r) {
                const QString shown = model->data(model->index(r, s)).toString();
                if (code.match(shown).hasMatch()) {
                    fault(view, QStringLiteral("status shown as a code: ") + caption + QStringLiteral(" = ") + shown);
                    break;
                }
            }
        }
    }

    void label(QLabel* l)
    {
        if (!l->isVisibleTo(window_) || l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text())) return;
        if (l->width() <= 0 || l->inherits("QTipLabel")) return;
        const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        if (textWidth(l->fontMetrics(), l->text()) > room) fault(l, QStringLiteral("text cut off: ") + l->text());
    }

    void button(QAbstractButton* b)
    {
        if (!b->isVisibleTo(window_) || b->text().isEmpty()) return;
        if (qobject_cast<QTabBar*>(b->parentWidget())) return;
        int room = b->width();
        const int text = textWidth(b->fontMetrics(), b->text());
        int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(push);
            opt.text = push->text();
            room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).width() - 4;
        } else if (auto* check = qobject_cast<QCheckBox*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(check);
            opt.text = check->text();
            room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).width();
        } else if (auto* radio = qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(radio);
            opt.text = radio->text();
            room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio).width();
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
            if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) icon = 0;
            room = tool->width() - 6;
        }
        if (text + icon > room) fault(b, QStringLiteral("text cut off: ") + b->text());
    }

    // A lookup shows its choice whole in its field (a list that only scrolls its text counts too).
    void lookup(QComboBox* c)
    {
        if (!c->isVisibleTo(window_) || c->currentText().isEmpty() || c->width() <= 0) return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        if (textWidth(c->fontMetrics(), c->currentText()) > field.width()) fault(c, QStringLiteral("choice cut off: ") + c->currentText());
    }

    QWidget* window_;
};

}  // namespace

// The checks see what a user sees: a button, a column caption and a value too narrow for their text.
TEST(WindowCheckTest, FindsCutOffTexts)
{
    QDialog window;
    window.resize(400, 300);
    auto* button = new QPushButton(QStringLiteral("Weryfikuj (wer. ostat.)"), &window);
    button->setGeometry(10, 10, 60, 24);
    auto* label = new QLabel(QStringLiteral("Zatwierdzone przez operatora"), &window);
    label->setGeometry(10, 40, 50, 20);
    auto* lookup = new QComboBox(&window);
    lookup->addItem(QStringLiteral("-- wszystkie --"));
    lookup->setGeometry(200, 10, 70, 24);
    data::MemTable table;
    table.AddField(data::FieldDef::data(QStringLiteral("NAZWA_TYPU"), data::FieldType::String, 40));
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("NAZWA_TYPU")).SetAsString(QStringLiteral("Oświata i wychowanie"));
    table.Post();
    auto* grid = new QTableView(&window);
    data::TableModel model(&table);
    grid->setModel(&model);
    grid->setGeometry(10, 70, 380, 200);
    grid->horizontalHeader()->resizeSection(0, 40);
    window.show();
    QApplication::processEvents();
    WindowCheck check(&window);
    check.run();
    const QString all = check.faults.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("text cut off: Weryfikuj"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("text cut off: Zatwierdzone"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("choice cut off: -- wszystkie --"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("raw column caption NAZWA_TYPU"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("column caption cut off: NAZWA_TYPU"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("value cut off in NAZWA_TYPU (40 px): Oświata i wychowanie"))) << all.toStdString();
}

// The program as it starts: the unit plan seed, an operator with every right signed in, 2011
// the working year.
class AllWindowsTest : public UnitPlanDbFixture {
protected:
    AllWindowsTest()
    {
        exePath = QDir(config.dir()).filePath(QStringLiteral("tarvo"));
        QFile win(config.winIni());
        EXPECT_TRUE(win.open(QIODevice::WriteOnly));
        win.write(QStringLiteral("[KWENDOR]\ntarvo=%1\n").arg(iniPath).toUtf8());
        win.close();
        QFile ini(iniPath);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Config]\nDBPath=%1/\nDBBase=test.fdb\nVerHarm=1\nROKB=2011\n").arg(db.dir()).toUtf8());
        ini.close();
        seed().execute(QStringLiteral("UPDATE USER_ SET PAS = :P, PASS_HASH = :H WHERE ID = :U"),
                       {{QStringLiteral("P"), core::PasswordHash(kPassword)},
                        {QStringLiteral("H"), int(core::phArgon2id)},
                        {QStringLiteral("U"), fullRights}});
        seed().commit();
    }

    QString exePath;
    core::TCommandRegistry registry;
};

TEST_F(AllWindowsTest, EveryWindowShowsCaptionsWholeAndStatusesAsTexts)
{
    seedConn->close();
    seedConn.reset();
    core::TMainForm form(registry);
    app::RegisterOpeners(registry, form);
    form.UpgradeMessages = &upgradeUi;
    form.SignIn.ShowDialog = [](core::TPassDlg& d) {
        return d.Ok(kLogin, kPassword).outcome == core::TPassDlg::Outcome::Accept;
    };
    ASSERT_TRUE(form.FormCreate(exePath, {})) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    form.show();
    form.ChooseYear(QStringLiteral("2011"));
    QApplication::processEvents();

    const QString folder = QCoreApplication::applicationDirPath();
    QStringList faults;
    QStringList opened;  // openers that showed a window
    QString current;     // what is being opened
    int shots = 0;
    QList<QPointer<QWidget>> seen;

    // Each window that goes modal is looked at on every page of its tabs, photographed and closed.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !qobject_cast<QDialog*>(w) || w->inherits("tarvo::ui::WaitWindow")) return;
        for (const QPointer<QWidget>& s : seen)
            if (s == w) return;
        seen << w;
        watcher.stop();
        QApplication::processEvents();
        opened << current;
        const QString title = w->windowTitle();
        auto look = [&](const QString& page) {
            QApplication::processEvents();
            WindowCheck check(w);
            check.run();
            for (const QString& f : check.faults) {
                const QString line = QStringLiteral("%1 \"%2\": %3").arg(current, title, f);
                if (!faults.contains(line)) faults << line;
            }
            w->grab().save(QStringLiteral("%1/allwindows-%2-%3.png").arg(folder).arg(++shots, 2, 10, QLatin1Char('0')).arg(current));
        };
        look({});
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(w)) continue;
            const int start = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == start || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                look(QStringLiteral(" [") + tabs->tabText(i) + QLatin1Char(']'));
            }
        }
        w->close();
        QApplication::processEvents();
        if (w->isVisible()) w->hide();
        watcher.start();
    });

    auto show = [&](const QString& name, auto&& open) {
        current = name;
        dialogs.clear();
        seen.clear();
        watcher.start();
        try {
            open();
        } catch (const std::exception& e) {
            faults << name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
        }
        watcher.stop();
    };
    QStringList visited;
    for (const core::TCommandDef& c : core::CommandTable()) {
        const QString opener = QLatin1String(c.opener);
        if (!opener.isEmpty() && !registry.IsRegistered(opener)) continue;
        show(QLatin1String(c.suffix), [&] { form.ItemClick(c.command()); });
        visited << opener;
    }
    visited << QStringLiteral("ShowHarmonogramy") << QStringLiteral("ShowHarmonogramyO");
    // The schedule exchange commands open the generation that [Config] VerHarm names (not "0" here).
    visited << QStringLiteral("ShowHrmEksport") << QStringLiteral("ShowHrmImport");
    // The windows opened from other windows find the budget resolution current, as they would.
    form.ChooseYear(QStringLiteral("2011"));
    EXPECT_TRUE(form.dtmMain->qryUchwaly.Locate(QStringLiteral("ID_UCHWALY"), plan.budget));
    // Openers that no command reaches directly: the windows opened from other windows.
    const std::vector<std::pair<QString, QVariantList>> inner = {
        {QStringLiteral("ShowBudzetJdruk"), {plan.projectV1, plan.unitPlan}},
        {QStringLiteral("ShowWnioskiDruk"), {plan.requestOpenV1, plan.unitPlan}},
        {QStringLiteral("ShowHarmJ"), {}},
        {QStringLiteral("ShowHarmO"), {}},
        {QStringLiteral("ShowHarmDruk"), {}},
        {QStringLiteral("ShowKontrolaB"), {0, plan.budget}},
        {QStringLiteral("ShowLimity"), {}},
        {QStringLiteral("ShowPrzewidWykonForUnit"), {plan.unitPlan, QStringLiteral("D"), QStringLiteral("2011")}},
        {QStringLiteral("ShowPWykDruk"), {0}},
        {QStringLiteral("ShowUEDruk"), {}},
        {QStringLiteral("ShowWPFBestia"), {}},
        // The first generation's schedule exchange, which the schedule commands open under VerHarm "0".
        {QStringLiteral("ShowHrm0Eksport"), {}},
        {QStringLiteral("ShowHrm0Import"), {}},
    };
    for (const auto& [name, args] : inner) {
        show(name, [&] { registry.Open(name, args); });
        visited << name;
    }
    // Openers that need the data of the window that calls them.
    visited << QStringLiteral("PrintHarmonogramy") << QStringLiteral("PrintHarmonogramyO")
            << QStringLiteral("ShowWskGrupoweWPF");
    for (const QString& name : registry.Names())
        EXPECT_TRUE(visited.contains(name)) << name.toStdString() << " is not opened by this test";

    EXPECT_GE(opened.size(), 25) << opened.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    form.close();
}
