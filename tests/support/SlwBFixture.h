#pragma once
// The dictionaries module over the main data module on a seeded copy of the template: the
// standard dictionary rows, an operator signed in with every right, the module's context set.

#include "support/MainModule.h"
#include "support/ModalShown.h"

#include "core/signin/Rights.h"
#include "dictionaries/dtmSlwB.h"

#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace tarvo::test {

class SlwBFixture : public MainDbFixture {
protected:
    SlwBFixture()
    {
        seeded = SeedDictionaries(seed());
        fullRights = AddOperator(seed(), QStringLiteral("JAN"), QByteArray(20, char(0xFF)), QByteArray(20, char(0xFF)));
    }
    ~SlwBFixture() override
    {
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
        dictionaries::SetDtmSlwBContext({});
    }

    // Closes the main data module after the dictionaries module, which refreshes the main module's
    // decision makers when it goes.
    void closeMainModule()
    {
        while (dictionaries::dtmSlwB()) dictionaries::ReleaseDtmSlwB();
        dm.reset();
    }
    // Connects, makes `year` current and signs `user` in (the operator with every right when 0).
    void start(const QString& year = QStringLiteral("2010"), int user = 0)
    {
        dm = connect();
        ASSERT_TRUE(dm);
        ASSERT_TRUE(dm->SetYear(year));
        rights = std::make_unique<core::TRights>(dm->DB);
        rights->OpenUserRights(user ? user : fullRights);
        dictionaries::SetDtmSlwBContext({[this] { return dm.get(); }, [this] { return rights.get(); }});
    }
    // Acquires the module; fails the test when it cannot.
    dictionaries::TdtmSlwB& module()
    {
        if (!dictionaries::dtmSlwB()) {
            if (!dictionaries::AcquireDtmSlwB()) {
                ADD_FAILURE() << dialogs.texts().join(QLatin1Char('|')).toStdString();
                throw std::runtime_error("the dictionaries module did not open");
            }
        }
        return *dictionaries::dtmSlwB();
    }

    DictionarySeed seeded;
    int fullRights = 0;
    std::unique_ptr<core::TdtmMain> dm;
    std::unique_ptr<core::TRights> rights;
};

// Rights strings with some function rights: read-write where `write`, else read only.
inline QByteArray rightsOf(std::initializer_list<const char*> codes)
{
    QByteArray s = core::RightsTemplateZeros();
    for (const char* c : codes)
        for (const core::SecMenuEntry& e : core::RightsCatalogue())
            if (QLatin1String(e.kodPoz) == QLatin1String(c)) core::SetRightsBit(s, e.bitPoz, true);
    return s;
}

// A post or delete as a window runs it: false when refused (its message shown).
inline bool PostRow(data::DataSet& ds) { return ui::runDataAction([&] { ds.Post(); }); }
inline bool DeleteRow(data::DataSet& ds) { return ui::runDataAction([&] { ds.Delete(); }); }

}  // namespace tarvo::test
