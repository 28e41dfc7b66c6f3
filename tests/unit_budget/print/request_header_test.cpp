// The request print's header rows and the placeholders restored on every way out of a print.
#include "unit_budget/print/RequestHeader.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tarvo::unit_budget;

namespace {
// The constructor fills the rows for request W/1/2011 of 2011-02-15, so each test begins from a
// complete header. FillRequestHeader comes second because it writes into rows that
// DefineRequestHeader has set up.
struct Header {
    Header()
    {
        DefineRequestHeader(nag);
        FillRequestHeader(nag, "W/1/2011", QDate(2011, 2, 15));
    }
    tarvo::data::MemTable nag{"memNag"};
};
// Number and date of the resolution first, then number and date of the request, as the replaced
// text further down shows.
const THeaderValues kValues{"XII/5/2011", "10.03.2011", "W/1/2011", "piętnastego lutego 2011"};
}  // namespace

TEST(RequestHeader, FourteenRowsWithNumberDateAndCaseLine)
{
    Header h;
    EXPECT_EQ(h.nag.RecordCount(), 14);
    const QString nag0 = h.nag.FieldByName("Nag0").AsString();
    EXPECT_TRUE(nag0.startsWith("Wniosek nr W/1/2011\nz dnia ")) << nag0.toStdString();
    EXPECT_EQ(h.nag.FieldByName("Nag2").AsString(), "...................................\n       znak sprawy");
    EXPECT_TRUE(h.nag.FieldByName("Nag1").AsString().isEmpty());
    Header none;
    // A null date leaves a dotted line to be filled in by hand.
    FillRequestHeader(none.nag, "W/9", QDate());
    EXPECT_TRUE(none.nag.FieldByName("Nag0").AsString().endsWith("z dnia ............................"));
}

TEST(RequestHeader, PlaceholdersReplacedDuringThePrintAndBackOnEveryPath)
{
    for (bool fails : {false, true}) {
        Header h;
        h.nag.Edit();
        h.nag.FieldByName("Nag1").SetAsString("Nr <nr_w> z <DATA_W>, uchwała <NR_U> z <DATA_U>");
        // Left in editing, as the memo leaves it.
        try {
            // The guard lives inside the try block, so its destructor has run before the checks
            // below, after a normal end as well as after the throw.
            THeaderPlaceholderGuard guard(h.nag, kValues);
            EXPECT_EQ(h.nag.FieldByName("Nag1").AsString(),
                      "Nr W/1/2011 z piętnastego lutego 2011, uchwała XII/5/2011 z 10.03.2011");
            if (fails) throw std::runtime_error("print failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(h.nag.FieldByName("Nag1").AsString(), "Nr <nr_w> z <DATA_W>, uchwała <NR_U> z <DATA_U>") << fails;
        EXPECT_FALSE(h.nag.IsEditing());
    }
}
