#include "exchange/forecast/WPFWizard.h"

#include "exchange/codec/ExchangeTable.h"
#include "exchange/forecast/WPFExport.h"
#include "exchange/plan/WizardWidgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvo::exchange {

TWPFWizardFrame MakeWPFWizardFrame(QDialog* window)
{
    TWPFWizardFrame f;
    auto* root = new QVBoxLayout(window);
    f.caption = new QLabel(window);
    QFont font = f.caption->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    f.caption->setFont(font);
    f.subtitle = new QLabel(window);
    root->addWidget(f.caption);
    root->addWidget(f.subtitle);
    f.pages = new QStackedWidget(window);
    root->addWidget(f.pages, 1);
    auto* buttons = new QHBoxLayout;
    f.back = new QPushButton(QStringLiteral("< &Wstecz"), window);
    f.next = new QPushButton(QStringLiteral("&Dalej >"), window);
    f.finish = new QPushButton(QString::fromUtf8("&Zakończ"), window);
    f.cancel = new QPushButton(QStringLiteral("Anuluj"), window);
    buttons->addStretch();
    for (QPushButton* b : {f.back, f.next, f.finish, f.cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);
    QObject::connect(f.finish, &QPushButton::clicked, window, &QDialog::accept);
    QObject::connect(f.cancel, &QPushButton::clicked, window, &QDialog::reject);
    return f;
}

void TWPFWizardFrame::show(int page, bool last, const QString& title, const QString& sub) const
{
    pages->setCurrentIndex(page);
    if (QLayout* l = pages->currentWidget()->layout()) l->activate();
    caption->setText(title);
    subtitle->setText(sub);
    back->setVisible(!last);
    next->setVisible(!last);
    cancel->setVisible(!last);
    back->setEnabled(page > 0);
    finish->setVisible(last);
    (last ? finish : next)->setDefault(true);
}

QWidget* AddWPFTextPage(QStackedWidget* pages, const QString& text)
{
    auto* p = new QWidget(pages);
    auto* l = new QVBoxLayout(p);
    if (!text.isEmpty()) l->addWidget(new QLabel(text, p));
    pages->addWidget(p);
    return p;
}

QString WPFCellText(const QVariant& v)
{
    if (v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate) return v.toString().trimmed();
    const QDate d = v.toDate();
    return d.isValid() && d != QDate(1899, 12, 30) ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void FillWPFGrid(QTableWidget* grid, const TExchangeTable& table, std::initializer_list<const char16_t*> fields)
{
    grid->setRowCount(table.RowCount());
    for (int r = 0; r < table.RowCount(); ++r) {
        int c = 0;
        for (const char16_t* f : fields) {
            const QVariant& v = table.Value(r, QStringView(f));
            grid->setItem(r, c++, WizardCell(QStringView(f) == u"STATUS" ? WPFStatusText(v) : WPFCellText(v)));
        }
    }
    if (table.RowCount() > 0) grid->setCurrentCell(0, 0);
}

}  // namespace tarvo::exchange
