#pragma once
// The product of the print options that change the statements' texts, for the checks that go over
// every text the print can build. The level items are taken one per class of equal effect
// (chapter, paragraph, task in the text; task codes in the keys), the group ids are fixed ones.

#include "unit_budget/print/BudzetJdrukSql.h"

#include <functional>

namespace tarvo::test {

inline void ForEachPrintOptions(const std::function<void(const unit_budget::TJdrukOptions&)>& visit)
{
    using unit_budget::TJdrukOptions;
    using unit_budget::TTypPG;
    const int levels[] = {1, 2, 3, 4, 8};
    const char* letters[] = {"", "1", "K", "F", "Z", "1K", "1F", "1Z", "KF", "KZ", "FZ", "1KF", "1KZ", "1FZ", "KFZ", "1KFZ"};
    for (int kind = 0; kind < 8; ++kind) {
        const bool classification = kind == 0 || kind == 1 || kind == 3 || kind == 7 || kind == 2;
        const bool tasks = kind >= 4 && kind <= 6;
        for (int level : levels)
            for (const char* param : letters)
                for (int flags = 0; flags < 16; ++flags)
                    for (int taskKinds = 0; taskKinds < 4; ++taskKinds)
                        for (int restrict = 0; restrict < 12; ++restrict)
                            for (int resolution = 0; resolution < 4; ++resolution) {
                                // Options a kind never reads stay at their first value.
                                if (!classification && (level != 1 || *param)) continue;
                                // Of the letters, income and expenditure read all; kind 2 only "Z"; kinds 3 and 7 no "F".
                                if (kind == 2 && QByteArray(param) != "" && QByteArray(param) != "Z") continue;
                                if ((kind == 3 || kind == 7) && QByteArray(param).contains('F')) continue;
                                if (!tasks && taskKinds != 1) continue;
                                if (kind != 0 && (flags & 4)) continue;
                                if (!tasks && (flags & 8)) continue;
                                if (tasks && (flags & 2)) continue;
                                TJdrukOptions o;
                                o.kind = kind;
                                o.level = level;
                                o.param = QString::fromLatin1(param);
                                o.wszystkie = flags & 1;
                                o.ubRoku = flags & 2;
                                o.zeStanemSrodkow = flags & 4;
                                o.wpi = flags & 8;
                                o.biezace = taskKinds & 2;
                                o.majatkowe = taskKinds & 1;
                                if (restrict & 1) o.parGroups = {7, 11};
                                if (restrict & 2) o.taskGroup = 5;
                                o.typPG = restrict / 4 == 0 ? TTypPG::None : restrict / 4 == 1 ? TTypPG::Gminna : TTypPG::Powiatowa;
                                o.typSpr = resolution & 1 ? QStringLiteral("KP") : QStringLiteral("PB");
                                o.organVersion = resolution & 2;
                                visit(o);
                            }
    }
}

}  // namespace tarvo::test
