#pragma once
// The sums of the organ plan by unit type ("RAZEM"): plan and change amounts per flow for every
// unit type, the balances computed from them, and the panel that adds up the marked types. The
// panel is computed afresh from the marked rows at every change, never kept by adding and
// subtracting.

#include "platform/db/Decimal.h"

#include <QString>
#include <array>
#include <vector>

namespace tarvo::data {
class DataSet;
}

namespace tarvo::organ_budget {

// P_D, Z_D, P_W, Z_W, P_P, Z_P, P_R, Z_R, P_S, Z_S: P plan, Z change; D income, W expenditure,
// P revenue, R outgoings, S initial balances.
struct TTypeAmounts {
    static constexpr const char* kFields[10] = {"P_D", "Z_D", "P_W", "Z_W", "P_P", "Z_P", "P_R", "Z_R", "P_S", "Z_S"};
    std::array<tarvo::Decimal, 10> v{};
    TTypeAmounts();
    // The amount of a field by its name; nullptr for a name outside the ten.
    tarvo::Decimal* find(const QString& field);
    tarvo::Decimal sum(int planIndex) const { return v[planIndex] + v[planIndex + 1]; }
    tarvo::Decimal D() const { return sum(0); }
    tarvo::Decimal W() const { return sum(2); }
    tarvo::Decimal P() const { return sum(4); }
    tarvo::Decimal R() const { return sum(6); }
    tarvo::Decimal S() const { return sum(8); }
    tarvo::Decimal DW() const { return D() - W(); }          // "D-W"
    tarvo::Decimal PR() const { return P() - R(); }          // "P-R"
    tarvo::Decimal DPWR() const { return (D() + P()) - (W() + R()); }  // "DP-WR"
    TTypeAmounts& operator+=(const TTypeAmounts& o);
};

class TUnitTypeSums {
public:
    struct Row {
        QString typ, nazwa;
        TTypeAmounts amounts;
        bool marked = false;
    };
    // One row per unit type (TYP_JB, NAZWA of `types`), then the sums (TYP, PRZEPLYW, TYP_JB,
    // WARTOSC) of `sums` into the field TYP + "_" + PRZEPLYW; other flows are passed over.
    void Rebuild(data::DataSet& types, data::DataSet& sums);
    const std::vector<Row>& Rows() const { return rows_; }
    int Find(const QString& typ) const;
    // Inverts the mark of a row.
    void Toggle(int row);
    void ClearMarks();
    int Licznik() const;
    // The panel: the marked rows added up; the current row's amounts while nothing is marked.
    TTypeAmounts Panel(int currentRow) const;

private:
    std::vector<Row> rows_;
};

}  // namespace tarvo::organ_budget
