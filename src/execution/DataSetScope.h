#pragma once
// Helpers the execution modules share over datasets: a scope that shows every row with the
// display frozen (the filter back on afterwards), and column titles given by field name.

#include "platform/data/DataSet.h"

#include <initializer_list>
#include <utility>

namespace tarvo::execution {

class TAllRows {
public:
    explicit TAllRows(data::DataSet& t) : t_(t)
    {
        t_.DisableControls();
        t_.SetFiltered(false);
    }
    ~TAllRows()
    {
        t_.SetFiltered(true);
        t_.EnableControls();
    }
    TAllRows(const TAllRows&) = delete;
    TAllRows& operator=(const TAllRows&) = delete;

private:
    data::DataSet& t_;
};

inline void LabelFields(data::DataSet& d, std::initializer_list<std::pair<const char*, const char*>> labels)
{
    for (const auto& [field, text] : labels)
        if (data::Field* f = d.FindField(field)) f->Def().displayLabel = QString::fromUtf8(text);
}

}  // namespace tarvo::execution
